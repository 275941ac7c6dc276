/*
 * Keeps the callbacks of the open connections under one mutex and runs them after releasing it, so
 * that a callback may call back into the tracker without a deadlock. Waiting connections stand in
 * line by a place number that only grows, so the first entry has waited longest. Places and ids
 * are separate: if connections 0 and 1 take places 0 and 1, and 0 is served and waits again at
 * place 2, then 1 is closed first.
 */
#include "remote_gateway/connection_tracker.h"

#include <utility>
#include <vector>

namespace brovanthe {

ConnectionTracker::ConnectionTracker(std::function<void()> on_drained) : on_drained_(std::move(on_drained)) {}

ConnectionTracker::Id ConnectionTracker::add(std::function<void()> stop,
                                             std::function<void()> close_if_waiting) {
  std::unique_lock lock(mutex_);
  const Id id = next_id_++;
  const std::uint64_t place = next_place_++;
  connections_.emplace(id, Connection{stop, std::move(close_if_waiting), place});
  waiting_.emplace(place, id);
  const bool stopping = stopping_.raised();
  lock.unlock();
  if (stopping) stop();
  return id;
}

void ConnectionTracker::replace_stop(Id id, std::function<void()> stop) {
  std::unique_lock lock(mutex_);
  const auto found = connections_.find(id);
  if (found == connections_.end()) return;
  found->second.stop = stop;
  // Read under the lock that stop_all() holds while it copies the stoppers: either it copies the
  // new one, or the flag is already seen raised here.
  const bool stopping = stopping_.raised();
  lock.unlock();
  if (stopping) stop();
}

void ConnectionTracker::waiting_for_request(Id id, bool waiting) {
  std::lock_guard lock(mutex_);
  const auto found = connections_.find(id);
  if (found == connections_.end()) return;
  auto& since = found->second.waiting_since;
  // Past this line the state really changes, so the place dereferenced below on leaving the line
  // is present.
  if (waiting == since.has_value()) return;
  if (waiting) {
    since = next_place_++;
    waiting_.emplace(*since, id);
  } else {
    waiting_.erase(*since);
    since.reset();
  }
}

bool ConnectionTracker::close_longest_waiting() {
  std::unique_lock lock(mutex_);
  if (waiting_.empty()) return false;
  const auto longest = waiting_.begin();
  Connection& connection = connections_.at(longest->second);
  // Out of the line before it is closed, so that a second call picks another connection; its entry
  // stays until remove().
  waiting_.erase(longest);
  connection.waiting_since.reset();
  // Copied, as the entry may be removed by another thread once the lock is released.
  const std::function<void()> close = connection.close_if_waiting;
  lock.unlock();
  close();
  return true;
}

void ConnectionTracker::remove(Id id) {
  std::unique_lock lock(mutex_);
  const auto found = connections_.find(id);
  if (found != connections_.end()) {
    if (found->second.waiting_since) waiting_.erase(*found->second.waiting_since);
    connections_.erase(found);
  }
  // Decided under the same lock as the erase, so that of two connections ending together only the
  // later one finds the map empty.
  const bool drained = stopping_.raised() && connections_.empty();
  lock.unlock();
  if (drained) on_drained_();
}

void ConnectionTracker::stop_all() {
  std::unique_lock lock(mutex_);
  stopping_.raise();
  std::vector<std::function<void()>> stoppers;
  for (const auto& [id, connection] : connections_) stoppers.push_back(connection.stop);
  // Taken before the stoppers run: if the last connection removes itself while stopping, remove()
  // reports the drain and this call does not.
  const bool drained = connections_.empty();
  lock.unlock();
  for (const auto& stop : stoppers) stop();
  if (drained) on_drained_();
}

}  // namespace brovanthe
