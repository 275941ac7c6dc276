#include "remote_gateway/connection_tracker.h"

#include <utility>
#include <vector>

namespace brovanthe {

ConnectionTracker::ConnectionTracker(std::function<void()> on_drained) : on_drained_(std::move(on_drained)) {}

ConnectionTracker::Id ConnectionTracker::add(std::function<void()> stop) {
  std::unique_lock lock(mutex_);
  const Id id = next_id_++;
  stoppers_.emplace(id, stop);
  const bool stopping = stopping_;
  lock.unlock();
  if (stopping) stop();
  return id;
}

void ConnectionTracker::replace_stop(Id id, std::function<void()> stop) {
  std::unique_lock lock(mutex_);
  const auto found = stoppers_.find(id);
  if (found == stoppers_.end()) return;
  found->second = stop;
  const bool stopping = stopping_;
  lock.unlock();
  if (stopping) stop();
}

void ConnectionTracker::remove(Id id) {
  std::unique_lock lock(mutex_);
  stoppers_.erase(id);
  const bool drained = stopping_ && stoppers_.empty();
  lock.unlock();
  if (drained) on_drained_();
}

void ConnectionTracker::stop_all() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  std::vector<std::function<void()>> stoppers;
  for (const auto& [id, stop] : stoppers_) stoppers.push_back(stop);
  const bool drained = stoppers_.empty();
  lock.unlock();
  for (const auto& stop : stoppers) stop();
  if (drained) on_drained_();
}

}  // namespace brovanthe
