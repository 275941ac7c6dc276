#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/desktop_state.h"
#include "protocol/terminal_target.h"

namespace brovanthe {

// The folders the desktop has opened, one entry per folder. Paths are
// compared by their display text byte for byte: Linux paths are case-sensitive.
using PathHistory = std::vector<PathHistoryEntry>;

// The folder as text for comparing and storing: valid UTF-8, no surrounding
// white space, and the Windows verbatim prefixes ("\\?\UNC\", "\\?\") taken
// off, so that an entry written by a Windows build reads the same. Separators
// are kept as they are.
std::string display_path(std::string_view path);

bool same_display_path(std::string_view a, std::string_view b);

// "quenderly:{display path}": one key per folder, whatever ran there.
std::string path_history_key(std::string_view path);

// The entry is the folder's and was last opened for `target`.
bool history_entry_matches(const PathHistoryEntry& entry, std::string_view path, TerminalTarget target);

// Whole seconds since 1970; 0 for a clock set before it.
std::uint64_t unix_seconds_now();

// Records an open of `folder`: refreshes the first entry with its key (or its
// folder and target) and takes a non-blank resume id; otherwise appends a new
// entry at the end.
void upsert_path_history(PathHistory& history, std::string_view folder, TerminalTarget target,
                         std::string_view resume_session_id, std::uint64_t now = unix_seconds_now());

// Most recent first; equal times by path with A-Z lowered, a proper prefix first.
bool compare_recent_first(const PathHistoryEntry& a, const PathHistoryEntry& b);

// Every entry in its normal form (display path, trimmed resume id, key), one
// per key, most recent first. Of two entries with one key the one with a
// resume id wins, else the newer, else the later in the list. Nothing is
// dropped for age or count.
PathHistory normalize_path_history(PathHistory history);

}  // namespace brovanthe
