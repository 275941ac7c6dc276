#include "platform/new_file_writer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/file_error.h"

namespace brovanthe::platform {
namespace {

// Enough for any burst of same-named files; beyond it something else is wrong.
constexpr unsigned kMaxAttempts = 1000;

std::atomic<unsigned> temporary_counter{0};

// Unique among the live processes (pid) and within this one (counter), and short, so that any
// name the final file may have also fits the temporary one.
std::filesystem::path temporary_path(const std::filesystem::path& folder) {
  return folder / fmt::format(".partial-{}-{}", ::getpid(), temporary_counter.fetch_add(1));
}

// Renames without replacing; returns 0 or the errno value. Some file systems (NFS among them)
// refuse the no-replace flag; a hard link never replaces either, and leaves the temporary name for
// the caller to remove.
int publish(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Removes the temporary name at the end: after a rename it is gone already, after a link it is
// the file's second name, after a failure it is the whole file. Nobody else can create this name.
class TemporaryName {
 public:
  explicit TemporaryName(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryName() { ::unlink(path_.c_str()); }
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, const NewFileName& name_for,
                                             std::string_view contents) {
  const std::string first_name = name_for(0);
  TemporaryName temporary(temporary_path(folder));
  // The failure names the file the caller asked for, not the hidden temporary one.
  if (const int error = write_file_atomically_errno(temporary.path(), contents); error != 0) {
    return file_error("failed to write " + (folder / first_name).string(), error);
  }
  for (unsigned attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const auto target = folder / (attempt == 0 ? first_name : name_for(attempt));
    const int error = publish(temporary.path(), target);
    if (error == 0) return target;
    if (error != EEXIST) return file_error("failed to write " + target.string(), error);
  }
  return file_error("failed to write " + (folder / first_name).string(), EEXIST);
}

}  // namespace brovanthe::platform
