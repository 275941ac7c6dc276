#pragma once

#include <memory>
#include <utility>

#include "base/change_bell.h"
#include "base/push_budget.h"
#include "protocol/terminal_views.h"
#include "terminal_core/session_reply_cache.h"

namespace brovanthe {

// One client's watch of a session's view, as a pusher keeps it.
struct ViewWatch {
  ViewWatch(ReplyWindow window, ChangeBell::Listening listening)
      : window(window), listening(std::move(listening)) {}

  ReplyWindow window;
  ChangeBell::Listening listening;
  // What the client was sent last: the next changes are made against it.
  std::shared_ptr<const TerminalSnapshot> sent;
  // The client asked: it is answered with a view even when nothing changed,
  // whatever the budget.
  bool asked = true;
  PushBudget budget;
  // The budget holds the next push until then.
  PushBudget::Clock::time_point held_until{};
};

}  // namespace brovanthe
