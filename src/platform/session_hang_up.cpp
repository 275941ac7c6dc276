#include "platform/session_hang_up.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/unique_fd.h"

namespace brovanthe::platform {
namespace {

// The session id from /proc/<pid>/stat: the sixth field, counted after the
// command name, which may itself hold spaces and parentheses.
pid_t session_of(const char* process) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", process);
  // Plain reads: a stream would throw when the process ends while it is read.
  UniqueFd file(::open(path, O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return -1;
  char buffer[1024];
  const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
  if (count <= 0) return -1;
  const std::string_view stat(buffer, static_cast<std::size_t>(count));
  const auto name_end = stat.rfind(')');
  if (name_end == std::string_view::npos) return -1;
  // State, parent, group, then the session.
  std::string_view rest = stat.substr(name_end + 1);
  for (int field = 0; field < 4; ++field) {
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return -1;
    rest.remove_prefix(start);
    if (field == 3) break;
    const auto end = rest.find(' ');
    if (end == std::string_view::npos) return -1;
    rest.remove_prefix(end);
  }
  long session = -1;
  const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), session);
  return parsed.ec == std::errc() ? static_cast<pid_t>(session) : -1;
}

}  // namespace

void hang_up_session(pid_t session_id) { hang_up_sessions(std::span(&session_id, 1)); }

void hang_up_sessions(std::span<const pid_t> session_ids) {
  const auto ours = [&](pid_t session) {
    return session > 1 && std::find(session_ids.begin(), session_ids.end(), session) != session_ids.end();
  };
  if (std::none_of(session_ids.begin(), session_ids.end(), ours)) return;
  // Never throws nor allocates: this runs while children are ended, destructors included.
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    if (!ours(session_of(entry->d_name))) continue;
    long pid = 0;
    std::from_chars(name.data(), name.data() + name.size(), pid);
    ::kill(static_cast<pid_t>(pid), SIGHUP);
  }
  ::closedir(proc);
}

}  // namespace brovanthe::platform
