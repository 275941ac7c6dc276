#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brovanthe::bench {

// A tmux server of our own on a private socket, with a history limit of
// 100,000 lines; killed when this goes away.
class TmuxServer {
 public:
  explicit TmuxServer(const std::filesystem::path& folder);
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // Runs `tmux <arguments>` against this server; false when it failed.
  bool run(std::string_view arguments) const;
  // Starts a detached 120 × 32 session whose pane runs the shell command.
  bool new_session(std::string_view shell_command) const;
  // The text of a tmux format, e.g. "#{pid}", for the current pane.
  std::string display(std::string_view format) const;

 private:
  std::string socket_;
  std::filesystem::path config_;
};

// Quotes a text for sh.
std::string shell_quoted(std::string_view text);

}  // namespace brovanthe::bench
