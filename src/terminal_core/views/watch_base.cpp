#include "terminal_core/views/watch_base.h"

namespace brovanthe {

void WatchBase::hold(const std::shared_ptr<const TerminalSnapshot>& view) {
  if (view == view_.lock()) return;
  reset();
  view_ = view;
  if (budget_ && view) budget_->hold_as_base(view.get());
}

void WatchBase::reset() {
  // Only while it lives: a view gone since may share its address with a newer one.
  if (const auto held = view_.lock(); held && budget_) budget_->release_base(held.get());
  view_.reset();
}

}  // namespace brovanthe
