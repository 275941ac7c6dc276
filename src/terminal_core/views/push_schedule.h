#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/change_bell.h"
#include "protocol/session_id.h"
#include "protocol/terminal_view_changes.h"
#include "protocol/terminal_views.h"
#include "terminal_core/views/push_budget.h"
#include "terminal_core/views/session_reply_cache.h"
#include "terminal_core/views/view_cache_budget.h"
#include "terminal_core/views/watch_base.h"

namespace brovanthe {

// One client's watch of one session. A /ws peer is one client; the phones
// behind one relay connection are one client each.
struct PushKey {
  std::string client;
  SessionId session;
  auto operator<=>(const PushKey&) const = default;
};

// A watched view as a pusher rendered it, in the bytes it would send.
struct RenderedPush {
  std::size_t whole_bytes = 0;
  // The changes since the view sent last; none when nothing was sent yet.
  std::optional<std::size_t> changes_bytes;
  // The view shows exactly what was sent last.
  bool unchanged = false;
};

enum class PushForm { nothing, whole, changes };

// When each watched view is pushed, and how. A view is due when its session
// changes or its client asks; it goes at most once per kPushInterval per
// client, and large pushes no faster than the watch's PushBudget allows,
// always as the view is then: a view not yet sent is replaced by the newer,
// never queued, so a client slow to read costs one view per watch. The
// budget never holds the last state: a session quiet for kQuiet is pushed at
// once. The change that follows input to a session goes at once, before the
// others. An answer to a watch is weighed like any push, and one that asks
// again for what the client has is answered with what changed (nothing, if
// so). Time is an argument throughout; the pushers render and send. Not
// thread-safe: each pusher keeps its own on its own thread.
class PushSchedule {
 public:
  using Clock = PushBudget::Clock;
  using TimePoint = Clock::time_point;
  static constexpr std::chrono::milliseconds kPushInterval{33};
  static constexpr std::chrono::milliseconds kQuiet{120};

  // With `silence`, a client not heard from for that long is pushed nothing
  // until it is heard again; its answers still go. It may have gone for good,
  // so it keeps no view as the base of changes: it is sent the next whole.
  // `budget` keeps the views sent (the caches' budget of the sessions watched):
  // each watch marks its base there while it holds it.
  explicit PushSchedule(std::optional<Clock::duration> silence = std::nullopt,
                        std::shared_ptr<ViewCacheBudget> budget = nullptr)
      : silence_(silence), budget_(std::move(budget)) {}

  // Watches the session's `window`, or moves a watch that is there already
  // (`listening` is then dropped): either way its view is due as an answer.
  // What was sent stays the base, so a moved window needs only its new lines.
  void watch(const PushKey& key, const ReplyWindow& window, ChangeBell::Listening listening, TimePoint at);
  bool watching(const PushKey& key) const { return watches_.contains(key); }
  void unwatch(const PushKey& key);
  // The client has gone: every watch ends, and with it the base it held.
  void unwatch_all() { watches_.clear(); }
  // The session's view changed at `at`: due to every client that watches it.
  void changed(const SessionId& session, TimePoint at);
  // A client typed into the session: the push of its next change goes at once.
  void typed(const SessionId& session);
  // Any message from the client says it is there.
  void heard_from(const std::string& client, TimePoint at);

  // When the next due view may go, as of `now`; none while nothing is due (or
  // only to silent clients).
  std::optional<TimePoint> next_at(TimePoint now) const;
  // The due watches that may go at `at`, no longer due: typed into first,
  // then answers, each rank from the key after the one pushed last, so that a
  // pusher that sends a few a turn reaches every client in its turn.
  std::vector<PushKey> take_ready(TimePoint at);
  // A key take_ready gave that its pusher did not come to: due as before.
  void due_again(const PushKey& key);
  // What was sent may be lost (a link opened again): every watch's view goes
  // whole next, and is due.
  void resend_whole();

  // A watched key's window, and the view it was sent last (the base of its changes); null once
  // the caches' budget has let go of that view, whose client is then sent the next whole.
  const ReplyWindow& window(const PushKey& key) const { return watches_.at(key).window; }
  std::shared_ptr<const TerminalSnapshot> sent(const PushKey& key) const {
    return watches_.at(key).sent.view();
  }
  // Whether the key is due and not yet taken.
  bool due(const PushKey& key) const;
  // Whether the key's client asked for its view and was not yet answered.
  bool asked(const PushKey& key) const { return watches_.at(key).asked; }

  // What goes of `view`, taken at `at` for a key take_ready gave: the
  // smaller of the whole and the changes, or nothing when the client has it
  // or the budget holds it (it is then due again when the budget allows or
  // the session goes quiet). What goes becomes the base of the next changes.
  PushForm choose(const PushKey& key, std::shared_ptr<const TerminalSnapshot> view, const RenderedPush& sizes,
                  TimePoint at);

 private:
  struct Client {
    std::optional<TimePoint> last_push;
    std::optional<TimePoint> heard;
  };
  struct Watch {
    explicit Watch(std::shared_ptr<ViewCacheBudget> budget) : sent(std::move(budget)) {}

    // Its client's entry, which lives as long as the schedule: a turn looks at every watch, and
    // with hundreds of phones, finding each one's client by name held the relay's pushes back.
    Client* client = nullptr;
    ReplyWindow window;
    ChangeBell::Listening listening;
    // Held by the caches' budget (ViewCacheBudget) with the session's views, so that the bases
    // of every watch count against one limit, however many clients watch lines of their own.
    WatchBase sent;
    PushBudget budget;
    bool due = false;
    // Asked for by its client: answered even when nothing changed.
    bool asked = false;
    // Typed into, and not changed since: its next change goes at once.
    bool typing = false;
    bool typed = false;
    // The budget holds the next push until then.
    TimePoint held_until{};
    TimePoint changed_at{};
  };
  // When the due watch may go, its client heard from or not.
  TimePoint ready_at(const Watch& watch) const;
  // Whether the client has been silent too long at `at` for the watch's changes to go.
  bool silent(const Watch& watch, TimePoint at) const;

  std::optional<Clock::duration> silence_;
  std::shared_ptr<ViewCacheBudget> budget_;
  std::map<PushKey, Watch> watches_;
  std::map<std::string, Client> clients_;
  // Where take_ready begins.
  std::optional<PushKey> pushed_last_;
};

}  // namespace brovanthe
