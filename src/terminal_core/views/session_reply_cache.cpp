/*
 * Shares one rendered view, and the bytes written from it, among all who ask for the same window
 * and generation. A request finds its entry under lock_, then renders and writes under the entry's
 * own lock, so different windows do not wait for each other's renders. Entries hold weak pointers
 * and the budget is handed the strong ones, so what it has let go is made again on the next
 * request.
 */
#include "terminal_core/views/session_reply_cache.h"

#include <algorithm>
#include <utility>

namespace brovanthe {

// Generation and window are fixed: a newer generation gets a new entry, and a thread still using
// the old one keeps it alive through its shared pointer.
struct SessionReplyCache::Entry {
  Entry(std::uint64_t made_for, const ReplyWindow& asked) : generation(made_for), window(asked) {}

  const std::uint64_t generation;
  const ReplyWindow window;
  // Held while rendering and writing, so that askers of one window share them.
  std::mutex lock;
  // Held by the budget: gone once it let go of them.
  std::weak_ptr<const TerminalSnapshot> view;
  std::vector<std::pair<ReplyWriter, std::weak_ptr<const std::string>>> forms;
};

// The parameter has been moved from by the time changes_ is built, so changes_ copies budget_,
// which is declared before it.
SessionReplyCache::SessionReplyCache(std::shared_ptr<ViewCacheBudget> budget)
    : budget_(std::move(budget)), changes_(budget_) {}

ReplyBytes SessionReplyCache::reply(std::uint64_t generation, const ReplyWindow& window, ReplyWriter form,
                                    const std::function<TerminalSnapshot()>& render) {
  return rendered_reply(generation, window, form, render).bytes;
}

RenderedReply SessionReplyCache::rendered_reply(std::uint64_t generation, const ReplyWindow& window,
                                                ReplyWriter form,
                                                const std::function<TerminalSnapshot()>& render) {
  const auto entry = entry_for(generation, window);
  std::lock_guard entry_lock(entry->lock);
  // This comes before the search in forms because rendering anew clears that list. The strong
  // pointer also keeps the view alive while the form is written, whatever the budget lets go.
  const auto made = ensure_view(*entry, render);
  auto found = std::find_if(entry->forms.begin(), entry->forms.end(),
                            [&](const auto& written) { return written.first == form; });
  if (found != entry->forms.end()) {
    if (auto bytes = found->second.lock()) {
      budget_->used(bytes.get());
      return {std::move(bytes), made};
    }
  } else {
    found = entry->forms.emplace(entry->forms.end(), form, std::weak_ptr<const std::string>());
  }
  // A slot whose bytes are gone is filled again rather than added twice. The local pointer keeps
  // the new bytes for this asker even if the budget does not hold them.
  auto bytes = std::make_shared<const std::string>(form(*made));
  found->second = bytes;
  budget_->keep(bytes, bytes->size());
  count(false, true);
  return {std::move(bytes), made};
}

std::shared_ptr<const TerminalSnapshot> SessionReplyCache::snapshot(
    std::uint64_t generation, const ReplyWindow& window, const std::function<TerminalSnapshot()>& render) {
  const auto entry = entry_for(generation, window);
  std::lock_guard entry_lock(entry->lock);
  return ensure_view(*entry, render);
}

std::shared_ptr<const TerminalSnapshot> SessionReplyCache::ensure_view(
    Entry& entry, const std::function<TerminalSnapshot()>& render) {
  if (auto kept = entry.view.lock()) {
    budget_->used(kept.get());
    return kept;
  }
  // If render throws, the entry is unchanged and the next asker tries again.
  auto made = std::make_shared<const TerminalSnapshot>(render());
  entry.view = made;
  // Bytes written from a view let go of were written from that view: write them anew.
  entry.forms.clear();
  budget_->keep(made, snapshot_bytes(*made));
  count(true, false);
  return made;
}

// Called with an entry's lock held, so lock_ may be taken inside an entry's lock. The reverse
// order could deadlock, which is why entry_for returns without locking the entry.
void SessionReplyCache::count(bool rendered, bool written) {
  std::lock_guard lock(lock_);
  counts_.renders += rendered ? 1 : 0;
  counts_.writes += written ? 1 : 0;
}

std::shared_ptr<SessionReplyCache::Entry> SessionReplyCache::entry_for(std::uint64_t generation,
                                                                       const ReplyWindow& window) {
  std::lock_guard lock(lock_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry->window == window; });
  if (found != entries_.end()) {
    // Asked with a generation read before a later change: made for its asker alone.
    if (generation < (*found)->generation) return std::make_shared<Entry>(generation, window);
    // With an entry at generation 7, an asker at 8 replaces it for everyone, while one at 5 gets
    // an entry that is not stored and so cannot displace the newer view.
    if (generation > (*found)->generation) *found = std::make_shared<Entry>(generation, window);
    // Moves the entry to the back as the latest used: A, B, C becomes A, C, B when B is asked for.
    // The front is then the one to drop when the list is full.
    std::rotate(found, found + 1, entries_.end());
    return entries_.back();
  }
  if (entries_.size() == kMaxWindows) entries_.erase(entries_.begin());
  return entries_.emplace_back(std::make_shared<Entry>(generation, window));
}

SessionReplyCache::Counts SessionReplyCache::counts() const {
  std::lock_guard lock(lock_);
  return counts_;
}

}  // namespace brovanthe
