/*
 * Starts sessions for folders and keeps the folder history in step with them. Reopened windows,
 * history entries and picked folders all go through open_workspace, which focuses a connected
 * session or creates one and then records the open. The history and the list of windows still to
 * reopen live in state_ under state_mutex_. Since open_workspace and read_conversations lock that
 * mutex themselves, callers copy what they need out of the state and release it first. Changes to
 * the history are saved before the mutex is released.
 */
#include "app/backend/desktop_backend.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>
#include <utility>

#include "app/history/desktop_state_file.h"
#include "app/history/path_history_resume.h"
#include "app/upgrade/upgrade_prompt.h"
#include "base/log_targets.h"
#include "base/utf8_text.h"
#include "pages/ui_text_catalog.h"

namespace brovanthe {
namespace {

// A connected session of `target` whose folder is `folder`, byte for byte.
std::optional<SessionId> find_live_session(const std::vector<SessionInfo>& sessions, TerminalTarget target,
                                           const std::string& folder) {
  // Both folders are compared in their display_path form. A disconnected session is passed over,
  // so opening its folder starts a new one.
  const std::string wanted = display_path(folder);
  for (const auto& session : sessions) {
    if (session.connected && session.target == target && display_path(session.cwd) == wanted)
      return session.id;
  }
  return std::nullopt;
}

// An existing folder is opened as its canonical path, symbolic links resolved.
std::filesystem::path canonical_folder(std::filesystem::path folder) {
  // The error_code overloads keep a missing or unreadable folder from throwing; such a path is
  // returned as given, and the later steps of the open decide what becomes of it.
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return folder;
  auto canonical = std::filesystem::canonical(folder, error);
  return error ? folder : canonical;
}

// The key of a folder's open lock: one text for every spelling of the folder that opens as one.
std::string folder_open_key(const std::filesystem::path& folder) {
  // "/a/b/../c/" becomes "/a/c/" and then "/a/c"; the size check keeps the root "/" from becoming
  // empty. This matters most for a folder that does not exist, which canonical_folder leaves in
  // the spelling it was given.
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return display_path(text);
}

// Blank text counts as no id at all, so an empty stored resume id and an absent one take the same
// path. The result owns its text because callers may pass a temporary that ends with the calling
// expression.
std::optional<std::string> non_blank_trimmed(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// A refusal is a successful Result whose first field is false, which keeps "cancelled" or "not
// found" apart from an operation that failed with an error.
DesktopActionResult declined(std::string message) {
  return {false, std::move(message), std::nullopt, std::nullopt};
}

}  // namespace

DesktopBackend::DesktopBackend(const AgentConfig& config, SharedWorkspaceHandle workspace,
                               const std::vector<UpgradeCandidate>& upgrade_candidates,
                               DesktopBackendServices services)
    // Copies, not moves: the arguments are initialised in no set order, and the handle is cheap.
    : DesktopBackend(workspace, services,
                     start_desktop_backend(config, workspace, upgrade_candidates, services)) {}

// The log texts read services_, not the parameter, which has been moved from by then; services_
// must therefore stay declared before save_failures_. leftover_sweep_ is the last member, so it is
// destroyed, and its thread joined, before the others go.
DesktopBackend::DesktopBackend(SharedWorkspaceHandle workspace, DesktopBackendServices services,
                               DesktopBackendStart start)
    : workspace_(std::move(workspace)),
      services_(std::move(services)),
      save_failures_(log_targets::kBackend,
                     fmt::format("desktop state {} not saved", services_.state_file.string()),
                     fmt::format("desktop state {} saved again", services_.state_file.string())),
      state_(std::move(start.state)),
      leftover_sweep_(std::move(start.leftover_sweep)) {}

Result<SessionId> DesktopBackend::open_workspace(TerminalTarget target, std::filesystem::path folder,
                                                 std::optional<std::string> resume_session_id,
                                                 std::optional<std::string> entry_id,
                                                 const GameFolderWork& prepare) {
  // Resolved before the lock key and the search are made, so that a folder reached through a
  // symbolic link finds the session already running in its real path.
  folder = canonical_folder(std::move(folder));
  const std::string folder_text = folder.string();
  // Held until return, so the search for a live session and the creation of a new one are one step
  // to other opens of the folder. The key leaves out the target, so opens for different targets
  // also wait for each other.
  const auto folder_lock = folder_open_locks_.hold(folder_open_key(folder));
  if (prepare) {
    if (auto prepared = prepare(); !prepared) return std::move(prepared).error();
  }

  // A live session is only focused: the resume id goes unused and the history is left as it is.
  if (auto live = find_live_session(workspace_->registry().list_session_fields(), target, folder_text)) {
    workspace_->focus(*live);
    return *live;
  }

  AgentConversations conversations = read_conversations(target);
  const auto resume_id = choose_resume_id(target, folder_text, resume_session_id, conversations);
  std::string notice;
  if (target == TerminalTarget::Quenderly) notice = prepare_account_token();
  auto session = workspace_->create_and_show({folder, std::nullopt, resume_id, target, notice});
  // Returning here keeps a folder whose session could not start from being recorded as opened.
  if (!session) return std::move(session).error();
  record_open(target, folder_text, resume_id.value_or(""), entry_id, conversations);
  return session->id;
}

// The mutex is held only while the targets are collected; reading the stores under it would make
// other operations wait for the files. The set keeps `target` from being read twice. Callers must
// not hold state_mutex_, which is not recursive.
AgentConversations DesktopBackend::read_conversations(std::optional<TerminalTarget> target) {
  AgentConversations conversations(services_.read_agent_conversations);
  std::set<TerminalTarget> targets;
  {
    std::lock_guard lock(state_mutex_);
    targets = AgentConversations::unresolved_targets(state_.history);
  }
  if (target) targets.insert(*target);
  for (const TerminalTarget each : targets) conversations.read_ahead(each);
  return conversations;
}

// Tries the given id, then the id in the folder's history entry, then a search of the agent's
// conversations. The first two count only if the agent still lists them for this folder: a given "
// abc " is looked up as "abc" and, if unlisted, gives way to the entry's id.
std::optional<std::string> DesktopBackend::choose_resume_id(TerminalTarget target, const std::string& folder,
                                                            const std::optional<std::string>& given,
                                                            AgentConversations& conversations) {
  if (auto id = non_blank_trimmed(given.value_or(""));
      id && agent_session_listed(conversations, target, folder, *id)) {
    return id;
  }
  {
    // Covers the check as well as the search, because `entry` points into the history, which other
    // threads may change.
    std::lock_guard lock(state_mutex_);
    auto entry = std::find_if(state_.history.begin(), state_.history.end(), [&](const PathHistoryEntry& e) {
      return history_entry_matches(e, folder, target);
    });
    // Only the folder's own entry counts: a stale id there means a fresh search.
    if (entry != state_.history.end()) {
      auto id = non_blank_trimmed(entry->resume_session_id);
      if (id && agent_session_listed(conversations, target, folder, *id)) return id;
    }
  }
  return find_resume_session(conversations, target, folder);
}

std::string DesktopBackend::prepare_account_token() {
  auto prepared = services_.ensure_pallastro_identity();
  if (prepared) return {};
  // The session starts all the same, without the token; the agent then asks for its own login. Its pane
  // says so in the user's words, standard error in the log's.
  const std::string why = prepared.error().message();
  const std::string line = fmt::format("Tavo could not prepare Pallastro token for Quenderly: {}\n", why);
  std::fputs(line.c_str(), stderr);
  std::string notice = pages::ui_text_catalog(services_.ui_locale.value_or("")).at("quenderlyTokenMissing");
  // The reason is inserted as plain text, so braces within it are not taken for placeholders. A
  // catalog text without "{}" is shown unchanged.
  if (const std::size_t at = notice.find("{}"); at != std::string::npos) notice.replace(at, 2, why);
  return notice + "\n";
}

void DesktopBackend::record_open(TerminalTarget target, const std::string& folder,
                                 const std::string& resume_id, const std::optional<std::string>& entry_id,
                                 AgentConversations& conversations) {
  std::lock_guard lock(state_mutex_);
  upsert_path_history(state_.history, folder, target, resume_id);
  if (entry_id) {
    // Matches by id or by folder and target, so the entry is found even when its stored path is
    // spelled differently from the canonical folder. The first match in history order takes the
    // id.
    auto entry = std::find_if(state_.history.begin(), state_.history.end(), [&](const PathHistoryEntry& e) {
      return e.entry_id == *entry_id || history_entry_matches(e, folder, target);
    });
    if (entry != state_.history.end()) {
      entry->entry_id = *entry_id;
      if (trim_white_space(entry->resume_session_id).empty()) {
        // Searches with the entry's own path, which need not be the text of `folder`.
        entry->resume_session_id = find_resume_session(conversations, target, entry->path).value_or("");
      }
      entry->last_access_epoch_secs = unix_seconds_now();
    }
  }
  save_locked(conversations);
}

// Takes the workspace view while state_mutex_ is held, so it must not be called with a workspace
// lock held. A caller that already has a view uses save_view_locked.
void DesktopBackend::save_locked(AgentConversations& conversations) {
  save_view_locked(workspace_->view(), conversations);
}

void DesktopBackend::save_view_locked(const WorkspaceSnapshot& view, AgentConversations& conversations) {
  // The windows still waiting to reopen are saved along with the view; without them, a save during
  // start-up would drop them from the layout.
  if (auto saved = save_desktop_state(services_.state_file, state_.history, state_.last_prompt_epoch_day,
                                      view, conversations, state_.reopening)) {
    save_failures_.succeeded();
  } else {
    // Every poll saves again: one line per cause, not one per poll.
    save_failures_.failed(saved.error());
  }
}

void DesktopBackend::reopen_saved_windows(const platform::StopFlag& stop) {
  PathHistory entries;
  std::string active_entry_id;
  {
    std::lock_guard lock(state_mutex_);
    // Entries are copied in saved order, since each open below changes the history under its own
    // lock. An id without an entry opens nothing.
    for (const auto& id : state_.reopening.entry_ids) {
      auto entry = std::find_if(state_.history.begin(), state_.history.end(),
                                [&](const PathHistoryEntry& e) { return e.entry_id == id; });
      if (entry != state_.history.end()) entries.push_back(*entry);
    }
    active_entry_id = state_.reopening.active_entry_id;
  }
  std::optional<SessionId> first;
  std::optional<SessionId> active;
  for (const auto& entry : entries) {
    if (stop.raised()) return;
    // A folder that is gone or a program that cannot start is skipped; its entry stays.
    auto opened = open_workspace(entry.last_target, entry.path, non_blank_trimmed(entry.resume_session_id),
                                 entry.entry_id);
    {
      std::lock_guard lock(state_mutex_);
      // Removed only after the attempt, so that saves made during the open still list the window.
      // A failed open removes it too.
      std::erase(state_.reopening.entry_ids, entry.entry_id);
    }
    if (!opened) continue;
    if (!first) first = *opened;
    if (entry.entry_id == active_entry_id) active = *opened;
  }
  // With A, B and C saved and B active, B gets the focus if it opened; if B failed, A does, as the
  // first that opened. If none opened, the focus stays put.
  if (const auto chosen = active ? active : first) workspace_->focus(*chosen);
  std::lock_guard lock(state_mutex_);
  // Reached only when no stop cut the loop short; clears the saved active id and any ids that had
  // no entry.
  state_.reopening = {};
}

void DesktopBackend::session_created(const SessionInfo& session) {
  AgentConversations conversations = read_conversations(session.target);
  std::lock_guard lock(state_mutex_);
  const auto resume_id = find_resume_session(conversations, session.target, session.cwd);
  upsert_path_history(state_.history, session.cwd, session.target, resume_id.value_or(""));
  save_locked(conversations);
}

Result<DesktopActionResult> DesktopBackend::open_history(DesktopOpenHistoryRequest request) {
  std::optional<PathHistoryEntry> entry;
  {
    std::lock_guard lock(state_mutex_);
    auto found = std::find_if(state_.history.begin(), state_.history.end(),
                              [&](const PathHistoryEntry& e) { return e.entry_id == request.entry_id; });
    // Copied out because open_workspace takes state_mutex_ itself and may change the history.
    if (found != state_.history.end()) entry = *found;
  }
  if (!entry) return declined("history entry not found");
  auto opened = open_workspace(entry->last_target, entry->path, non_blank_trimmed(entry->resume_session_id),
                               entry->entry_id);
  if (!opened) return std::move(opened).error();
  return DesktopActionResult{true, "opened", *opened, entry->path};
}

Result<DesktopActionResult> DesktopBackend::delete_history(DesktopDeleteHistoryRequest request) {
  AgentConversations conversations = read_conversations();
  std::lock_guard lock(state_mutex_);
  const auto removed = std::erase_if(
      state_.history, [&](const PathHistoryEntry& e) { return e.entry_id == request.entry_id; });
  // Saves even when nothing matched. Only the entry is removed; a session running in that folder
  // is not closed.
  save_locked(conversations);
  if (removed == 0) return declined("history entry not found");
  return DesktopActionResult{true, "deleted", std::nullopt, std::nullopt};
}

Result<DesktopActionResult> DesktopBackend::pick_dir(DesktopPickRequest request) {
  if (request.target != TerminalTarget::Quenderly) return declined("Velmora shell only supports Quenderly");
  std::optional<std::filesystem::path> start;
  std::error_code error;
  // A current folder that no longer exists just leaves the dialog without a starting folder.
  if (request.current_cwd && std::filesystem::is_directory(*request.current_cwd, error)) {
    start = *request.current_cwd;
  }
  auto chosen = services_.folder_dialog->choose_folder(start);
  if (!chosen) return std::move(chosen).error();
  // The outer Result holds a dialog failure, the inner optional a choice; an empty choice is a
  // cancel.
  if (!*chosen) return declined("cancelled");
  const std::filesystem::path& folder = **chosen;
  auto opened =
      open_workspace(TerminalTarget::Quenderly, folder, std::nullopt, path_history_key(folder.string()));
  if (!opened) return std::move(opened).error();
  return DesktopActionResult{true, "opened", *opened, folder.string()};
}

Result<DesktopActionResult> DesktopBackend::confirm_upgrade() {
  std::lock_guard lock(state_mutex_);
  // The namespace is spelled out because the bare name would find this member function instead of
  // the free one.
  return brovanthe::confirm_upgrade(state_.upgrade, state_.installed_items, state_.upgrade_commands);
}

Result<DesktopActionResult> DesktopBackend::dismiss_upgrade() {
  std::lock_guard lock(state_mutex_);
  return brovanthe::dismiss_upgrade(state_.upgrade);
}

}  // namespace brovanthe
