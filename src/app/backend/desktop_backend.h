#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/backend/desktop_backend_services.h"
#include "app/backend/desktop_backend_start.h"
#include "app/backend/folder_open_locks.h"
#include "app/online/games/velmora_context.h"
#include "app/upgrade/upgrade_messages.h"
#include "base/repeated_failure_log.h"
#include "config/agent_config.h"
#include "platform/stop_flag.h"
#include "remote_gateway/desktop_integration/desktop_integration.h"
#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe {

// The desktop side behind the gateway: opens folders as workspaces, keeps the
// path history and desktop-state.toml, runs the upgrade dialog and worker, and
// drives the relay link. Its operations run on the gateway's threads, several
// at once; each desktop-state request is also its clock (see desktop_state).
//
// Lock order: a folder's open lock, then `state_mutex_`, then the workspace's
// locks. Only the folder's open lock is held while a session is created or a
// game's folder is filled, and nobody holds `state_mutex_` when calling
// open_workspace, which takes it itself. The agents' conversation stores are
// read before `state_mutex_` is taken wherever the operation allows it.
class DesktopBackend final : public DesktopStatus,
                             public DesktopHistory,
                             public DesktopRelayControl,
                             public DesktopAccount,
                             public DesktopUpgrade,
                             public DesktopGames {
 public:
  // Loads desktop-state.toml, starts the upgrade worker and works out the LAN
  // base URL; the saved workspace waits for reopen_saved_windows. The upgrade
  // dialog shows when `upgrade_candidates` is not empty.
  DesktopBackend(const AgentConfig& config, SharedWorkspaceHandle workspace,
                 const std::vector<UpgradeCandidate>& upgrade_candidates, DesktopBackendServices services);

  // Reopens the last run's windows in their saved order, as open_workspace does (a game agent's
  // waits on the account service), then makes the saved active one active. Once `stop` is raised
  // it opens no further window; those not reopened stay in the saved layout. Blocks meanwhile: the
  // program's start runs it beside the gateway, which already serves.
  void reopen_saved_windows(const platform::StopFlag& stop);

  // Brings forward the live session of `target` in `folder`, or starts one
  // (resuming the agent's conversation of that folder where there is one),
  // makes it active, records the folder in the history and saves. `entry_id`
  // is the id the folder's history entry is to bear. Opens of one folder run
  // one after another, so that parallel opens start one session. `prepare`,
  // when given, runs first under the same lock (a game's folder is filled
  // there), and its failure is the open's.
  Result<SessionId> open_workspace(TerminalTarget target, std::filesystem::path folder,
                                   std::optional<std::string> resume_session_id,
                                   std::optional<std::string> entry_id, const GameFolderWork& prepare = {});

  // Also moves the backend on: applies the relay link's and the upgrade
  // worker's reports, paces the relay link, refreshes and saves the history,
  // and after a successful upgrade restarts the game-agent windows before
  // returning the state built before that restart.
  DesktopState desktop_state() override;
  void session_created(const SessionInfo& session) override;
  Result<DesktopActionResult> open_history(DesktopOpenHistoryRequest request) override;
  Result<DesktopActionResult> delete_history(DesktopDeleteHistoryRequest request) override;
  Result<DesktopActionResult> pick_dir(DesktopPickRequest request) override;
  Result<DesktopActionResult> relay_login(DesktopRelayLoginRequest request) override;
  Result<DesktopActionResult> refresh_pairing() override;
  Result<DesktopBalance> recharge_balance() override;
  Result<DesktopBalance> recharge_activate(DesktopRechargeRequest request) override;
  Result<DesktopPaymentResult> recharge_payment(DesktopRechargePaymentRequest request) override;
  Result<DesktopUsageSummary> recharge_traffic() override;
  Result<DesktopActionResult> confirm_upgrade() override;
  Result<DesktopActionResult> dismiss_upgrade() override;
  Result<nlohmann::json> velmora_action(std::string action, nlohmann::json request) override;
  std::string velmora_join_key(const std::string& action, const nlohmann::json& request) const override;

 private:
  DesktopBackend(SharedWorkspaceHandle workspace, DesktopBackendServices services, DesktopBackendStart start);

  struct Snapshot {
    DesktopState state;
    // Set when an upgrade succeeded and the game-agent windows are to be restarted.
    std::optional<std::size_t> restart_count;
  };
  Snapshot snapshot();
  // Closes each game-agent session and opens its folder again; returns how many reopened.
  std::size_t restart_game_agents();

  // The stores that the history's entries without a resume id (and `target`'s) look in, read
  // without `state_mutex_`.
  AgentConversations read_conversations(std::optional<TerminalTarget> target = std::nullopt);
  std::optional<std::string> choose_resume_id(TerminalTarget target, const std::string& folder,
                                              const std::optional<std::string>& given,
                                              AgentConversations& conversations);
  // Makes sure of the account token before a game-agent session starts; what the session's screen
  // says when there is none, empty when there is.
  std::string prepare_account_token();
  void record_open(TerminalTarget target, const std::string& folder, const std::string& resume_id,
                   const std::optional<std::string>& entry_id, AgentConversations& conversations);
  // Saves the history with the current workspace layout; `state_mutex_` is held.
  void save_locked(AgentConversations& conversations);
  // Saves `view`, logging a failure once per cause; `state_mutex_` is held.
  void save_view_locked(const WorkspaceSnapshot& view, AgentConversations& conversations);

  SharedWorkspaceHandle workspace_;
  DesktopBackendServices services_;
  FolderOpenLocks folder_open_locks_;
  RepeatedFailureLog save_failures_;
  std::mutex state_mutex_;
  DesktopBackendState state_;
  std::jthread leftover_sweep_;
};

}  // namespace brovanthe
