#include "terminal_core/views/view_cache_budget.h"

#include <utility>
#include <vector>

namespace brovanthe {

void ViewCacheBudget::keep(std::shared_ptr<const void> held, std::size_t bytes) {
  if (!held) return;
  // Freed once the lock is released: a kept view may be large.
  std::vector<std::shared_ptr<const void>> let_go;
  std::lock_guard lock(lock_);
  if (const auto found = places_.find(held.get()); found != places_.end()) {
    bytes_ -= found->second->bytes;
    let_go.push_back(std::move(found->second->held));
    kept_.erase(found->second);
    places_.erase(found);
  }
  if (bytes > limit_) return;
  const void* const key = held.get();
  kept_.push_back({std::move(held), bytes});
  places_.emplace(key, std::prev(kept_.end()));
  bytes_ += bytes;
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
  kept_.splice(kept_.end(), kept_, found->second);
  return true;
}

std::size_t ViewCacheBudget::kept_bytes() const {
  std::lock_guard lock(lock_);
  return bytes_;
}

}  // namespace brovanthe
