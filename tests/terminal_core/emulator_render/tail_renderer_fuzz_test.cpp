#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "terminal_core/emulator_model/fuzz_script.h"
#include "terminal_core/emulator_model/terminal_emulator.h"
#include "terminal_core/emulator_render/tail_renderer.h"
#include "terminal_core/emulator_render/terminal_render.h"

namespace brovanthe {
namespace {

using test_support::cases_or;
using test_support::feed_in_chunks;
using test_support::random_script;

// The tail renderer redraws only the lines whose stamp moved: any edit that
// changes a line without moving its stamp shows as a render that differs
// from one made from scratch.
TEST(TerminalEmulatorFuzzTest, TailRendersEqualRendersFromScratch) {
  // Each case renders twice after every chunk, so fewer run: a quarter of the count asked for.
  const std::size_t cases = cases_or(4000) / 4;
  std::mt19937 random(20261215);
  for (std::size_t n = 0; n < cases; ++n) {
    TerminalEmulator emulator(1 + random() % 30, 1 + random() % 12, random() % 20, 64 + random() % 512);
    TailRenderer renderer;
    const std::uint64_t limit = 1 + random() % 40;
    const std::string script = random_script(random);
    ASSERT_TRUE(feed_in_chunks(
        emulator, script, random,
        [&](std::size_t at) -> ::testing::AssertionResult {
          if (renderer.render(emulator, limit).expanded() == render_terminal(emulator, std::nullopt, limit))
            return ::testing::AssertionSuccess();
          return ::testing::AssertionFailure() << "the render differs " << at << " bytes in";
        }))
        << "case " << n << ", script " << ::testing::PrintToString(script);
    emulator.take_replies();
  }
}

}  // namespace
}  // namespace brovanthe
