/*
 * Each poll moves the relay link, the upgrade and the history forward under state_mutex_, saves,
 * and returns the resulting state. When an upgrade event asks for a restart, the Quenderly
 * sessions are closed and reopened after the mutex is released, because open_workspace takes it
 * again. The mutex is then retaken to record how many came back.
 */
#include <mutex>

#include "app/backend/desktop_backend.h"
#include "app/backend/desktop_window_states.h"
#include "app/history/path_history_resume.h"
#include "app/relay_control/desktop_relay_panel.h"
#include "app/relay_control/relay_pacing.h"
#include "app/upgrade/upgrade_progress.h"
#include "base/log_targets.h"
#include "base/logging.h"

namespace brovanthe {

DesktopState DesktopBackend::desktop_state() {
  Snapshot snapshot = this->snapshot();
  if (snapshot.restart_count) {
    const std::size_t reopened = restart_game_agents();
    std::lock_guard lock(state_mutex_);
    finish_upgrade_restart(state_.upgrade, reopened);
  }
  return std::move(snapshot.state);
}

DesktopBackend::Snapshot DesktopBackend::snapshot() {
  // One view serves both the save and the window states, so the two agree. It and the stores are
  // read before the lock.
  const WorkspaceSnapshot view = workspace_->view();
  AgentConversations conversations = read_conversations();
  std::lock_guard lock(state_mutex_);
  apply_waiting_relay_events(state_.relay);
  pace_relay(state_.relay, services_.clock());

  std::optional<std::size_t> restart_count;
  // Drains the waiting events without blocking. An event without a count leaves an earlier one
  // standing; of several counts the last stays, though desktop_state only asks whether there is
  // one.
  while (auto event = state_.upgrade_events.try_receive()) {
    if (auto count = apply_upgrade_event(state_.upgrade, state_.installed_items, state_.upgrade_commands,
                                         std::move(*event))) {
      restart_count = count;
    }
  }

  // Done before the save and the return, so the file and the caller get the same cleaned history.
  state_.history = normalize_path_history(std::move(state_.history));
  refresh_resume_sessions(conversations, state_.history);

  save_view_locked(view, conversations);

  return {
      .state =
          {
              .status = state_.status,
              .window_states = desktop_window_states(view, state_.history),
              .history = state_.history,
              .relay = desktop_relay_panel(state_.relay, state_.lan_base_url),
              .upgrade = state_.upgrade,
          },
      .restart_count = restart_count,
  };
}

std::size_t DesktopBackend::restart_game_agents() {
  std::size_t reopened = 0;
  for (const SessionInfo& session : workspace_->registry().list_session_fields()) {
    if (session.target != TerminalTarget::Quenderly) continue;
    const std::string entry_id = path_history_key(session.cwd);
    // A session that cannot be closed is replaced all the same.
    (void)workspace_->close(session.id);
    // No resume id is passed, so choose_resume_id takes it from the folder's history entry or
    // searches the conversations.
    auto opened = open_workspace(TerminalTarget::Quenderly, session.cwd, std::nullopt, entry_id);
    if (opened) {
      ++reopened;
    } else {
      logger_for(log_targets::kBackend)
          ->error("game agent window in {} not reopened after the upgrade: {}", session.cwd,
                  opened.error().chain());
    }
  }
  return reopened;
}

}  // namespace brovanthe
