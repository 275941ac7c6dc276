/*
 * Keeps the list of opened folders, with the text from display_path as the one form in which paths
 * are compared, keyed and stored. upsert_path_history edits a list in place and leaves its order
 * alone, while normalize_path_history rebuilds a list: it rewrites each entry, merges those with
 * equal keys and sorts the rest. A list that did not go through normalize_path_history may
 * therefore hold stale keys or two entries for one folder.
 */
#include "app/history/path_history.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "base/ascii_text.h"
#include "base/utf8_text.h"

namespace brovanthe {
namespace {

constexpr std::string_view kVerbatimUncPrefix = "\\\\?\\UNC\\";
constexpr std::string_view kVerbatimPrefix = "\\\\?\\";

bool has_resume_id(const PathHistoryEntry& entry) {
  return !trim_white_space(entry.resume_session_id).empty();
}

// Whether `later`, met after `earlier` in the list, replaces it.
bool replaces(const PathHistoryEntry& later, const PathHistoryEntry& earlier) {
  // A resume id outranks time: an entry from second 5 with an id replaces one from second 10
  // without. Only when both or neither have one do the times decide, and a tie goes to the later
  // entry.
  if (has_resume_id(later) != has_resume_id(earlier)) return has_resume_id(later);
  return later.last_access_epoch_secs >= earlier.last_access_epoch_secs;
}

}  // namespace

std::string display_path(std::string_view path) {
  // The trimmed view points into this copy, so the copy has to stay alive until a result string is
  // built from it.
  const std::string valid = to_valid_utf8(path);
  std::string_view text = trim_white_space(valid);
  // The longer prefix must be tested first because it begins with the shorter one.
  // `\\?\UNC\srv\share` becomes `\\srv\share` here; the other test would leave `UNC\srv\share`.
  if (text.starts_with(kVerbatimUncPrefix)) {
    return "\\\\" + std::string(text.substr(kVerbatimUncPrefix.size()));
  }
  if (text.starts_with(kVerbatimPrefix)) return std::string(text.substr(kVerbatimPrefix.size()));
  return std::string(text);
}

bool same_display_path(std::string_view a, std::string_view b) { return display_path(a) == display_path(b); }

std::string path_history_key(std::string_view path) {
  return fmt::format("{}:{}", target_name(TerminalTarget::Quenderly), display_path(path));
}

bool history_entry_matches(const PathHistoryEntry& entry, std::string_view path, TerminalTarget target) {
  return entry.last_target == target && display_path(entry.path) == display_path(path);
}

std::uint64_t unix_seconds_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

void upsert_path_history(PathHistory& history, std::string_view folder, TerminalTarget target,
                         std::string_view resume_session_id, std::uint64_t now) {
  const std::string key = path_history_key(folder);
  auto found = std::find_if(history.begin(), history.end(), [&](const PathHistoryEntry& entry) {
    // The second test finds an entry of this folder and target whose stored id is not in the
    // current key form; the update below then gives it that key.
    return entry.entry_id == key || history_entry_matches(entry, folder, target);
  });
  if (found == history.end()) {
    history.push_back({key, display_path(folder), now, target, std::string(resume_session_id)});
    return;
  }
  found->path = display_path(folder);
  found->last_access_epoch_secs = now;
  found->last_target = target;
  found->entry_id = key;
  // A blank id leaves the entry's earlier one in place, so opening a folder without a conversation
  // does not lose it.
  if (!trim_white_space(resume_session_id).empty()) found->resume_session_id = resume_session_id;
}

bool compare_recent_first(const PathHistoryEntry& a, const PathHistoryEntry& b) {
  if (a.last_access_epoch_secs != b.last_access_epoch_secs) {
    return a.last_access_epoch_secs > b.last_access_epoch_secs;
  }
  return ascii_lowercase(a.path) < ascii_lowercase(b.path);
}

PathHistory normalize_path_history(PathHistory history) {
  PathHistory retained;
  std::unordered_map<std::string, std::size_t> position_of_key;
  for (auto& entry : history) {
    // The path comes first because the key is built from it.
    entry.path = display_path(entry.path);
    entry.resume_session_id = std::string(trim_white_space(entry.resume_session_id));
    entry.entry_id = path_history_key(entry.path);
    // The map holds positions and not pointers, since push_back may move the entries. With A, B, A
    // in the list, A gets 0 and B gets 1; the second A is not inserted, and if it wins it takes
    // over position 0, so the positions stay right.
    auto [slot, inserted] = position_of_key.try_emplace(entry.entry_id, retained.size());
    if (inserted) {
      retained.push_back(std::move(entry));
    } else if (replaces(entry, retained[slot->second])) {
      retained[slot->second] = std::move(entry);
    }
  }
  // Paths that differ only in A-Z case compare equal at equal times, and the stable sort keeps
  // those in list order.
  std::stable_sort(retained.begin(), retained.end(), compare_recent_first);
  return retained;
}

}  // namespace brovanthe
