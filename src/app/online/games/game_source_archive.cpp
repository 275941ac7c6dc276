/*
 * Packs a game's folder into a ZIP archive and unpacks one within limits, both through libzip.
 * Packing walks the folder and registers its directories and files; their bytes are read and
 * written when the archive is closed. Unpacking takes two passes: the first turns each entry into
 * a PlannedEntry or refuses the archive, the second creates folders and writes files in the
 * archive's order, charging every block to one shared allowance of bytes. The first step that
 * fails ends the work with an Error, and files already unpacked stay where they are.
 */
#include "app/online/games/game_source_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_error.h"
#include "platform/file_writes.h"
#include "platform/unique_fd.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPackFailed = "failed to pack game source: ";
constexpr std::string_view kUnpackFailed = "failed to unpack game source: ";
constexpr std::string_view kClosing = "the program is closing";

// zip_discard drops pending changes instead of writing them, so an early return while packing
// leaves no half-filled archive behind.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

Error pack_error(std::string_view reason) { return Error(std::string(kPackFailed) + std::string(reason)); }
Error unpack_error(std::string_view reason) {
  return Error(std::string(kUnpackFailed) + std::string(reason));
}
// "{failed}cannot {verb} {path}: {reason}", `failed` being the action's own words.
template <class Reason>
Error file_step_error(std::string_view failed, std::string_view verb, const fs::path& path,
                      const Reason& reason) {
  return Error(std::string(failed) +
               platform::file_error("cannot " + std::string(verb) + " " + path.string(), reason).message());
}

bool closing(const UnpackLimits& limits) { return limits.stop != nullptr && limits.stop->raised(); }

// When zip_open fails there is no archive to ask for a message, only a code, so a temporary
// zip_error_t supplies it. The text is copied before zip_error_fini, which may free it.
std::string open_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

Result<void> add_entries(zip_t* archive, const fs::path& folder) {
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
  if (error) return file_step_error(kPackFailed, "read", folder, error);
  for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    if (error) return file_step_error(kPackFailed, "read", folder, error);
    // Looks at the link itself and not at its target, so a link to a file or folder matches
    // neither branch below.
    const fs::file_status status = walk->symlink_status(error);
    if (error) return file_step_error(kPackFailed, "read", walk->path(), error);
    const std::string name = walk->path().lexically_relative(folder).generic_string();
    if (fs::is_directory(status)) {
      if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) return pack_error(zip_strerror(archive));
    } else if (fs::is_regular_file(status)) {
      // Offset 0 and length -1 take the whole file. It must still exist when pack_game_source
      // closes the archive, as it is read then.
      zip_source_t* source = zip_source_file(archive, walk->path().c_str(), 0, -1);
      if (source == nullptr) return pack_error(zip_strerror(archive));
      if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        // The archive takes over the source only when zip_file_add succeeds; after a failure it is
        // still ours to free.
        zip_source_free(source);
        return pack_error(zip_strerror(archive));
      }
    }
    // Links and special files are not part of a game's source.
  }
  return Ok{};
}

bool is_symbolic_link(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) < 0) return false;
  // Unix archives keep the file mode in the upper 16 bits: attributes of 0xA1FF0000 give 0xA1FF,
  // which S_IFMT masks to 0xA000, the value of S_IFLNK.
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

struct PlannedEntry {
  zip_uint64_t index = 0;
  std::string name;
  fs::path target;
  bool is_folder = false;
  // From the central directory; checked against what the entry really inflates to.
  std::uint64_t declared_size = 0;
};

// Where the entry goes below `destination`, or why it may not.
Result<PlannedEntry> plan_entry(zip_t* archive, zip_uint64_t index, const fs::path& destination) {
  const char* raw_name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
  if (raw_name == nullptr) return unpack_error(zip_strerror(archive));
  std::string name = raw_name;
  // Done before the checks, so that "..\x" is judged as "../x" and refused like it.
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  const bool is_folder = !name.empty() && name.back() == '/';
  const bool drive_letter = name.size() >= 2 && name[1] == ':';
  if (name.empty() || name.front() == '/' || drive_letter) return unpack_error("absolute entry " + name);
  fs::path relative;
  std::size_t start = 0;
  // Takes the name part by part: "a//./b" yields "a", "", "." and "b", and becomes "a/b". A
  // missing slash is clamped to the name's length, so the last part moves start past the end and
  // stops the loop.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    if (part == "..") return unpack_error("entry outside the folder " + name);
    if (!part.empty() && part != ".") relative /= part;
    start = end + 1;
  }
  if (is_symbolic_link(archive, index)) return unpack_error("symbolic link entry " + name);
  const fs::path target = (destination / relative).lexically_normal();
  // The slash at the end keeps a sibling from matching: for the destination "/g/new", the path
  // "/g/newer/x" does not begin with "/g/new/".
  const std::string root = destination.lexically_normal().string() + "/";
  // A name with no parts left, such as "./", means the destination itself and is accepted only as
  // a folder.
  if (relative.empty() ? !is_folder : !target.string().starts_with(root)) {
    return unpack_error("entry outside the folder " + name);
  }
  zip_stat_t stat;
  if (zip_stat_index(archive, index, 0, &stat) < 0) return unpack_error(zip_strerror(archive));
  // An entry whose size is not known counts as declaring 0 bytes, so extract_file refuses it at
  // its first byte.
  const std::uint64_t declared_size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  return PlannedEntry{index, std::move(name), target, is_folder || relative.empty(), declared_size};
}

// Writes the entry's bytes as they inflate, taking them from `room`, the bytes the whole archive may
// still write; an entry that inflates to more than it declares is refused before the excess is written.
// The stop flag is looked at before each block, so that a close does not wait for a large entry.
Result<void> extract_file(zip_t* archive, const PlannedEntry& entry, std::uint64_t& room,
                          const UnpackLimits& limits) {
  std::error_code error;
  fs::create_directories(entry.target.parent_path(), error);
  if (error) return file_step_error(kUnpackFailed, "create", entry.target.parent_path(), error);
  const std::unique_ptr<zip_file_t, EntryCloser> source(zip_fopen_index(archive, entry.index, 0));
  if (!source) return unpack_error(zip_strerror(archive));
  platform::UniqueFd out(::open(entry.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out.valid()) return file_step_error(kUnpackFailed, "write", entry.target, errno);
  char buffer[64 * 1024];
  std::uint64_t written = 0;
  for (;;) {
    if (closing(limits)) return unpack_error(kClosing);
    const zip_int64_t count = zip_fread(source.get(), buffer, sizeof buffer);
    if (count < 0) return unpack_error(zip_file_strerror(source.get()));
    if (count == 0) break;
    // Counted over the entry's blocks: one that declares 70,000 bytes may bring 65,536 and then
    // 4,464, and a single byte more is refused.
    written += static_cast<std::uint64_t>(count);
    if (written > entry.declared_size) return unpack_error("entry longer than it declares " + entry.name);
    // Compared before the subtraction, because room is unsigned and would wrap round to a huge
    // allowance.
    if (static_cast<std::uint64_t>(count) > room) {
      return unpack_error("more than " + std::to_string(limits.max_total_bytes) + " bytes unpacked");
    }
    room -= static_cast<std::uint64_t>(count);
    if (!platform::write_all(out.get(), std::string_view(buffer, static_cast<std::size_t>(count)))) {
      return file_step_error(kUnpackFailed, "write", entry.target, errno);
    }
  }
  // Closed by hand because close can report a late write error, which would be lost in a
  // destructor. release gives up ownership first, so the descriptor is not closed twice.
  if (::close(out.release()) != 0) return file_step_error(kUnpackFailed, "write", entry.target, errno);
  return Ok{};
}

}  // namespace

Result<void> pack_game_source(const fs::path& folder, const fs::path& archive) {
  int code = 0;
  ArchiveHandle handle(zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!handle) return file_step_error(kPackFailed, "create", archive, Error(open_error_text(code)));
  if (auto added = add_entries(handle.get(), folder); !added) return added;
  // zip_close reads the sources and writes the archive; on failure the handle is still ours.
  if (zip_close(handle.get()) < 0) return pack_error(zip_strerror(handle.get()));
  (void)handle.release();
  return Ok{};
}

Result<void> unpack_game_source(const fs::path& archive, const fs::path& destination,
                                const UnpackLimits& limits) {
  int code = 0;
  // ZIP_CHECKCONS has libzip run stricter consistency checks on opening and fail if they do not
  // hold.
  ArchiveHandle handle(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!handle) return unpack_error(open_error_text(code));
  const zip_int64_t count = zip_get_num_entries(handle.get(), 0);
  // Checked before planning, so the plan cannot grow past the limit; with the default, 20,000
  // entries pass and 20,001 do not.
  if (static_cast<std::uint64_t>(count) > limits.max_entries) {
    return unpack_error(std::to_string(count) + " entries, more than " + std::to_string(limits.max_entries));
  }
  std::vector<PlannedEntry> plan;
  for (zip_int64_t index = 0; index < count; ++index) {
    auto entry = plan_entry(handle.get(), static_cast<zip_uint64_t>(index), destination);
    if (!entry) return std::move(entry).error();
    plan.push_back(std::move(*entry));
  }
  // Shared by all entries and lowered in extract_file. With the default of 1,073,741,824 bytes,
  // five files of 200,000,000 leave 73,741,824, so a sixth of that size is refused part way.
  std::uint64_t room = limits.max_total_bytes;
  for (const PlannedEntry& entry : plan) {
    if (closing(limits)) return unpack_error(kClosing);
    if (entry.is_folder) {
      std::error_code error;
      // A folder that exists already is no error, as when an earlier file entry created it as its
      // parent.
      fs::create_directories(entry.target, error);
      if (error) return file_step_error(kUnpackFailed, "create", entry.target, error);
    } else if (auto written = extract_file(handle.get(), entry, room, limits); !written) {
      return written;
    }
  }
  return Ok{};
}

}  // namespace brovanthe
