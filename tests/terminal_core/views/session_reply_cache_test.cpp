/*
 * Checks how replies are kept and shared by generation, window and form. Each render puts its
 * number in the snapshot's title, so a reply of "title:render 2" tells which render was served,
 * and an unchanged count tells that none ran. The tests follow one render through several forms,
 * then generations arriving out of order, then the bounds on windows and bytes, and last several
 * threads asking at once.
 */
#include "terminal_core/views/session_reply_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace brovanthe {
namespace {

std::string title_form(const TerminalSnapshot& snapshot) { return "title:" + snapshot.title; }
std::string text_form(const TerminalSnapshot& snapshot) { return "text:" + snapshot.plain_text; }

// Renders a snapshot whose title and text name the render, and counts the renders.
struct CountedRender {
  std::atomic<int> count = 0;
  // Sets the size of a reply in `text_form`: 4 gives "text:xxxx". Replies in `title_form` stay
  // short whatever this is.
  std::size_t text_bytes = 4;

  // Making the callable renders nothing; the count moves only when it is called. It holds a
  // pointer to this object, which must outlive it, and callables from one object share one count.
  std::function<TerminalSnapshot()> operator()() {
    return [this] {
      // The incremented value is taken in one atomic step, so renders running at once would still
      // get different numbers.
      const int number = ++count;
      TerminalSnapshot snapshot;
      snapshot.title = "render " + std::to_string(number);
      snapshot.plain_text = std::string(text_bytes, 'x');
      return snapshot;
    };
  }
};

// Has no start, which must keep it apart from `ReplyWindow{3, 24}` although the second values
// match.
const ReplyWindow kTail{std::nullopt, 24};

TEST(SessionReplyCacheTest, OneRenderPerGenerationAndWindowOneWritePerForm) {
  SessionReplyCache cache;
  CountedRender render;
  const auto first = cache.reply(1, kTail, &title_form, render());
  EXPECT_EQ(*first, "title:render 1");
  EXPECT_EQ(cache.reply(1, kTail, &title_form, render()), first) << "the same bytes, not a copy";
  EXPECT_EQ(*cache.reply(1, kTail, &text_form, render()), "text:xxxx");
  EXPECT_EQ(render.count, 1) << "a second form reuses the render";
  EXPECT_EQ(cache.counts().renders, 1u);
  // One write for the title and one for the text; the repeated title request adds none.
  EXPECT_EQ(cache.counts().writes, 2u);

  EXPECT_EQ(*cache.reply(1, ReplyWindow{3, 24}, &title_form, render()), "title:render 2") << "another window";
  EXPECT_EQ(*cache.reply(1, ReplyWindow{}, &title_form, render()), "title:render 3") << "the cached tail";
  EXPECT_EQ(*cache.reply(2, kTail, &title_form, render()), "title:render 4") << "a new generation";
  EXPECT_EQ(*cache.reply(2, kTail, &title_form, render()), "title:render 4");
}

TEST(SessionReplyCacheTest, AnOlderGenerationIsServedButNeverKept) {
  SessionReplyCache cache;
  CountedRender render;
  // Render 1 is kept for generation 5. Each request for 4 then renders anew, as 2 and 3, and the
  // last request for 5 still finds render 1.
  cache.reply(5, kTail, &title_form, render());
  EXPECT_EQ(*cache.reply(4, kTail, &title_form, render()), "title:render 2");
  EXPECT_EQ(*cache.reply(4, kTail, &title_form, render()), "title:render 3");
  EXPECT_EQ(*cache.reply(5, kTail, &title_form, render()), "title:render 1");
}

// A tail cut from the cached render counts fewer changes than a window drawn
// from the emulator: a newer generation of one window keeps the others.
TEST(SessionReplyCacheTest, EachWindowKeepsItsOwnNewestGeneration) {
  SessionReplyCache cache;
  CountedRender render;
  const ReplyWindow drawn{3, 24};
  cache.reply(9, drawn, &title_form, render());
  // Generation 2 is below 9 but belongs to another window, so it is kept, and the repeated
  // requests leave the count at 2.
  cache.reply(2, kTail, &title_form, render());
  EXPECT_EQ(*cache.reply(9, drawn, &title_form, render()), "title:render 1");
  EXPECT_EQ(*cache.reply(2, kTail, &title_form, render()), "title:render 2");
  EXPECT_EQ(render.count, 2);
  EXPECT_EQ(*cache.reply(8, drawn, &title_form, render()), "title:render 3") << "older than that window's";
  // Newer than the 2 kept for this window, so it is rendered; the other window still answers 9
  // with render 1.
  EXPECT_EQ(*cache.reply(3, kTail, &title_form, render()), "title:render 4");
  EXPECT_EQ(*cache.reply(9, drawn, &title_form, render()), "title:render 1");
}

TEST(SessionReplyCacheTest, KeepsTheMostRecentlyAskedWindowsWithinItsBounds) {
  constexpr std::size_t kBudgetBytes = 64 * 1024;
  SessionReplyCache cache(std::make_shared<ViewCacheBudget>(kBudgetBytes));
  CountedRender render;
  // Fills the cache to its window limit, leaving window 0 as the one asked longest ago.
  for (std::uint64_t start = 0; start < SessionReplyCache::kMaxWindows; ++start) {
    cache.reply(1, ReplyWindow{start, 1}, &title_form, render());
  }
  cache.reply(1, ReplyWindow{0, 1}, &title_form, render());  // now the most recent
  cache.reply(1, kTail, &title_form, render());              // pushes out window 1
  const int before = render.count;
  cache.reply(1, ReplyWindow{0, 1}, &title_form, render());
  EXPECT_EQ(render.count, before);
  // Asking for window 0 again left window 1 the oldest when the tail came in, so this one has to
  // be rendered again.
  cache.reply(1, ReplyWindow{1, 1}, &title_form, render());
  EXPECT_EQ(render.count, before + 1);

  CountedRender huge;
  // The "text:" prefix takes the reply over the budget: 65536 + 5 = 65541 bytes.
  huge.text_bytes = kBudgetBytes;
  cache.reply(1, ReplyWindow{100, 1}, &text_form, huge());
  cache.reply(1, ReplyWindow{100, 1}, &text_form, huge());
  EXPECT_EQ(huge.count, 2) << "a reply over the bound is made for its asker alone";
  cache.reply(1, ReplyWindow{0, 1}, &title_form, render());
  EXPECT_EQ(render.count, before + 1) << "and pushes out nothing";
}

TEST(SessionReplyCacheTest, AskersAtOnceWaitForTheOneRender) {
  SessionReplyCache cache;
  CountedRender render;
  std::vector<std::thread> askers;
  std::vector<ReplyBytes> replies(8);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    // Each thread passes its own callable, but all of them add to the one count, so a second
    // render by any thread would show.
    askers.emplace_back([&, i] { replies[i] = cache.reply(1, kTail, &title_form, render()); });
  }
  for (auto& asker : askers) asker.join();
  EXPECT_EQ(render.count, 1);
  for (const auto& reply : replies) EXPECT_EQ(reply, replies[0]);
}

}  // namespace
}  // namespace brovanthe
