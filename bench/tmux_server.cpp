/*
 * Drives a private tmux server through shell commands that all name the same socket. The
 * constructor only writes the config; the first new-session starts the server.
 */
#include "tmux_server.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace brovanthe::bench {

// Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and reopens
// it: it's becomes 'it'\''s'.
std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TmuxServer::TmuxServer(const std::filesystem::path& folder)
    : socket_(fmt::format("brovanthe-bench-{}", ::getpid())), config_(folder / "tmux.conf") {
  // The temporary stream closes at the end of this statement, so the file is complete before tmux
  // reads it.
  std::ofstream(config_) << "set -g history-limit 100000\n";
}

TmuxServer::~TmuxServer() { run("kill-server"); }

// `arguments` goes to sh unquoted, so callers quote their own values.
bool TmuxServer::run(std::string_view arguments) const {
  const std::string command =
      fmt::format("tmux -L {} -f {} {} 2>/dev/null", socket_, shell_quoted(config_.string()), arguments);
  return std::system(command.c_str()) == 0;
}

bool TmuxServer::new_session(std::string_view shell_command) const {
  return run(fmt::format("new-session -d -x 120 -y 32 {}", shell_quoted(shell_command)));
}

std::string TmuxServer::display(std::string_view format) const {
  const std::string command = fmt::format("tmux -L {} display-message -p {}", socket_, shell_quoted(format));
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string text;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace brovanthe::bench
