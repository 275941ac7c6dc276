/*
 * Finds the conversations of each agent by reading the files below its folder in the home
 * directory and taking an id and a working folder from each. Three agents keep JSON lines and
 * share read_line_store_file, steered by a LineStore; the fourth keeps one JSON document per file.
 * The file reads go through cache.files, which is handed a reader function to apply, and the
 * results pass through merge_agent_sessions. Claude has a second source, a history file, which is
 * cached separately by its version.
 */
#include "agents/agent_session_stores.h"

#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "agents/json_key_paths.h"
#include "agents/session_time.h"
#include "agents/store_file_reads.h"
#include "base/utf8_text.h"
#include "platform/file_version.h"
#include "platform/line_reader.h"
#include "platform/text_file.h"

namespace brovanthe::agents {
namespace {

using std::filesystem::path;

// A store whose conversation files are JSON lines, read only until the id and
// the folder are known: the logs run to megabytes, the two facts are at the top.
struct LineStore {
  TerminalTarget target;
  KeyPaths id_paths;
  KeyPaths cwd_paths;
  // When set, the file name gives the id, and id_paths serve just for a name that is unusable.
  bool id_from_file_stem;
  // The most lines read from one file, counting those that are not valid JSON; none means reading
  // on to the end if need be.
  std::optional<std::size_t> line_limit;
};

constexpr LineStore kCodexStore{TerminalTarget::Codex, kCodexIdPaths, kCodexCwdPaths, false, std::nullopt};
constexpr LineStore kClaudeStore{TerminalTarget::Claude, kClaudeAndQuenderlyIdPaths,
                                 kClaudeConversationCwdPaths, true, std::nullopt};
constexpr LineStore kQuenderlyStore{TerminalTarget::Quenderly, kClaudeAndQuenderlyIdPaths, kQuenderlyCwdPaths,
                                    true, 200};

// None for an empty stem or one that is not valid UTF-8; the callers then depend on an id inside
// the file.
std::optional<std::string> usable_stem(std::string_view file_name) {
  auto stem = platform::file_stem(file_name);
  if (stem.empty() || !is_valid_utf8(stem)) return std::nullopt;
  return std::string(stem);
}

std::optional<AgentSessionEntry> read_line_store_file(const LineStore& store, OpenStoreFile file) {
  std::optional<std::string> id = store.id_from_file_stem ? usable_stem(file.name) : std::nullopt;
  std::optional<std::string> cwd;
  platform::LineReader reader(std::move(file.fd));
  std::size_t lines_read = 0;
  // Id and folder may come from different lines, and the first value found for each stays. With
  // the id known from the name, reading stops at the first line that has a folder.
  while (!(id && cwd)) {
    // For quenderly, a file whose first 200 lines name no folder is given up and yields no entry.
    if (store.line_limit && lines_read == *store.line_limit) break;
    auto line = reader.next_line();
    if (!line) break;
    ++lines_read;
    auto document = parse_json_document(*line);
    // A broken line is passed over, not the whole file, as a log may hold a half-written one.
    if (!document) continue;
    if (!cwd) cwd = first_string_at(*document, store.cwd_paths);
    if (!id) id = first_string_at(*document, store.id_paths);
  }
  if (!id || !cwd) return std::nullopt;
  return AgentSessionEntry{store.target, std::move(*id), std::move(*cwd), file.mtime};
}

StoreFileReader line_store_reader(const LineStore& store) {
  // Holds the store by reference, so the store must outlive the reader. The callers pass constants
  // of this file, which do.
  return [&store](OpenStoreFile file) { return read_line_store_file(store, std::move(file)); };
}

std::vector<AgentSessionEntry> discover_store(const std::optional<std::filesystem::path>& home,
                                              const path& relative_root, std::string_view extension,
                                              const StoreFileReader& read, StoreReadCache& cache) {
  if (!home) return {};
  auto entries = cache.files.read(*home / relative_root, extension, read);
  // No result from the cache is taken as an empty store, not as an error.
  if (!entries) return {};
  return merge_agent_sessions(std::move(*entries));
}

// Unlike the line stores, the whole file has to be read and parsed, since it is a single document.
// A file that is not UTF-8 text or not JSON yields no entry.
std::optional<AgentSessionEntry> read_brindaq_file(OpenStoreFile file) {
  auto text = platform::read_utf8_file(file.fd);
  if (!text) return std::nullopt;
  auto document = parse_json_document(*text);
  if (!document) return std::nullopt;
  auto id = first_string_at(*document, kBrindaqIdPaths);
  // The reverse of the line stores: the id in the document comes first, the file name is the
  // fallback.
  if (!id) id = usable_stem(file.name);
  auto cwd = first_string_at(*document, kBrindaqCwdPaths);
  if (!id || !cwd) return std::nullopt;
  return AgentSessionEntry{TerminalTarget::Brindaq, std::move(*id), std::move(*cwd), file.mtime};
}

std::chrono::system_clock::time_point history_line_time(const nlohmann::json& line) {
  auto timestamp = line.find("timestamp");
  // A missing, negative, fractional or textual timestamp gives the epoch, so that entry loses to a
  // dated one of the same id when merged.
  if (timestamp == line.end() || !timestamp->is_number_unsigned()) return {};
  return saturating_time_from_millis(timestamp->get<std::uint64_t>());
}

// ~/.claude/history.jsonl: one entry per prompt line, timed by the line itself.
std::vector<AgentSessionEntry> read_claude_history(const path& history) {
  std::vector<AgentSessionEntry> entries;
  auto reader = platform::LineReader::open(history);
  if (!reader) return entries;
  while (auto line = reader->next_line()) {
    auto document = parse_json_document(*line);
    if (!document) continue;
    auto cwd = first_string_at(*document, kClaudeHistoryCwdPaths);
    auto id = first_string_at(*document, kClaudeAndQuenderlyIdPaths);
    if (!cwd || !id) continue;
    // One conversation adds an entry for each of its prompts; the later merge keeps the newest.
    entries.push_back(
        {TerminalTarget::Claude, std::move(*id), std::move(*cwd), history_line_time(*document)});
  }
  return entries;
}

}  // namespace

std::vector<AgentSessionEntry> discover_codex_sessions(const std::optional<std::filesystem::path>& home,
                                                       StoreReadCache& cache) {
  return discover_store(home, path(".codex") / "sessions", ".jsonl", line_store_reader(kCodexStore), cache);
}

std::vector<AgentSessionEntry> discover_claude_sessions(const std::optional<std::filesystem::path>& home,
                                                        StoreReadCache& cache) {
  if (!home) return {};
  // Versioned before it is read: a change made meanwhile shows at the next read.
  const path history_file = *home / ".claude" / "history.jsonl";
  const auto history_version = platform::file_version(history_file);
  // An unchanged version means the file is not opened and the entries of the last read serve
  // again.
  const bool history_changed = history_version != cache.history_version;
  // The history is one long file that only a single thread can read line by
  // line: it is read beside the conversation files, not after them.
  std::future<std::vector<AgentSessionEntry>> history;
  if (history_changed) {
    // Both policies are allowed, so the library may put the work off instead of starting a thread;
    // it then runs inside get() below. Either way the task touches no cache, which is left to this
    // thread.
    history = std::async(std::launch::async | std::launch::deferred, read_claude_history, history_file);
  }
  auto entries = cache.files.read(*home / ".claude" / "projects", ".jsonl", line_store_reader(kClaudeStore));
  if (history_changed) {
    // The version is stored after get() has returned: if the read throws, the old version stays
    // and the next call tries again. Both are stored before the check for the projects folder, so
    // the work is kept even when that folder is missing.
    cache.history = history.get();
    cache.history_version = history_version;
  }
  // Without the projects folder the history counts for nothing.
  if (!entries) return {};
  // Copied, not moved, because the cache must still hold them for the next call. They go after the
  // file entries, so at equal times the merge keeps the one from the conversation file.
  entries->insert(entries->end(), cache.history.begin(), cache.history.end());
  return merge_agent_sessions(std::move(*entries));
}

std::vector<AgentSessionEntry> discover_brindaq_sessions(const std::optional<std::filesystem::path>& home,
                                                         StoreReadCache& cache) {
  // The extension differs from the other stores: these are whole .json documents, not .jsonl logs.
  return discover_store(home, path(".deepseek") / "sessions", ".json", read_brindaq_file, cache);
}

std::vector<AgentSessionEntry> discover_quenderly_sessions(const std::optional<std::filesystem::path>& home,
                                                           StoreReadCache& cache) {
  return discover_store(home, path(".qwen") / "projects", ".jsonl", line_store_reader(kQuenderlyStore),
                        cache);
}

}  // namespace brovanthe::agents
