/*
 * Chooses a shell's start-up arguments from its path text alone: the last component, lower-cased,
 * is matched against known names, and the disk is never consulted.
 */
#include "terminal_core/sessions/shell_launch.h"

#include <string>

#include "base/ascii_text.h"

namespace brovanthe {
namespace {

// `$false` leaves out the byte order mark, which would otherwise precede the text.
constexpr std::string_view kPowerShellStartScript =
    "[Console]::InputEncoding=[System.Text.UTF8Encoding]::new($false); "
    "[Console]::OutputEncoding=[System.Text.UTF8Encoding]::new($false); "
    "$OutputEncoding=[Console]::OutputEncoding; chcp 65001 > $null";

// The last path component (either separator), ASCII letters lower-cased.
std::string shell_name(std::string_view shell) {
  const auto separator = shell.find_last_of("/\\");
  std::string_view name = separator == std::string_view::npos ? shell : shell.substr(separator + 1);
  // A path ending in a separator leaves no name, so the whole text is matched instead.
  if (name.empty()) name = shell;
  return ascii_lowercase(name);
}

}  // namespace

LaunchSpec shell_launch_spec(std::string_view default_shell) {
  LaunchSpec launch_spec{.program = std::string(default_shell), .args = {}, .env = {}};
  const std::string name = shell_name(default_shell);
  // A substring match, so `C:\Tools\PWSH.exe`, reduced to `pwsh.exe`, counts; cmd below must match
  // exactly.
  if (name.find("powershell") != std::string::npos || name.find("pwsh") != std::string::npos) {
    launch_spec.args = {"-ExecutionPolicy", "Bypass", "-NoExit", "-Command",
                        std::string(kPowerShellStartScript)};
  } else if (name == "cmd" || name == "cmd.exe") {
    // Like `-NoExit` above, `/K` keeps the shell open after its start-up command.
    launch_spec.args = {"/K", "chcp 65001 >nul"};
  }
  return launch_spec;
}

}  // namespace brovanthe
