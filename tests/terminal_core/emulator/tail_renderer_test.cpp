#include "terminal_core/emulator/tail_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal_core/emulator/terminal_emulator.h"
#include "terminal_core/emulator/terminal_render.h"

namespace brovanthe {
namespace {

// The tail renderer on its own, over the same grid with a changing limit.
TEST(TailRendererTest, AnyLimitEqualsRenderTerminal) {
  TerminalEmulator emulator(10, 4, 50);
  for (int line = 0; line < 30; ++line) emulator.feed("\x1b[3" + std::to_string(line % 8) + "mline\r\n");
  TailRenderer renderer;
  for (std::uint64_t limit : {0u, 1u, 5u, 34u, 40u, 5u, 500u}) {
    EXPECT_TRUE(renderer.render(emulator, limit).expanded() == render_terminal(emulator, std::nullopt, limit))
        << "limit " << limit;
  }
}

}  // namespace
}  // namespace brovanthe
