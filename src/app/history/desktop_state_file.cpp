/*
 * Loads and saves the desktop state as one TOML file with a backup beside it. A load tries the
 * main file and then its copies, and ends in the empty state when none can be used. A save builds
 * the complete state in memory, then takes the file lock and replaces the file. Both take the same
 * lock, but only the save insists on getting it.
 */
#include "app/history/desktop_state_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "app/history/desktop_state_toml.h"
#include "app/history/path_history_resume.h"
#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/app_paths.h"
#include "platform/backed_up_file.h"
#include "platform/file_lock.h"
#include "platform/text_file.h"

namespace brovanthe {
namespace {

constexpr std::string_view kStateFileName = "desktop-state.toml";

// Appends to the full name instead of replacing the extension, so the result stays in the same
// folder and keeps ".toml" in its name.
std::filesystem::path sibling(const std::filesystem::path& file, std::string_view suffix) {
  return file.string() + std::string(suffix);
}

// Keeps the reason for a failure, which the main file's log line needs; load_desktop_state drops
// it.
Result<DesktopPersistedState> read_state_file(const std::filesystem::path& file) {
  auto text = platform::read_utf8_file(file);
  if (!text) return std::move(text).error();
  return read_desktop_state_toml(*text);
}

// The main file is there but unusable: keep it for the user, out of the save's way.
void move_unreadable_aside(const std::filesystem::path& file, const Error& why) {
  const auto aside = sibling(file, fmt::format(".corrupt-{}", unix_seconds_now()));
  // A failed move is only logged, and the load goes on to the copies either way.
  const auto moved = platform::move_file_aside(file, aside);
  const auto log = logger_for(log_targets::kHistory);
  if (moved) {
    log->error("desktop state {} cannot be read ({}); kept as {}", file.string(), why.chain(),
               aside.string());
  } else {
    log->error("desktop state {} cannot be read ({}); {}", file.string(), why.chain(), moved.error().chain());
  }
}

// Merges the open windows with those still to reopen. With a and b open, b active, and b and c
// waiting with c active, the result is a, b, c with c active.
WorkspacePersistedState persisted_workspace(const WorkspaceSnapshot& view,
                                            const WorkspacePersistedState& reopening) {
  WorkspacePersistedState workspace;
  // Two windows on one folder give the same key twice; only the ids added from `reopening` are
  // checked for duplicates.
  for (const auto& window : view.windows) workspace.entry_ids.push_back(path_history_key(window.cwd));
  if (view.active_session_id) {
    auto active = std::find_if(view.windows.begin(), view.windows.end(), [&](const WorkspaceWindow& window) {
      return window.session_id == *view.active_session_id;
    });
    // An active session that is not among the windows leaves the active id empty.
    if (active != view.windows.end()) workspace.active_entry_id = path_history_key(active->cwd);
  }
  // Searches the list as it grows, so an id that occurs twice in `reopening` is added once.
  const auto listed = [&](const std::string& id) {
    return std::find(workspace.entry_ids.begin(), workspace.entry_ids.end(), id) != workspace.entry_ids.end();
  };
  for (const auto& id : reopening.entry_ids) {
    if (!listed(id)) workspace.entry_ids.push_back(id);
  }
  // Checked after the merge, since the window may have just been added. An id outside the list
  // leaves the view's choice in place.
  if (listed(reopening.active_entry_id)) workspace.active_entry_id = reopening.active_entry_id;
  return workspace;
}

}  // namespace

std::filesystem::path desktop_state_path(const std::optional<std::filesystem::path>& data_folder) {
  return platform::data_file_path(data_folder, kStateFileName);
}

std::filesystem::path fallback_desktop_state_path(const std::optional<std::filesystem::path>& data_folder) {
  return desktop_state_path(data_folder);
}

std::filesystem::path desktop_state_backup_path(const std::filesystem::path& file) {
  return sibling(file, ".bak");
}

std::filesystem::path desktop_state_temporary_path(const std::filesystem::path& file) {
  return sibling(file, ".tmp");
}

std::filesystem::path desktop_state_lock_path(const std::filesystem::path& file) {
  return sibling(file, ".lock");
}

std::optional<DesktopPersistedState> load_desktop_state(const std::filesystem::path& file) {
  auto state = read_state_file(file);
  if (!state) return std::nullopt;
  return std::move(*state);
}

DesktopPersistedState load_desktop_state_chain(const std::filesystem::path& main,
                                               const std::filesystem::path& fallback) {
  // Without a lock (a read-only folder) the files are still read: a save only ever renames into place.
  auto lock = platform::FileLock::acquire(desktop_state_lock_path(main));
  // Takes the error code so that a failed check counts as no file instead of throwing.
  std::error_code error;
  if (std::filesystem::is_regular_file(main, error)) {
    auto state = read_state_file(main);
    if (state) return std::move(*state);
    move_unreadable_aside(main, state.error());
  }
  std::vector<std::filesystem::path> candidates;
  for (const auto& candidate :
       {desktop_state_backup_path(main), fallback, desktop_state_backup_path(fallback)}) {
    // The main file has had its turn, and no path is tried twice. When `fallback` equals `main`,
    // only the main file's backup remains.
    if (candidate != main && std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
      candidates.push_back(candidate);
    }
  }
  for (const auto& candidate : candidates) {
    // A copy that cannot be read is passed over silently and stays where it is.
    if (auto state = load_desktop_state(candidate)) return std::move(*state);
  }
  return {};
}

Result<void> save_desktop_state(const std::filesystem::path& file, const PathHistory& history,
                                std::uint64_t last_prompt_epoch_day, const WorkspaceSnapshot& view,
                                AgentConversations& conversations, const WorkspacePersistedState& reopening) {
  // Works on a normalised copy, so the resume ids filled in below reach the file but not the
  // caller's history.
  DesktopPersistedState state{
      normalize_path_history(history), persisted_workspace(view, reopening), {last_prompt_epoch_day}};
  // Done before the lock is taken, so that reading the agents' stores does not keep another
  // instance waiting.
  refresh_resume_sessions(conversations, state.path_history);

  if (file.has_parent_path()) {
    std::error_code error;
    // The error is not looked at here: what the save returns depends on the lock and the
    // replacement.
    std::filesystem::create_directories(file.parent_path(), error);
  }
  auto lock = platform::FileLock::acquire(desktop_state_lock_path(file));
  // Unlike a load, a save stops without the lock, as two writers would share one temporary file
  // and one backup.
  if (!lock) return std::move(lock).error();
  return platform::replace_keeping_backup(
      {file, desktop_state_backup_path(file), desktop_state_temporary_path(file)},
      write_desktop_state_toml(state));
}

}  // namespace brovanthe
