#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/history/agent_conversations.h"
#include "app/history/desktop_persisted_state.h"
#include "base/result.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// desktop-state.toml in the data folder, or in the working directory when
// there is none. User data never lives beside the executable: in development
// that is the build folder, which a clean build deletes.
std::filesystem::path desktop_state_path(const std::optional<std::filesystem::path>& data_folder);
// The copy read when the main file and its backup fail. The same file on
// Linux; kept so that the load order reads as it always has.
std::filesystem::path fallback_desktop_state_path(const std::optional<std::filesystem::path>& data_folder);

// "desktop-state.toml.bak", ".tmp" and ".lock" beside the file.
std::filesystem::path desktop_state_backup_path(const std::filesystem::path& file);
std::filesystem::path desktop_state_temporary_path(const std::filesystem::path& file);
std::filesystem::path desktop_state_lock_path(const std::filesystem::path& file);

// The file's records; nothing when it is missing, unreadable or does not fit.
std::optional<DesktopPersistedState> load_desktop_state(const std::filesystem::path& file);

// The state a start begins with: the first that loads of `main`, its backup,
// `fallback` and its backup, else the empty state. A `main` file that is there
// but cannot be used is logged and moved aside once, as
// "desktop-state.toml.corrupt-{unix seconds}", so that the next save does not
// push it over a good backup.
DesktopPersistedState load_desktop_state_chain(const std::filesystem::path& main,
                                               const std::filesystem::path& fallback);

// Writes the history (normalised, resume ids filled in), the workspace
// layout of `view` and the upgrade day to `file`, keeping the previous
// version as its backup, under the lock that serialises two instances.
// The windows of `reopening` (the last run's, not yet reopened) follow those
// of `view` in the layout, and its active one, when it has one, stays active.
// A failed save changes nothing; the next save writes the whole state again.
Result<void> save_desktop_state(const std::filesystem::path& file, const PathHistory& history,
                                std::uint64_t last_prompt_epoch_day, const WorkspaceSnapshot& view,
                                AgentConversations& conversations,
                                const WorkspacePersistedState& reopening = {});

}  // namespace brovanthe
