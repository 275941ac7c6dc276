/*
 * Keeps rendered snapshots, and the replies written from them, one entry per window, so that
 * askers of the same window and generation share the work. A request finds or makes its entry
 * under the cache's lock, releases it, then renders and writes under the entry's own lock, so a
 * slow render does not hold up other windows. The cache's lock may be taken while an entry's is
 * held, as record does; taking them the other way round could deadlock.
 */
#include "terminal_core/session_reply_cache.h"

#include <algorithm>
#include <utility>

#include "terminal_core/oldest_first_bound.h"

namespace brovanthe {

struct SessionReplyCache::Entry {
  Entry(std::uint64_t made_for, const ReplyWindow& asked) : generation(made_for), window(asked) {}

  const std::uint64_t generation;
  const ReplyWindow window;
  // Held while rendering and writing, so that askers of one window share them.
  std::mutex lock;
  std::shared_ptr<const TerminalSnapshot> render;
  // One written reply per writer, all made from `render`. The bytes are shared, so a reply handed
  // out outlives its entry.
  std::vector<std::pair<ReplyWriter, ReplyBytes>> forms;
  // Under the cache's lock.
  std::size_t bytes = 0;
};

ReplyBytes SessionReplyCache::reply(std::uint64_t generation, const ReplyWindow& window, ReplyWriter form,
                                    const std::function<TerminalSnapshot()>& render) {
  return rendered_reply(generation, window, form, render).bytes;
}

RenderedReply SessionReplyCache::rendered_reply(std::uint64_t generation, const ReplyWindow& window,
                                                ReplyWriter form,
                                                const std::function<TerminalSnapshot()>& render) {
  const auto entry = entry_for(generation, window);
  // A second asker waits here while the first works, then finds the form ready in the loop below.
  std::lock_guard entry_lock(entry->lock);
  for (const auto& [writer, bytes] : entry->forms) {
    if (writer == form) return {bytes, entry->render};
  }
  const bool rendered = ensure_render(*entry, render);
  auto bytes = std::make_shared<const std::string>(form(*entry->render));
  entry->forms.emplace_back(form, bytes);
  // Comes after the form is added, so that its bytes are counted in the entry's size.
  record(entry, rendered, true);
  return {std::move(bytes), entry->render};
}

std::shared_ptr<const TerminalSnapshot> SessionReplyCache::snapshot(
    std::uint64_t generation, const ReplyWindow& window, const std::function<TerminalSnapshot()>& render) {
  const auto entry = entry_for(generation, window);
  std::lock_guard entry_lock(entry->lock);
  if (ensure_render(*entry, render)) record(entry, true, false);
  return entry->render;
}

bool SessionReplyCache::ensure_render(Entry& entry, const std::function<TerminalSnapshot()>& render) {
  if (entry.render) return false;
  // If `render` throws, the entry stays without a snapshot and the next asker tries again.
  entry.render = std::make_shared<const TerminalSnapshot>(render());
  return true;
}

void SessionReplyCache::record(const std::shared_ptr<Entry>& entry, bool rendered, bool written) {
  // The entry's whole size is added up anew, as account replaces the old figure instead of adding
  // to it. The caller holds the entry's lock, which keeps `forms` still meanwhile.
  std::size_t held = snapshot_bytes(*entry->render);
  for (const auto& [writer, bytes] : entry->forms) held += bytes->size();
  std::lock_guard lock(lock_);
  counts_.renders += rendered ? 1 : 0;
  counts_.writes += written ? 1 : 0;
  account(entry, held);
}

std::shared_ptr<SessionReplyCache::Entry> SessionReplyCache::entry_for(std::uint64_t generation,
                                                                       const ReplyWindow& window) {
  std::lock_guard lock(lock_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry->window == window; });
  if (found != entries_.end()) {
    // Asked with a generation read before a later change: made for its asker alone.
    if (generation < (*found)->generation) return std::make_shared<Entry>(generation, window);
    // If generation 7 is held, asking for 8 replaces it here, while 6 got an unlisted entry above.
    // Askers still using the old entry keep it alive through their own pointer.
    if (generation > (*found)->generation) *found = std::make_shared<Entry>(generation, window);
    // Moves the entry to the back, keeping the least recently used at the front, where eviction
    // begins.
    std::rotate(found, found + 1, entries_.end());
    return entries_.back();
  }
  if (entries_.size() == kMaxWindows) entries_.erase(entries_.begin());
  return entries_.emplace_back(std::make_shared<Entry>(generation, window));
}

void SessionReplyCache::account(const std::shared_ptr<Entry>& entry, std::size_t bytes) {
  // The caller holds `lock_`. An entry dropped here still serves those who hold it.
  bound_oldest_first(entries_, entry, bytes, kMaxBytes);
}

SessionReplyCache::Counts SessionReplyCache::counts() const {
  std::lock_guard lock(lock_);
  return counts_;
}

}  // namespace brovanthe
