#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/terminal_views.h"
#include "terminal_core/views/session_changes_cache.h"
#include "terminal_core/views/view_cache_budget.h"

namespace brovanthe {

// The lines a client asks for (a start and a count, each optional);
// neither given is the session's cached tail.
struct ReplyWindow {
  std::optional<std::uint64_t> start_line;
  std::optional<std::uint64_t> line_count;

  bool operator==(const ReplyWindow&) const = default;
};

// One way of writing a snapshot as a reply's bytes. A form is known by its
// writer, so each protocol keeps its own writer where it belongs.
using ReplyWriter = std::string (*)(const TerminalSnapshot&);
using ReplyBytes = std::shared_ptr<const std::string>;

// A reply's bytes with the view they were written from.
struct RenderedReply {
  ReplyBytes bytes;
  std::shared_ptr<const TerminalSnapshot> view;
};

// The finished snapshot replies of one session: one view per (view
// generation, window), written once per form, the same bytes for every client
// that asks before the session changes. Each window keeps only the newest
// generation asked for it (windows may count changes differently: a tail cut
// from the cached render changes only with that render), at most kMaxWindows
// windows; the views and bytes are held by the budget that every session's
// caches share (a reply larger than it is made for its asker alone), and
// rendered or written again once it has let go of them. Safe on any thread;
// askers of one window wait for the one view rather than each render their own.
class SessionReplyCache {
 public:
  static constexpr std::size_t kMaxWindows = 8;

  explicit SessionReplyCache(std::shared_ptr<ViewCacheBudget> budget = std::make_shared<ViewCacheBudget>());

  struct Counts {
    std::uint64_t renders = 0;
    std::uint64_t writes = 0;
  };

  // `generation` must be read before anything `render` reads, so that bytes
  // made from a later state than their generation are never passed off as an
  // earlier one.
  ReplyBytes reply(std::uint64_t generation, const ReplyWindow& window, ReplyWriter form,
                   const std::function<TerminalSnapshot()>& render);
  RenderedReply rendered_reply(std::uint64_t generation, const ReplyWindow& window, ReplyWriter form,
                               const std::function<TerminalSnapshot()>& render);
  // The view itself, for a reply built from part of it.
  std::shared_ptr<const TerminalSnapshot> snapshot(std::uint64_t generation, const ReplyWindow& window,
                                                   const std::function<TerminalSnapshot()>& render);
  // The changes from `base` to `now`, views this cache gave, written by
  // `form` once for every client that holds the same base (SessionChangesCache).
  ReplyBytes changes_reply(const std::shared_ptr<const TerminalSnapshot>& base,
                           const std::shared_ptr<const TerminalSnapshot>& now, ChangesWriter form) {
    return changes_.changes(base, now, form);
  }
  Counts counts() const;

 private:
  struct Entry;

  std::shared_ptr<Entry> entry_for(std::uint64_t generation, const ReplyWindow& window);
  // Under the entry's lock: its view, rendered unless the budget still keeps it.
  std::shared_ptr<const TerminalSnapshot> ensure_view(Entry& entry,
                                                      const std::function<TerminalSnapshot()>& render);
  void count(bool rendered, bool written);

  // Never held while rendering or writing; an entry's own lock is taken outside it.
  mutable std::mutex lock_;
  // Oldest use first.
  std::vector<std::shared_ptr<Entry>> entries_;
  Counts counts_;
  std::shared_ptr<ViewCacheBudget> budget_;
  SessionChangesCache changes_;
};

}  // namespace brovanthe
