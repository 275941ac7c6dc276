// The watched windows' renders that run at once: bounded in number and lines, in the order asked,
// and never for a waiter that left.
#include "remote_gateway/pushers/render_turns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brovanthe {
namespace {

namespace asio = boost::asio;

// A waiter that renders once in its turn, noting that it did.
struct Waiter {
  // The coroutine keeps this, so a Waiter must stay where it is until done is set. Nothing of it
  // runs before the test polls io.
  Waiter(asio::io_context& io, RenderTurns& turns, std::uint64_t lines)
      : place(std::make_shared<RenderTurns::Place>(io.get_executor())) {
    asio::co_spawn(
        io,
        [this, &turns, lines]() -> asio::awaitable<void> {
          auto turn = co_await turns.take(place, lines);
          // A waiter that left gets an empty result, so it can be done without having rendered.
          if (turn) {
            rendered = true;
            // Moved out of the coroutine, so that the turn stays taken until the test resets held.
            // A local turn would be given back as soon as the coroutine ended.
            held.emplace(std::move(*turn));
          }
          done = true;
        },
        asio::detached);
  }
  std::shared_ptr<RenderTurns::Place> place;
  std::optional<RenderTurns::Turn> held;
  bool rendered = false;
  bool done = false;
};

// Runs what is ready and returns without waiting. An io_context that ran out of work counts as
// stopped, and without restart a later poll would run nothing.
void run_ready(asio::io_context& io) {
  io.restart();
  io.poll();
}

TEST(RenderTurnsTest, AWaiterThatLeavesNeverRenders) {
  struct Case {
    std::string name;
    // Left before the turn came to it, or after it was given and before the waiter woke.
    bool left_after_given;
  };
  for (const Case& each : {Case{"left while waiting", false}, Case{"left as its turn came", true}}) {
    SCOPED_TRACE(each.name);
    asio::io_context io;
    // One render at a time. Three waiters of 100 lines stay far below 1000, so only the number
    // holds them back.
    RenderTurns turns(1, 1000);
    Waiter first(io, turns, 100);
    run_ready(io);
    ASSERT_TRUE(first.rendered);
    Waiter gone(io, turns, 100);
    Waiter next(io, turns, 100);
    run_ready(io);
    EXPECT_EQ(turns.running().waiting, 2u);
    EXPECT_FALSE(gone.done);

    if (each.left_after_given) {
      first.held.reset();  // the turn goes to `gone`, which has not woken yet
      // io must not run between the reset and this call, or the waiter would wake and render
      // before it left.
      gone.place->leave();
    } else {
      gone.place->leave();
      run_ready(io);
      EXPECT_TRUE(gone.done) << "its wait ended at once";
      EXPECT_EQ(turns.running().waiting, 1u) << "and it left the line";
      first.held.reset();
    }
    run_ready(io);
    EXPECT_TRUE(gone.done);
    EXPECT_FALSE(gone.rendered);
    EXPECT_TRUE(next.rendered) << "the turn passed on to the next in line";
    // Only the last waiter holds a turn now: the one that left does not count as a render.
    EXPECT_EQ(turns.running().renders, 1u);
    next.held.reset();
    EXPECT_EQ(turns.running().renders, 0u);
  }
}

TEST(RenderTurnsTest, RendersAtOnceStayWithinTheirNumberAndLines) {
  struct Case {
    std::string name;
    std::size_t renders;
    std::uint64_t lines;
    std::vector<std::uint64_t> asked;
    std::size_t most_at_once;
  };
  // Two renders of 4000 lines fill 8000 exactly, so a third waits although four are allowed. In
  // the last row 9000 is more than the limit and may run only by itself, so at most the three
  // windows of 100 lines could ever overlap.
  const std::vector<Case> cases{
      {"bound by number", 2, 100000, std::vector<std::uint64_t>(40, 4000), 2},
      {"bound by lines", 4, 8000, std::vector<std::uint64_t>(40, 4000), 2},
      {"a window over the lines renders alone", 4, 8000, {9000, 100, 9000, 100, 100}, 3},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    RenderTurns turns(each.renders, each.lines);
    asio::thread_pool threads(4);
    std::mutex lock;
    std::size_t at_once = 0;
    std::uint64_t lines_at_once = 0;
    std::size_t most = 0;
    std::size_t finished = 0;
    bool over_lines = false;
    std::vector<std::shared_ptr<RenderTurns::Place>> places;
    for (const std::uint64_t lines : each.asked) {
      // Each waiter gets a strand, so its own steps do not overlap while different waiters run on
      // the four threads at once.
      const auto strand = asio::make_strand(threads);
      auto place = places.emplace_back(std::make_shared<RenderTurns::Place>(strand));
      asio::co_spawn(
          strand,
          [&, place, lines, strand]() -> asio::awaitable<void> {
            // Declared before the last lock guard, so it is destroyed after it: the counts go down
            // before the turn is given back. The other way round, the next waiter could be counted
            // together with this one.
            const auto turn = co_await turns.take(place, lines);
            {
              // The inner block releases the lock before the co_await below. The coroutine may go
              // on in another thread, and a mutex has to be unlocked by the thread that locked it.
              std::lock_guard guard(lock);
              ++at_once;
              lines_at_once += lines;
              most = std::max(most, at_once);
              // A single render may exceed the limit: 9000 lines alone are allowed, 9000 beside
              // 100 are not.
              if (at_once > 1 && lines_at_once > each.lines) over_lines = true;
            }
            // A render takes a while: let the others ask meanwhile.
            for (int pause = 0; pause < 20; ++pause) co_await asio::post(strand, asio::use_awaitable);
            std::lock_guard guard(lock);
            --at_once;
            lines_at_once -= lines;
            ++finished;
          },
          asio::detached);
    }
    // Returns once the pool has no work left, so the counts can be read below without the lock.
    threads.join();
    EXPECT_EQ(finished, each.asked.size()) << "every waiter had its turn";
    // Only an upper bound, as the threads' timing may let fewer renders overlap.
    EXPECT_LE(most, each.most_at_once);
    EXPECT_FALSE(over_lines);
    EXPECT_EQ(turns.running().renders, 0u);
  }
}

}  // namespace
}  // namespace brovanthe
