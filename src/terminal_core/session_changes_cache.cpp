#include "terminal_core/session_changes_cache.h"

#include <algorithm>
#include <utility>

#include "terminal_core/oldest_first_bound.h"

namespace brovanthe {
namespace {

// Whether two pointers share one render, even one gone since: a weak
// pointer keeps its render's ownership apart from any later render's.
bool same_render(const std::weak_ptr<const TerminalSnapshot>& kept,
                 const std::shared_ptr<const TerminalSnapshot>& asked) {
  return !kept.owner_before(asked) && !asked.owner_before(kept);
}

}  // namespace

struct SessionChangesCache::Written {
  Written(const std::shared_ptr<const TerminalSnapshot>& from,
          const std::shared_ptr<const TerminalSnapshot>& to, ChangesWriter writer)
      : base(from), now(to), form(writer) {}

  // Weak: a kept write never keeps a render alive.
  const std::weak_ptr<const TerminalSnapshot> base;
  const std::weak_ptr<const TerminalSnapshot> now;
  const ChangesWriter form;
  // Held while writing, so that askers of one change share the write.
  std::mutex lock;
  bool done = false;
  std::shared_ptr<const std::string> text;
  // Under the cache's lock.
  std::size_t bytes = 0;
};

std::shared_ptr<const std::string> SessionChangesCache::changes(
    const std::shared_ptr<const TerminalSnapshot>& base, const std::shared_ptr<const TerminalSnapshot>& now,
    ChangesWriter form) {
  const auto written = written_for(base, now, form);
  std::lock_guard written_lock(written->lock);
  if (written->done) return written->text;
  if (auto text = form(*base, *now)) written->text = std::make_shared<const std::string>(std::move(*text));
  written->done = true;
  account(written, written->text ? written->text->size() : 0);
  return written->text;
}

std::shared_ptr<SessionChangesCache::Written> SessionChangesCache::written_for(
    const std::shared_ptr<const TerminalSnapshot>& base, const std::shared_ptr<const TerminalSnapshot>& now,
    ChangesWriter form) {
  std::lock_guard lock(lock_);
  const auto found = std::find_if(written_.begin(), written_.end(), [&](const auto& written) {
    return written->form == form && same_render(written->base, base) && same_render(written->now, now);
  });
  if (found != written_.end()) {
    std::rotate(found, found + 1, written_.end());
    return written_.back();
  }
  if (written_.size() == kMaxForms) written_.erase(written_.begin());
  return written_.emplace_back(std::make_shared<Written>(base, now, form));
}

void SessionChangesCache::account(const std::shared_ptr<Written>& written, std::size_t bytes) {
  std::lock_guard lock(lock_);
  bound_oldest_first(written_, written, bytes, kMaxBytes);
}

}  // namespace brovanthe
