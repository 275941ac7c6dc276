#pragma once

// Internal to the gateway: includes Asio, so only the server's sources use it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brovanthe {

// The renders of watched windows that run at once, for every connection of one gateway: at most
// `renders` of them and at most `lines` lines among them (a window of more lines renders alone),
// so that clients that each watch lines of their own take neither the blocking workers nor memory
// without bound, and a snapshot asked meanwhile finds a worker. Turns go in the order asked. A
// waiter holds nothing but its place in line; one whose connection ends leaves the line, and its
// render never runs. Safe on any thread.
class RenderTurns {
 public:
  static constexpr std::size_t kRenders = 2;
  static constexpr std::uint64_t kLines = 8000;

  explicit RenderTurns(std::size_t renders = kRenders, std::uint64_t lines = kLines)
      : renders_(renders), lines_(lines) {}

  // One waiter's place in line, on its executor; a waiter waits for one turn at a time.
  class Place {
   public:
    explicit Place(boost::asio::any_io_executor executor)
        : ready_(executor, boost::asio::steady_timer::time_point::max()) {}
    // On the place's executor: ends the wait under way and every later one without a turn.
    void leave();

   private:
    friend class RenderTurns;
    boost::asio::steady_timer ready_;
    bool left_ = false;
    // Under the turns' lock.
    bool granted_ = false;
    std::uint64_t lines_ = 0;
  };

  // A render's turn, given back as it ends.
  class Turn {
   public:
    Turn(Turn&& other) noexcept : turns_(std::exchange(other.turns_, nullptr)), lines_(other.lines_) {}
    Turn& operator=(Turn&&) = delete;
    ~Turn();

   private:
    friend class RenderTurns;
    Turn(RenderTurns& turns, std::uint64_t lines) : turns_(&turns), lines_(lines) {}
    RenderTurns* turns_;
    std::uint64_t lines_;
  };

  // Waits, on the place's executor, for a turn to render `lines` lines; none once the place left.
  boost::asio::awaitable<std::optional<Turn>> take(std::shared_ptr<Place> place, std::uint64_t lines);

  struct Running {
    std::size_t renders = 0;
    std::uint64_t lines = 0;
    std::size_t waiting = 0;
  };
  Running running() const;

 private:
  // Under the lock.
  bool fits(std::uint64_t lines) const;
  void give_back(std::uint64_t lines);

  const std::size_t renders_;
  const std::uint64_t lines_;
  mutable std::mutex lock_;
  Running running_;
  // Weak: a place goes with its connection's io_context, which may end before these turns do.
  std::deque<std::weak_ptr<Place>> line_;
};

}  // namespace brovanthe
