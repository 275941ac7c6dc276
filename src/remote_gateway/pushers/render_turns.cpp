/*
 * Limits how many renders run at once and how many lines they cover together, queueing the rest in
 * order. A caller that cannot start waits on its place; when a Turn ends, give_back charges the
 * freed room to the next in line and wakes them. The counters, the queue and each place's grant
 * change under one lock.
 */
#include "remote_gateway/pushers/render_turns.h"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <utility>
#include <vector>

namespace brovanthe {
namespace {

namespace asio = boost::asio;
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);

}  // namespace

void RenderTurns::Place::leave() {
  left_ = true;
  ready_.cancel();
}

RenderTurns::Turn::~Turn() {
  if (turns_) turns_->give_back(lines_);
}

bool RenderTurns::fits(std::uint64_t lines) const {
  // With nothing running the line limit is waived, or a render above it would wait forever. With a
  // limit of 100 and 60 in use, 40 more lines fit but 41 do not.
  return running_.renders < renders_ && (running_.renders == 0 || running_.lines + lines <= lines_);
}

asio::awaitable<std::optional<RenderTurns::Turn>> RenderTurns::take(std::shared_ptr<Place> place,
                                                                    std::uint64_t lines) {
  if (place->left_) co_return std::nullopt;
  {
    std::lock_guard lock(lock_);
    // A render that would fit still queues behind earlier ones, so small renders cannot keep
    // overtaking a large one.
    if (line_.empty() && fits(lines)) {
      ++running_.renders;
      running_.lines += lines;
      co_return Turn(*this, lines);
    }
    place->granted_ = false;
    place->lines_ = lines;
    line_.push_back(place);
    ++running_.waiting;
  }
  while (true) {
    // Woken by the turn given (posted to this executor, so never before the wait starts) or by leave().
    co_await place->ready_.async_wait(kAwait);
    std::unique_lock lock(lock_);
    if (place->granted_) {
      // Unlocked first, because a turn dropped below calls give_back, which takes this lock.
      lock.unlock();
      Turn turn(*this, lines);
      // Left as the turn came: it goes to the next in line as `turn` ends.
      if (place->left_) co_return std::nullopt;
      co_return std::move(turn);
    }
    if (place->left_) {
      std::erase_if(line_, [&](const auto& waiting) { return waiting.lock() == place; });
      --running_.waiting;
      co_return std::nullopt;
    }
  }
}

void RenderTurns::give_back(std::uint64_t lines) {
  std::vector<std::shared_ptr<Place>> granted;
  {
    std::lock_guard lock(lock_);
    --running_.renders;
    running_.lines -= lines;
    while (!line_.empty()) {
      auto next = line_.front().lock();
      if (next && !fits(next->lines_)) break;
      line_.pop_front();
      --running_.waiting;
      // A place gone with its io_context, its wait never to end.
      if (!next) continue;
      next->granted_ = true;
      // Charged before the waiter wakes, so no other caller can claim the same room meanwhile.
      ++running_.renders;
      running_.lines += next->lines_;
      granted.push_back(std::move(next));
    }
  }
  // The cancel runs on the waiter's own executor, as Asio's I/O objects must not be used from two
  // threads at once.
  for (const auto& place : granted) {
    asio::post(place->ready_.get_executor(), [place = std::weak_ptr<Place>(place)] {
      if (const auto waiting = place.lock()) waiting->ready_.cancel();
    });
  }
}

RenderTurns::Running RenderTurns::running() const {
  std::lock_guard lock(lock_);
  return running_;
}

}  // namespace brovanthe
