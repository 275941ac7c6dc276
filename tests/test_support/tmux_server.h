#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "test_support/temp_dir.h"

namespace brovanthe::test_support {

// A tmux server of our own, with a history limit of 100,000 lines, on a socket in a folder of its own:
// two servers never share a socket, even while one is still exiting. The server outlives its last
// session, so a pane's command may end before anyone asks the server anything; it is killed, and
// its folder removed, when this goes away.
class TmuxServer {
 public:
  TmuxServer();
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // Runs `tmux <arguments>` against this server; false when it failed.
  bool run(std::string_view arguments) const;
  // Starts a detached 120 × 32 session whose pane runs the shell command.
  bool new_session(std::string_view shell_command) const;
  // The text of a tmux format, e.g. "#{pid}", for the current pane.
  std::string display(std::string_view format) const;
  // What `tmux <arguments>` writes to its standard output.
  std::string output(std::string_view arguments) const;

 private:
  // `tmux <arguments>` as a shell command line against this server.
  std::string command(std::string_view arguments) const;

  test_support::TempDir folder_;  // first: the socket and the config lie in it
  std::filesystem::path socket_;
  std::filesystem::path config_;
};

// Quotes a text for sh.
std::string shell_quoted(std::string_view text);

}  // namespace brovanthe::test_support
