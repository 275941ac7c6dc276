#include "terminal_core/emulator_render/tail_renderer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "terminal_core/emulator_model/terminal_emulator.h"
#include "terminal_core/emulator_render/terminal_render.h"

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

// Whether a line goes on from the line above changes with that line, not with
// its own cells: the tail shows the marks as a window render does.
TEST(TailRendererTest, MarksFollowTheLineAbove) {
  TerminalEmulator emulator(4, 4, 10);
  TailRenderer renderer;
  // Each step leaves the cursor on the last row, so that the rows above are drawn from what the
  // renderer kept.
  const std::string steps[] = {
      "abcdefg",          // a wrapped line
      "\x1b[1;1H\n",      // a line feed ends the line above the continued row
      "\x1b[2;1H012345",  // the second row wraps into the third
      "\x1b[2;1H\x1b[L",  // a row inserted above both
      "\x1b[3;1H\x1b[M",  // the line's first row deleted from above its continued row
  };
  for (const std::string& step : steps) {
    emulator.feed(step + "\x1b[4;1H");
    EXPECT_TRUE(renderer.render(emulator, 4).expanded() == render_terminal(emulator, std::nullopt, 4))
        << testing::PrintToString(step);
  }
}

// Scrolling output of every kind of line, rendered after each chunk: lines
// that left the tail and every render are drawn over for new ones, yet a
// render still held elsewhere never changes.
TEST(TailRendererTest, ScrollingOutputEqualsRenderTerminalWhileOlderRendersStayIntact) {
  TerminalEmulator emulator(12, 4, 100);
  TailRenderer renderer;
  std::vector<std::pair<RenderedTail, RenderedTerminal>> held;
  const std::string lines[] = {
      "\x1b[31mred\x1b[0m plain",
      "\xe4\xb8\xad\xe6\x96\x87 wide e\xcc\x81",
      "\x1b[2mfaint\x1b[7m inverse\x1b[0m",
      "\x1b[8mhidden\x1b[0m shown",
      "\x1b[44mblue   \x1b[0m",
      "a line long enough to wrap once",
      "",
  };
  for (int chunk = 0; chunk < 12; ++chunk) {
    for (int i = 0; i < chunk % 4 + 1; ++i) emulator.feed(lines[(chunk + i) % std::size(lines)] + "\r\n");
    if (chunk == 6) emulator.feed("\x1b]11;#102030\x07");  // every blank shows from here on
    const RenderedTail rendered = renderer.render(emulator, 9);
    const RenderedTerminal expected = render_terminal(emulator, std::nullopt, 9);
    ASSERT_TRUE(rendered.expanded() == expected) << "chunk " << chunk;
    if (chunk % 3 == 0) held.emplace_back(rendered, expected);
  }
  for (std::size_t i = 0; i < held.size(); ++i) EXPECT_TRUE(held[i].first.expanded() == held[i].second) << i;
}

// Renders left unread while output goes on: lines scroll off the tail and out
// of the scrollback, the screen is rewritten, resized and recoloured. Each is
// read late, part first and in no order, and still shows its own moment, lines
// shared with renders read before it included.
TEST(TailRendererTest, ARenderReadLateShowsTheGridAsItWasWhenRendered) {
  TerminalEmulator emulator(12, 4, 15);
  TailRenderer renderer;
  const std::string steps[] = {
      "\x1b[31mred\x1b[0m plain\r\n\xe4\xb8\xad\xe6\x96\x87 wide\r\n",
      "a line long enough to wrap once\r\n",
      "\x1b[2Jrewritten\x1b[2;3H",
      "\x1b[1;4mbold\x1b[0m\r\n\r\n\r\n\r\n\r\n\r\n",
      "\x1b]11;#102030\x07",
      "\x1b[?25l",
      "\x1b[Hover\x1b[?25h",
      "x\r\ny\r\nz\r\n",
      "\x1b[?1049halternate\x1b[?1049l",
  };
  struct Held {
    RenderedTail render;
    RenderedTerminal expected;
  };
  std::vector<Held> held;
  for (std::size_t step = 0; step < 3 * std::size(steps); ++step) {
    emulator.feed(steps[step % std::size(steps)]);
    if (step == 10) emulator.resize(9, 5);
    held.push_back({renderer.render(emulator, 12), render_terminal(emulator, std::nullopt, 12)});
    // Some read at once, as a client would, and part of another.
    if (step % 4 == 1) (void)held.back().render.expanded();
    if (step % 4 == 2) (void)held.back().render.lines_from(held.back().render.line_count() / 2);
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    const std::size_t at = (i * 7) % held.size();
    EXPECT_TRUE(held[at].render.expanded() == held[at].expected) << "render " << at;
  }
}

}  // namespace
}  // namespace brovanthe
