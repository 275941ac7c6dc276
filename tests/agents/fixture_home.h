/*
 * Gives a test a home folder of its own, in which it writes files by relative path and sets their
 * times.
 */
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support/temp_dir.h"

namespace brovanthe::agents::testing {

// A home folder of the agent tools' stores for one test.
class FixtureHome {
 public:
  const std::filesystem::path& path() const { return temp_.path(); }

  std::filesystem::path write(const std::string& relative, const std::string& content) const {
    auto file = temp_.path() / relative;
    std::filesystem::create_directories(file.parent_path());
    // Closes the file within the statement, so a time set afterwards is not overwritten by a late
    // flush.
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

  void set_mtime_millis(const std::string& relative, std::int64_t millis) const {
    // Leaves the access time alone; 1500 ms become 1 s and 500,000,000 ns.
    timespec times[2] = {{0, UTIME_OMIT}, {millis / 1000, (millis % 1000) * 1'000'000}};
    ::utimensat(AT_FDCWD, (temp_.path() / relative).c_str(), times, 0);
  }

 private:
  test_support::TempDir temp_;
};

}  // namespace brovanthe::agents::testing
