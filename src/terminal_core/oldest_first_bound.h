#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace brovanthe {

// Notes that `entry`, one of `kept` (oldest use first), now holds `bytes`, then keeps the whole
// within `limit`: an entry over it by itself leaves alone, else the oldest others go until the rest
// fit. Entries name their size `bytes`.
template <typename Entry>
void bound_oldest_first(std::vector<std::shared_ptr<Entry>>& kept, const std::shared_ptr<Entry>& entry,
                        std::size_t bytes, std::size_t limit) {
  entry->bytes = bytes;
  if (bytes > limit) {
    std::erase(kept, entry);
    return;
  }
  std::size_t total = 0;
  for (const auto& each : kept) total += each->bytes;
  auto oldest = kept.begin();
  while (total > limit && oldest != kept.end()) {
    if (*oldest == entry) {
      ++oldest;
      continue;
    }
    total -= (*oldest)->bytes;
    oldest = kept.erase(oldest);
  }
}

}  // namespace brovanthe
