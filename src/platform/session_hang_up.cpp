#include "platform/session_hang_up.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/unique_fd.h"

namespace brovanthe::platform {
namespace {

// The session id from /proc/<pid>/stat: the sixth field, counted after the
// command name, which may itself hold spaces and parentheses.
pid_t session_of(const std::filesystem::path& process) {
  // Plain reads: a stream would throw when the process ends while it is read.
  UniqueFd file(::open((process / "stat").c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return -1;
  char buffer[1024];
  const ssize_t count = ::read(file.get(), buffer, sizeof buffer - 1);
  if (count <= 0) return -1;
  const std::string_view stat(buffer, static_cast<std::size_t>(count));
  const auto name_end = stat.rfind(')');
  if (name_end == std::string_view::npos) return -1;
  std::istringstream fields{std::string(stat.substr(name_end + 1))};
  std::string state;
  long parent = 0, group = 0, session = -1;
  fields >> state >> parent >> group >> session;
  return fields ? static_cast<pid_t>(session) : -1;
}

}  // namespace

void hang_up_session(pid_t session_id) {
  if (session_id <= 1) return;
  // Never throws: this runs while a child is ended, destructors included.
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (session_of(entry->path()) == session_id) ::kill(static_cast<pid_t>(std::stol(name)), SIGHUP);
  }
}

}  // namespace brovanthe::platform
