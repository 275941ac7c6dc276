/*
 * Keeps shared views alive in a list ordered by use, with a map from address to list entry and a
 * running byte total, all changed together under one lock. Keeping or using a view moves it to the
 * back; eviction starts at the front. Base marks spare a view from let_go_of_unheld, not from
 * eviction.
 */
#include "terminal_core/views/view_cache_budget.h"

#include <utility>
#include <vector>

namespace brovanthe {

void ViewCacheBudget::keep(std::shared_ptr<const void> held, std::size_t bytes) {
  if (!held) return;
  // Freed once the lock is released: a kept view may be large.
  std::vector<std::shared_ptr<const void>> let_go;
  std::lock_guard lock(lock_);
  // Carried over when a view is kept again, or its watches would lose their marks.
  std::size_t bases = 0;
  if (const auto found = places_.find(held.get()); found != places_.end()) {
    bases = found->second->bases;
    bytes_ -= found->second->bytes;
    let_go.push_back(std::move(found->second->held));
    kept_.erase(found->second);
    places_.erase(found);
  }
  if (bytes > limit_) return;
  const void* const key = held.get();
  kept_.push_back({std::move(held), bytes, bases});
  places_.emplace(key, std::prev(kept_.end()));
  bytes_ += bytes;
  // The new view is last and fits alone, so it survives: with a limit of 48, 30 and 10 plus a new
  // 20 make 60, and dropping the 30 ends the loop.
  while (bytes_ > limit_) {
    Kept& oldest = kept_.front();
    bytes_ -= oldest.bytes;
    places_.erase(oldest.held.get());
    let_go.push_back(std::move(oldest.held));
    kept_.pop_front();
  }
}

bool ViewCacheBudget::used(const void* held) {
  std::lock_guard lock(lock_);
  const auto found = places_.find(held);
  if (found == places_.end()) return false;
  // Splicing keeps iterators valid, so places_ needs no change.
  kept_.splice(kept_.end(), kept_, found->second);
  return true;
}

void ViewCacheBudget::hold_as_base(const void* held) {
  std::lock_guard lock(lock_);
  if (const auto found = places_.find(held); found != places_.end()) ++found->second->bases;
}

void ViewCacheBudget::release_base(const void* held) {
  std::lock_guard lock(lock_);
  if (const auto found = places_.find(held); found != places_.end() && found->second->bases > 0) {
    --found->second->bases;
  }
}

std::size_t ViewCacheBudget::let_go_of_unheld() {
  // Declared before the lock, so the views are freed after it is released.
  std::vector<std::shared_ptr<const void>> let_go;
  std::size_t freed = 0;
  std::lock_guard lock(lock_);
  for (auto kept = kept_.begin(); kept != kept_.end();) {
    if (kept->bases > 0) {
      ++kept;
      continue;
    }
    freed += kept->bytes;
    places_.erase(kept->held.get());
    let_go.push_back(std::move(kept->held));
    kept = kept_.erase(kept);
  }
  bytes_ -= freed;
  return freed;
}

std::size_t ViewCacheBudget::kept_bytes() const {
  std::lock_guard lock(lock_);
  return bytes_;
}

}  // namespace brovanthe
