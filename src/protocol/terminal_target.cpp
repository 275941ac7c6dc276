/*
 * Turns a terminal target into fixed text through two switches, one giving lowercase names and the
 * other capitalised ones, both views of string literals that stay valid for the program's life.
 */
#include "protocol/terminal_target.h"

namespace brovanthe {

std::string_view target_name(TerminalTarget target) {
  switch (target) {
    case TerminalTarget::Shell:
      return "shell";
    case TerminalTarget::Codex:
      return "codex";
    case TerminalTarget::Claude:
      return "claude";
    case TerminalTarget::Brindaq:
      return "brindaq";
    case TerminalTarget::Quenderly:
      return "quenderly";
  }
  // Reached only by a value outside the enumerators, which reads as a shell.
  return "shell";
}

std::string_view target_value_name(TerminalTarget target) {
  switch (target) {
    case TerminalTarget::Shell:
      return "Shell";
    case TerminalTarget::Codex:
      return "Codex";
    case TerminalTarget::Claude:
      return "Claude";
    case TerminalTarget::Brindaq:
      return "Brindaq";
    case TerminalTarget::Quenderly:
      return "Quenderly";
  }
  return "Shell";
}

}  // namespace brovanthe
