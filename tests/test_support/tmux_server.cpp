/*
 * Drives a private tmux server through shell command lines that all name the same socket and
 * config file.
 */
#include "test_support/tmux_server.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace brovanthe::test_support {

std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  // A single quote closes the quoting, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TmuxServer::TmuxServer() : socket_(folder_.path() / "tmux.sock"), config_(folder_.path() / "tmux.conf") {
  // The temporary stream closes at the end of the statement, so the config is on disk before the
  // first command.
  std::ofstream(config_) << "set -g history-limit 100000\nset -s exit-empty off\n";
}

// Runs before the members are destroyed, so the socket's folder still exists.
TmuxServer::~TmuxServer() { run("kill-server"); }

std::string TmuxServer::command(std::string_view arguments) const {
  // The arguments go in unquoted, so callers quote what the shell must not split.
  return fmt::format("tmux -S {} -f {} {}", shell_quoted(socket_.string()), shell_quoted(config_.string()),
                     arguments);
}

bool TmuxServer::run(std::string_view arguments) const {
  return std::system((command(arguments) + " 2>/dev/null").c_str()) == 0;
}

bool TmuxServer::new_session(std::string_view shell_command) const {
  return run(fmt::format("new-session -d -x 120 -y 32 {}", shell_quoted(shell_command)));
}

std::string TmuxServer::output(std::string_view arguments) const {
  const std::string command_line = command(arguments);
  // The deleter closes the pipe on every way out; a failed popen leaves a null pointer and an
  // empty text.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command_line.c_str(), "r"), ::pclose);
  std::string text;
  char buffer[4096];
  std::size_t count = 0;
  while (pipe && (count = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, count);
  return text;
}

std::string TmuxServer::display(std::string_view format) const {
  std::string text = output(fmt::format("display-message -p {}", shell_quoted(format)));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace brovanthe::test_support
