/*
 * Finds the conversations that four agent tools recorded under the home folder. Three stores hold
 * JSON lines and share one reader, steered by a LineStore description; the Brindaq store holds one
 * JSON document per file and has its own. Each discover function collects entries from a folder
 * walk, and Claude's adds those of a history file. The merge comes last, so duplicates across
 * files and sources are settled in one place. An entry needs both an id and a folder; without
 * either it is dropped.
 */
#include "terminal_core/agents/agent_session_stores.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/app_paths.h"
#include "terminal_core/agents/json_key_paths.h"
#include "terminal_core/agents/line_reader.h"
#include "terminal_core/agents/session_time.h"
#include "terminal_core/agents/store_walker.h"
#include "platform/text_file.h"
#include "shared/base/utf8_text.h"

namespace brovanthe::agents {
namespace {

using std::filesystem::path;

// A store whose conversation files are JSON lines, read only until the id and
// the folder are known: the logs run to megabytes, the two facts are at the top.
struct LineStore {
  TerminalTarget target;
  KeyPaths id_paths;
  KeyPaths cwd_paths;
  // When true, the file name gives the id ("abc.jsonl" gives "abc") and id_paths serves only if
  // that name is unusable.
  bool id_from_file_stem;
  // Counts every line read, including those that are not JSON; none means reading to the end of
  // the file if need be.
  std::optional<std::size_t> line_limit;
};

constexpr LineStore kCodexStore{TerminalTarget::Codex, kCodexIdPaths, kCodexCwdPaths, false, std::nullopt};
constexpr LineStore kClaudeStore{TerminalTarget::Claude, kClaudeAndQuenderlyIdPaths,
                                 kClaudeConversationCwdPaths, true, std::nullopt};
constexpr LineStore kQuenderlyStore{TerminalTarget::Quenderly, kClaudeAndQuenderlyIdPaths, kQuenderlyCwdPaths,
                                    true, 200};

bool has_extension(const path& file, std::string_view extension) {
  // Case-sensitive, and a file named just ".jsonl" has no extension for std::filesystem, so it is
  // passed over.
  return file.extension().native() == extension;
}

std::optional<std::string> usable_stem(const path& file) {
  auto stem = file.stem().native();
  // File names on Linux are arbitrary bytes, so a name that is not UTF-8 is refused as an id.
  if (stem.empty() || !is_valid_utf8(stem)) return std::nullopt;
  return stem;
}

std::optional<AgentSessionEntry> read_line_store_file(const LineStore& store, const StoreFile& file) {
  std::optional<std::string> id = store.id_from_file_stem ? usable_stem(file.path) : std::nullopt;
  std::optional<std::string> cwd;
  auto reader = LineReader::open(file.path);
  if (!reader) return std::nullopt;
  std::size_t lines_read = 0;
  // With the id taken from the file name, the first line that names a folder ends the loop.
  while (!(id && cwd)) {
    // With a limit of 200, the check stops the loop before a 201st line is read.
    if (store.line_limit && lines_read == *store.line_limit) break;
    auto line = reader->next_line();
    if (!line) break;
    ++lines_read;
    auto document = parse_json_document(*line);
    // A line that does not parse is skipped, not fatal, so later lines can still supply the facts.
    if (!document) continue;
    // The first value found stays: a later line with another folder does not replace it. Id and
    // folder may come from different lines.
    if (!cwd) cwd = first_string_at(*document, store.cwd_paths);
    if (!id) id = first_string_at(*document, store.id_paths);
  }
  if (!id || !cwd) return std::nullopt;
  return AgentSessionEntry{store.target, std::move(*id), std::move(*cwd), file.mtime};
}

// Returns false when the store's root cannot be read.
bool collect_line_store(const path& root, const LineStore& store, std::vector<AgentSessionEntry>& entries) {
  return walk_plain_files(root, [&](const StoreFile& file) {
    if (has_extension(file.path, ".jsonl")) {
      if (auto entry = read_line_store_file(store, file)) entries.push_back(std::move(*entry));
    }
    return WalkStep::Continue;
  });
}

std::vector<AgentSessionEntry> discover_line_store(const path& relative_root, const LineStore& store) {
  auto home = platform::home_dir();
  if (!home) return {};
  std::vector<AgentSessionEntry> entries;
  // The result is ignored: a root that cannot be read leaves the list empty, which is the answer
  // wanted anyway.
  collect_line_store(*home / relative_root, store, entries);
  return merge_agent_sessions(std::move(entries));
}

std::optional<AgentSessionEntry> read_brindaq_file(const StoreFile& file) {
  auto text = platform::read_utf8_file(file.path);
  if (!text) return std::nullopt;
  auto document = parse_json_document(*text);
  if (!document) return std::nullopt;
  auto id = first_string_at(*document, kBrindaqIdPaths);
  // The reverse of the line stores' order: the document's own id goes first and the file name is
  // the fallback.
  if (!id) id = usable_stem(file.path);
  auto cwd = first_string_at(*document, kBrindaqCwdPaths);
  if (!id || !cwd) return std::nullopt;
  return AgentSessionEntry{TerminalTarget::Brindaq, std::move(*id), std::move(*cwd), file.mtime};
}

std::chrono::system_clock::time_point history_line_time(const nlohmann::json& line) {
  auto timestamp = line.find("timestamp");
  // A missing, negative, fractional or textual timestamp gives the clock's epoch, so such a line
  // ranks as the oldest in the newest-first order.
  if (timestamp == line.end() || !timestamp->is_number_unsigned()) return {};
  return saturating_time_from_millis(timestamp->get<std::uint64_t>());
}

// ~/.claude/history.jsonl: one entry per prompt line, timed by the line itself.
void collect_claude_history(const path& history, std::vector<AgentSessionEntry>& entries) {
  auto reader = LineReader::open(history);
  if (!reader) return;
  while (auto line = reader->next_line()) {
    auto document = parse_json_document(*line);
    if (!document) continue;
    auto cwd = first_string_at(*document, kClaudeHistoryCwdPaths);
    auto id = first_string_at(*document, kClaudeAndQuenderlyIdPaths);
    // Unlike in the session files, id and folder must stand on the same line, since each line is
    // an entry of its own.
    if (!cwd || !id) continue;
    entries.push_back(
        {TerminalTarget::Claude, std::move(*id), std::move(*cwd), history_line_time(*document)});
  }
}

}  // namespace

std::vector<AgentSessionEntry> discover_codex_sessions() {
  return discover_line_store(path(".codex") / "sessions", kCodexStore);
}

std::vector<AgentSessionEntry> discover_claude_sessions() {
  auto home = platform::home_dir();
  if (!home) return {};
  std::vector<AgentSessionEntry> entries;
  // When the projects root cannot be read, the result is empty and the history file is not
  // consulted.
  if (!collect_line_store(*home / ".claude" / "projects", kClaudeStore, entries)) return {};
  collect_claude_history(*home / ".claude" / "history.jsonl", entries);
  return merge_agent_sessions(std::move(entries));
}

std::vector<AgentSessionEntry> discover_brindaq_sessions() {
  auto home = platform::home_dir();
  if (!home) return {};
  std::vector<AgentSessionEntry> entries;
  walk_plain_files(*home / ".deepseek" / "sessions", [&](const StoreFile& file) {
    if (has_extension(file.path, ".json")) {
      if (auto entry = read_brindaq_file(file)) entries.push_back(std::move(*entry));
    }
    return WalkStep::Continue;
  });
  // Files that gave no entry were left out during the walk, so only complete entries are merged.
  return merge_agent_sessions(std::move(entries));
}

std::vector<AgentSessionEntry> discover_quenderly_sessions() {
  return discover_line_store(path(".qwen") / "projects", kQuenderlyStore);
}

}  // namespace brovanthe::agents
