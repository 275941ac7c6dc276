#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/terminal_views.h"
#include "terminal_core/views/view_cache_budget.h"

namespace brovanthe {

// One way of writing what a client that holds `base` needs to make `now`;
// none when `now` shows what `base` shows. Known by its writer, as a ReplyWriter is.
using ChangesWriter = std::optional<std::string> (*)(const TerminalSnapshot& base,
                                                     const TerminalSnapshot& now);

// The changes between a session's views, written once for every client
// that holds the same base: under a flood each watcher would otherwise diff,
// write and compress the same change for itself. Renders are known by their
// shared pointers (the reply cache hands every asker the same one), so a
// base is the same base only when it is the same view. Keeps the newest
// kMaxForms writes, whose bytes the budget shared by every session's caches
// holds (a write it let go of is written again); safe on any thread, and
// askers of one change wait for the one write rather than each make their own.
class SessionChangesCache {
 public:
  static constexpr std::size_t kMaxForms = 64;

  explicit SessionChangesCache(std::shared_ptr<ViewCacheBudget> budget = std::make_shared<ViewCacheBudget>())
      : budget_(std::move(budget)) {}

  // The changes from `base` to `now` as `form` writes them; null when `now`
  // shows what `base` shows.
  std::shared_ptr<const std::string> changes(const std::shared_ptr<const TerminalSnapshot>& base,
                                             const std::shared_ptr<const TerminalSnapshot>& now,
                                             ChangesWriter form);

 private:
  struct Written;

  std::shared_ptr<Written> written_for(const std::shared_ptr<const TerminalSnapshot>& base,
                                       const std::shared_ptr<const TerminalSnapshot>& now,
                                       ChangesWriter form);

  // Never held while writing; a write's own lock is taken outside it.
  std::mutex lock_;
  // Oldest use first.
  std::vector<std::shared_ptr<Written>> written_;
  std::shared_ptr<ViewCacheBudget> budget_;
};

}  // namespace brovanthe
