#pragma once

#include <chrono>
#include <string>

#include "protocol/terminal_views.h"
#include "terminal_core/sessions/terminal_registry.h"
#include "test_support/eventually.h"

namespace brovanthe::test_support {

// Waits (bounded by `patience`) for a new shell's first output, its prompt. A command typed before it
// is echoed first, and its output then shares the prompt's line.
inline bool shows_prompt(TerminalRegistry& registry, const SessionId& id,
                         std::chrono::milliseconds patience) {
  return eventually(
      [&] {
        const auto shown = registry.shared_snapshot(id, ReplyWindow{});
        return shown && plain_text_of(*shown).find_first_not_of(" \n") != std::string::npos;
      },
      patience);
}

}  // namespace brovanthe::test_support
