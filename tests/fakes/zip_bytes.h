#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brovanthe::fakes {

struct ZipEntry {
  // Stored exactly as given: "../x", "/abs" and "a\\b" included.
  std::string name;
  std::string contents;
  // Marked as a Unix symbolic link whose target is `contents`.
  bool symbolic_link = false;
};

// A ZIP archive of the entries, in memory. Throws when libzip refuses.
std::string make_zip(const std::vector<ZipEntry>& entries);

// The archive with the uncompressed size of the entry `name` set to `size` in both its local and its
// central header, whatever its data inflates to: an archive that lies about its sizes. Throws when
// the entry is not there.
std::string with_declared_size(std::string archive, const std::string& name, std::uint32_t size);

// The files of a ZIP archive by name (folders left out). Throws on an archive that does not read.
std::map<std::string, std::string> read_zip(const std::string& archive);

}  // namespace brovanthe::fakes
