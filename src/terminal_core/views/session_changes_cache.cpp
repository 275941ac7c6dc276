#include "terminal_core/views/session_changes_cache.h"

#include <algorithm>
#include <utility>

namespace brovanthe {
namespace {

// Whether two pointers share one view, even one gone since: a weak
// pointer keeps its view's ownership apart from any later view's.
bool same_view(const std::weak_ptr<const TerminalSnapshot>& kept,
               const std::shared_ptr<const TerminalSnapshot>& asked) {
  return !kept.owner_before(asked) && !asked.owner_before(kept);
}

}  // namespace

struct SessionChangesCache::Written {
  Written(const std::shared_ptr<const TerminalSnapshot>& from,
          const std::shared_ptr<const TerminalSnapshot>& to, ChangesWriter writer)
      : base(from), now(to), form(writer) {}

  // Weak: a kept write never keeps a view alive.
  const std::weak_ptr<const TerminalSnapshot> base;
  const std::weak_ptr<const TerminalSnapshot> now;
  const ChangesWriter form;
  // Held while writing, so that askers of one change share the write.
  std::mutex lock;
  // Written, and `now` shows what `base` shows.
  bool unchanged = false;
  // Held by the budget: written again once it let go of it.
  std::weak_ptr<const std::string> text;
};

std::shared_ptr<const std::string> SessionChangesCache::changes(
    const std::shared_ptr<const TerminalSnapshot>& base, const std::shared_ptr<const TerminalSnapshot>& now,
    ChangesWriter form) {
  const auto written = written_for(base, now, form);
  std::lock_guard written_lock(written->lock);
  if (written->unchanged) return nullptr;
  if (auto kept = written->text.lock()) {
    budget_->used(kept.get());
    return kept;
  }
  auto text = form(*base, *now);
  written->unchanged = !text;
  if (!text) return nullptr;
  auto shared = std::make_shared<const std::string>(std::move(*text));
  written->text = shared;
  budget_->keep(shared, shared->size());
  return shared;
}

std::shared_ptr<SessionChangesCache::Written> SessionChangesCache::written_for(
    const std::shared_ptr<const TerminalSnapshot>& base, const std::shared_ptr<const TerminalSnapshot>& now,
    ChangesWriter form) {
  std::lock_guard lock(lock_);
  const auto found = std::find_if(written_.begin(), written_.end(), [&](const auto& written) {
    return written->form == form && same_view(written->base, base) && same_view(written->now, now);
  });
  if (found != written_.end()) {
    std::rotate(found, found + 1, written_.end());
    return written_.back();
  }
  if (written_.size() == kMaxForms) written_.erase(written_.begin());
  return written_.emplace_back(std::make_shared<Written>(base, now, form));
}

}  // namespace brovanthe
