#include "terminal_core/views/session_views.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/session_id.h"
#include "protocol/terminal_view_changes.h"

namespace brovanthe {
namespace {

// Output as full-screen programs and shells write it: text in changing
// styles, wide and combining characters, cursor moves, erases (of the
// scrollback too), scroll regions, the alternate screen, colour overrides set
// and reset, the cursor switched off and on, synchronized updates.
std::string random_output(std::mt19937& random) {
  const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
  const std::vector<std::string> pieces = {
      "word ",
      "text in several words ",
      "\r\n",
      "\r\n\r\n\r\n",
      "\n",
      "\r",
      "\u4e2d\u6587",
      "e\u0301 ",
      "\x1b[0m",
      "\x1b[1;3;4m",
      "\x1b[7m",
      "\x1b[9m",
      "\x1b[31m",
      "\x1b[95;44m",
      "\x1b[38;5;196m",
      "\x1b[48;5;9m",
      "\x1b[38;2;1;2;3m",
      "\x1b[H",
      "\x1b[3;5H",
      "\x1b[A\x1b[2C",
      "\x1b[K",
      "\x1b[1K",
      "\x1b[J",
      "\x1b[2J",
      "\x1b[H\x1b[2J\x1b[3J",
      "\x1b[2;4r\n\n\x1b[r",
      "\x1b[2L",
      "\x1b[M",
      "\x1bM",
      "\x1b[3@",
      "\x1b[2P",
      "\x1b[?1049h",
      "\x1b[?1049l",
      "\x1b[?25l",
      "\x1b[?25h",
      "\x1b[?5h",
      "\x1b[?5l",
      "\x1b]4;1;rgb:00/ff/00\x07",
      "\x1b]10;#102030\x1b\\",
      "\x1b]11;#405060\x07",
      "\x1b]104\x07",
      "\x1b]110\x07",
      "\x1b[?2026h",
      "\x1b[?2026l",
  };
  std::string output;
  const int count = 1 + pick(40);
  for (int i = 0; i < count; ++i) {
    // Many newlines keep the scrollback moving past the 500-line tail.
    output +=
        pick(3) == 0 ? std::string(static_cast<std::size_t>(pick(30)), '\n') : pieces[pick(pieces.size())];
  }
  return output;
}

std::string first_difference(const TerminalSnapshot& incremental, const TerminalSnapshot& full) {
  if (incremental.lines.size() != full.lines.size()) return "the line counts differ";
  for (std::size_t i = 0; i < full.lines.size(); ++i) {
    if (incremental.lines[i] != full.lines[i]) return "line " + std::to_string(i) + " differs";
  }
  return "a field differs";
}

// The refresh reuses lines drawn before; what it caches must always equal a
// full render of the same grid, whatever the output, sizes and colours did.
TEST(SessionViewsTest, RefreshEqualsAFullRenderAcrossRandomOutput) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 random(seed);
    SessionViews views(TerminalEmulator(20, 6, 700), SessionInfo{});
    for (int step = 0; step < 150; ++step) {
      const std::string output = random_output(random);
      // Split anywhere, escape sequences and UTF-8 characters included.
      const std::size_t split = std::uniform_int_distribution<std::size_t>(0, output.size())(random);
      views.feed(std::string_view(output).substr(0, split));
      views.feed(std::string_view(output).substr(split));
      if (random() % 10 == 0) views.resize_emulator(2 + random() % 40, 1 + random() % 12);
      if (random() % 4 == 0) continue;  // several changes between two refreshes

      views.refresh();
      const TerminalSnapshot incremental = views.cached_snapshot();
      const TerminalSnapshot full = views.render(std::nullopt, SessionViews::kCachedLines);
      ASSERT_TRUE(incremental == full)
          << "seed " << seed << ", step " << step << ": " << first_difference(incremental, full);
    }
  }
}

// Once the history is full every new line drops one from its top: the lines
// kept must still be told from changed ones, in every window served.
TEST(SessionViewsTest, WindowsOfAFullHistoryChangeOnlyByTheNewLines) {
  struct Case {
    const char* name;
    std::function<TerminalSnapshot(const SessionViews&)> serve;
  };
  const Case cases[] = {
      {"the cached view", [](const SessionViews& views) { return views.cached_snapshot(); }},
      {"a followed tail", [](const SessionViews& views) { return *views.cached_tail(4); }},
      {"a reader's window", [](const SessionViews& views) { return views.render(2, 3); }},
  };
  for (const Case& c : cases) {
    SessionViews views(TerminalEmulator(10, 3, 5), SessionInfo{});
    // Hidden, so that no line changes by the cursor leaving it.
    std::string lines = "\x1b[?25l";
    for (int i = 1; i <= 20; ++i) lines += (i == 1 ? "" : "\r\n") + std::to_string(i);
    views.feed(lines);
    views.refresh();
    const TerminalSnapshot base = c.serve(views);
    views.feed("\r\n21\r\n22");
    views.refresh();
    const auto changes = terminal_view_changes(base, c.serve(views));
    ASSERT_TRUE(changes) << c.name;
    EXPECT_EQ(changes->lines_dropped, 2U) << c.name;
    EXPECT_EQ(changes->view.lines.size(), 2U) << c.name;
  }
}

// Steps that change what the cursor's line shows without changing the line.
TEST(SessionViewsTest, RefreshFollowsTheCursorOverUnchangedLines) {
  SessionViews views(TerminalEmulator(10, 4, 50), SessionInfo{});
  const char* steps[] = {"abc\r\ndef", "\x1b[1;2H", "\x1b[?25l", "\x1b[?25h", "\x1b[2;1H", "\x1b[A"};
  for (const char* step : steps) {
    views.feed(step);
    views.refresh();
    EXPECT_TRUE(views.cached_snapshot() == views.render(std::nullopt, SessionViews::kCachedLines))
        << "after " << testing::PrintToString(std::string(step));
  }
}

// Every snapshot served, cached or rendered, tells which screen the program
// draws on and the key and mouse modes it set.
TEST(SessionViewsTest, SnapshotsTellWhichScreenShowsAndTheProgramsModes) {
  SessionViews views(TerminalEmulator(10, 4, 50), SessionInfo{});
  struct Step {
    const char* output;
    bool alternate;
    SnapshotInputModes modes;
  };
  const Step steps[] = {
      {"shell\r\n", false, {}},
      {"\x1b[?1049h\x1b[?1h\x1b=full", true, {.application_cursor_keys = true, .application_keypad = true}},
      {"\x1b[?1002h\x1b[?1006h",
       true,
       {.application_cursor_keys = true,
        .application_keypad = true,
        .mouse_reports = 1002,
        .mouse_sgr = true}},
      {"\x1b[?1002l\x1b[?1006l\x1b[?1l\x1b>\x1b[?1049l", false, {}},
  };
  for (const Step& step : steps) {
    views.feed(step.output);
    views.refresh();
    const std::string after = testing::PrintToString(std::string(step.output));
    const TerminalSnapshot rendered = views.render(std::nullopt, std::nullopt);
    const TerminalSnapshot cached = views.cached_snapshot();
    const auto tail = views.cached_tail(2);
    ASSERT_TRUE(tail) << after;
    for (const TerminalSnapshot* snapshot : {&rendered, &cached, &*tail}) {
      EXPECT_EQ(snapshot->alternate_screen, step.alternate) << after;
      EXPECT_EQ(snapshot->input_modes, step.modes) << after;
    }
  }
}

// Every snapshot served, cached or rendered, carries the session's fields as
// they are now, however long ago its lines were drawn.
TEST(SessionViewsTest, SnapshotsCarryTheSessionFieldsAsTheyAreNow) {
  const SessionInfo info{.id = random_session_id(),
                         .title = "build",
                         .target = TerminalTarget::Codex,
                         .cwd = "/home/user",
                         .command = "codex",
                         .transport = SessionTransport::pty,
                         .output = {},
                         .connected = true,
                         .resume_id = {}};
  SessionViews views(TerminalEmulator(10, 2), info);
  views.feed("ab");
  views.refresh();
  EXPECT_EQ(views.rename("tests").title, "tests");
  views.mark_disconnected();
  const struct {
    const char* name;
    TerminalSnapshot snapshot;
  } served[] = {{"cached", views.cached_snapshot()}, {"rendered", views.render(std::nullopt, std::nullopt)}};
  for (const auto& [name, snapshot] : served) {
    EXPECT_EQ(snapshot.id, info.id) << name;
    EXPECT_EQ(snapshot.title, "tests") << name;
    EXPECT_EQ(snapshot.target, TerminalTarget::Codex) << name;
    EXPECT_EQ(snapshot.cwd, "/home/user") << name;
    EXPECT_EQ(snapshot.command, "codex") << name;
    EXPECT_FALSE(snapshot.connected) << name;
    EXPECT_EQ(plain_text_of(snapshot).substr(0, 2), "ab") << name;
    // The text is held once, in the lines.
    EXPECT_EQ(snapshot.plain_text, "") << name;
  }
  EXPECT_EQ(views.info().output, plain_text_of(views.cached_snapshot()));
}

// A refresh renders without the SessionInfo's lock: one that runs across a
// rename or a disconnect must never bring back the older title or `connected`.
TEST(SessionViewsTest, RefreshesNeverBringBackAnOlderTitleOrConnected) {
  SessionInfo info;
  info.title = "t0";
  info.connected = true;
  SessionViews views(TerminalEmulator(20, 6), info);
  std::atomic<bool> done{false};
  std::thread refresher([&] {
    for (int i = 0; !done; ++i) {
      views.feed("line " + std::to_string(i) + "\r\n");
      views.refresh();
    }
  });
  int stale = 0;
  std::string title;
  for (int i = 1; i <= 300; ++i) {
    title = "t" + std::to_string(i);
    views.rename(title);
    if (views.cached_snapshot().title != title) ++stale;
  }
  views.mark_disconnected();
  for (int i = 0; i < 100; ++i) {
    if (views.cached_snapshot().connected) ++stale;
  }
  done = true;
  refresher.join();
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(views.cached_snapshot().title, title);
  EXPECT_FALSE(views.cached_snapshot().connected);
  EXPECT_FALSE(views.info().connected);
}

}  // namespace
}  // namespace brovanthe

namespace brovanthe {
namespace {

// A reply cached for one generation must never be served after a change a snapshot could show.
TEST(SessionViewsTest, EveryChangeASnapshotCanShowMovesTheGeneration) {
  SessionViews views(TerminalEmulator(10, 4), SessionInfo{});
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"output", [&] { views.feed("abc"); }},
      {"colour override", [&] { views.feed("\x1b]11;#102030\x07"); }},
      {"cursor move", [&] { views.feed("\x1b[2;2H"); }},
      {"resize", [&] { views.resize_emulator(12, 5); }},
      {"refresh of the cached render", [&] { views.refresh(); }},
      {"rename", [&] { views.rename("other"); }},
      {"disconnect", [&] { views.mark_disconnected(); }},
  };
  for (const auto& c : cases) {
    const std::uint64_t before = views.generation();
    c.change();
    EXPECT_GT(views.generation(), before) << c.name;
  }
  const std::uint64_t settled = views.generation();
  views.cached_snapshot();
  views.render(std::nullopt, 3);
  views.info();
  EXPECT_EQ(views.generation(), settled) << "reading changes nothing";
}

// Cached windows show the emulator only as of the last refresh: output moves
// their generation once refreshed, so askers between two refreshes share a reply.
TEST(SessionViewsTest, TheCachedGenerationMovesWithWhatCachedWindowsShow) {
  SessionViews views(TerminalEmulator(10, 4), SessionInfo{});
  struct Case {
    const char* name;
    std::function<void()> change;
    bool moves;
  };
  const std::vector<Case> cases = {
      {"output", [&] { views.feed("abc"); }, false},
      {"resize", [&] { views.resize_emulator(12, 5); }, false},
      {"refresh of the cached render", [&] { views.refresh(); }, true},
      {"rename", [&] { views.rename("other"); }, true},
      {"disconnect", [&] { views.mark_disconnected(); }, true},
  };
  for (const auto& c : cases) {
    const std::uint64_t before = views.cached_generation();
    const std::string shown = plain_text_of(*views.cached_tail(4));
    c.change();
    EXPECT_EQ(views.cached_generation() > before, c.moves) << c.name;
    if (!c.moves) {
      EXPECT_EQ(plain_text_of(*views.cached_tail(4)), shown) << c.name;
    }
  }
}

}  // namespace
}  // namespace brovanthe

namespace brovanthe {
namespace {

// A tail cut from the cached render must be the tail a render draws, once refreshed.
TEST(SessionViewsTest, CachedTailsEqualRenderedTailsAcrossRandomOutput) {
  for (unsigned seed = 1; seed <= 2; ++seed) {
    std::mt19937 random(seed);
    SessionViews views(TerminalEmulator(20, 6, 700), SessionInfo{});
    for (int step = 0; step < 60; ++step) {
      views.feed(random_output(random));
      if (random() % 10 == 0) views.resize_emulator(2 + random() % 40, 1 + random() % 12);
      views.refresh();
      const bool all_cached = views.cached_snapshot().line_offset == 0;
      for (const std::uint64_t lines : {0, 1, 6, 37, 500, 501}) {
        const auto tail = views.cached_tail(lines);
        const bool held = lines <= SessionViews::kCachedLines || all_cached;
        const std::string where = fmt::format("seed {}, step {}, {} lines", seed, step, lines);
        ASSERT_EQ(tail.has_value(), held) << where;
        if (tail) {
          ASSERT_TRUE(*tail == views.render(std::nullopt, lines)) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brovanthe

namespace brovanthe {
namespace {

// Whether the "line N" lines of a render's text follow one another.
bool numbered_lines_in_order(const std::string& text) {
  int previous = -1;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (text.compare(start, 5, "line ") == 0) {
      const int number = std::stoi(text.substr(start + 5, end - start - 5));
      if (previous >= 0 && number != previous + 1) return false;
      previous = number;
    }
    start = end + 1;
  }
  return true;
}

// Gateway threads ask for the cached render while refreshes replace it; the
// first to ask draws the new lines, the others wait for that or share what an
// earlier render drew. Every reply is one moment's render: its lines follow
// one another.
TEST(SessionViewsTest, ReadersOnManyThreadsEachGetOneWholeRender) {
  SessionViews views(TerminalEmulator(30, 8, 600), SessionInfo{});
  std::atomic<bool> done{false};
  std::atomic<int> faults{0};
  const auto check = [&](const TerminalSnapshot& snapshot) {
    if (!numbered_lines_in_order(plain_text_of(snapshot))) ++faults;
  };
  std::vector<std::thread> readers;
  for (const std::uint64_t lines : {5, 100, 500}) {
    readers.emplace_back([&, lines] {
      while (!done) {
        check(*views.cached_tail(lines));
        if (lines == 500) check(views.cached_snapshot());
        if (!numbered_lines_in_order(views.info().output)) ++faults;
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    views.feed(fmt::format("\x1b[3{}mline {}\x1b[0m \u4e2d\r\n", i % 8, i));
    views.refresh();
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(faults, 0);
  EXPECT_TRUE(views.cached_snapshot() == views.render(std::nullopt, SessionViews::kCachedLines));
  EXPECT_EQ(views.info().output, plain_text_of(views.cached_snapshot()));
}

}  // namespace
}  // namespace brovanthe
