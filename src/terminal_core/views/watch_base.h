#pragma once

#include <memory>
#include <utility>

#include "protocol/terminal_views.h"
#include "terminal_core/views/view_cache_budget.h"

namespace brovanthe {

// The view a watch was sent last, the base of its changes. Held weakly: the caches' budget keeps
// it, and lets go of it as of any other view when over its limit. Marked there as a base while the
// watch holds it, so that the budget keeps it when it lets go of what the clients that left had
// asked for; the mark goes with the watch. Not thread-safe, as the watch it belongs to.
class WatchBase {
 public:
  explicit WatchBase(std::shared_ptr<ViewCacheBudget> budget) : budget_(std::move(budget)) {}
  ~WatchBase() { reset(); }
  WatchBase(const WatchBase&) = delete;
  WatchBase& operator=(const WatchBase&) = delete;

  // Null once the budget has let go of it.
  std::shared_ptr<const TerminalSnapshot> view() const { return view_.lock(); }
  void hold(const std::shared_ptr<const TerminalSnapshot>& view);
  void reset();

 private:
  // None where nothing counts the views (a schedule on its own).
  std::shared_ptr<ViewCacheBudget> budget_;
  std::weak_ptr<const TerminalSnapshot> view_;
};

}  // namespace brovanthe
