/*
 * Finds one conversation's session file and turns its message lines into a single text.
 * read_codex_transcript trims the id, find_session_file picks the file by name or by content, and
 * transcript_item makes an item of each parsed line, or an empty string that is dropped. Lines are
 * read one at a time, and one that does not parse is passed over, so a half-written line costs
 * only itself. session_transcript is the way in by target and goes on to the reader for Codex
 * alone.
 */
#include "agents/codex_transcript.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "agents/json_key_paths.h"
#include "base/utf8_text.h"
#include "platform/folder_walk.h"
#include "platform/line_reader.h"

namespace brovanthe::agents {
namespace {

using std::filesystem::path;

constexpr std::size_t kContentMatchLines = 20;

bool names_id_in_first_lines(const path& file, std::string_view id) {
  auto reader = platform::LineReader::open(file);
  if (!reader) return false;
  // Lines are counted, not documents: one that does not parse still uses up one of the 20.
  for (std::size_t i = 0; i < kContentMatchLines; ++i) {
    auto line = reader->next_line();
    if (!line) return false;
    auto document = parse_json_document(*line);
    if (!document) continue;
    // The whole trimmed id must be equal here, while the name test in find_session_file accepts
    // the id anywhere in the name.
    if (first_string_at(*document, kCodexIdPaths) == id) return true;
  }
  return false;
}

std::optional<path> find_session_file(std::string_view id, const std::optional<std::filesystem::path>& home) {
  if (!home) return std::nullopt;
  std::optional<path> content_match;
  auto folders = platform::list_files_below(*home / ".codex" / "sessions", ".jsonl");
  if (!folders) return std::nullopt;
  for (const auto& folder : *folders) {
    for (const auto& name : folder.file_names) {
      auto file = folder.path / name;
      // A name match ends the search at once and wins even over a content match found in an
      // earlier file.
      if (is_valid_utf8(name) && name.find(id) != std::string::npos) return file;
      // Once a content match is set, no more files are opened, but the walk goes on because a
      // later name may still hold the id.
      if (!content_match && names_id_in_first_lines(file, id)) content_match = std::move(file);
    }
  }
  return content_match;
}

// A type that is not a string equals neither literal, so it gets the empty label and
// transcript_item drops the line.
std::string_view label_of(const nlohmann::json& payload_type) {
  if (payload_type == "user_message") return "›";
  if (payload_type == "agent_message") return "•";
  return {};
}

// The item of one line: "{label} {trimmed message}", or empty.
std::string transcript_item(const nlohmann::json& line) {
  auto type = line.find("type");
  auto payload = line.find("payload");
  if (type == line.end() || *type != "event_msg" || payload == line.end() || !payload->is_object()) return {};
  auto payload_type = payload->find("type");
  auto message = payload->find("message");
  if (payload_type == payload->end() || message == payload->end() || !message->is_string()) return {};
  auto label = label_of(*payload_type);
  auto text = trim_white_space(message->get_ref<const std::string&>());
  if (label.empty() || text.empty()) return {};
  std::string item(label);
  item += ' ';
  item += text;
  return item;
}

}  // namespace

std::optional<std::string> read_codex_transcript(std::string_view conversation_id,
                                                 const std::optional<std::filesystem::path>& home) {
  auto id = trim_white_space(conversation_id);
  if (id.empty()) return std::nullopt;
  auto session_file = find_session_file(id, home);
  if (!session_file) return std::nullopt;
  auto reader = platform::LineReader::open(*session_file);
  if (!reader) return std::nullopt;

  std::string transcript;
  while (auto line = reader->next_line()) {
    auto document = parse_json_document(*line);
    if (!document) continue;
    auto item = transcript_item(*document);
    if (item.empty()) continue;
    // The separator goes before every item but the first, so the text neither starts nor ends with
    // an empty line.
    if (!transcript.empty()) transcript += "\n\n";
    transcript += item;
  }
  if (transcript.empty()) return std::nullopt;
  return transcript;
}

std::optional<std::string> session_transcript(TerminalTarget target, std::string_view resume_id,
                                              const std::optional<std::filesystem::path>& home) {
  if (target != TerminalTarget::Codex) return std::nullopt;
  return read_codex_transcript(resume_id, home);
}

}  // namespace brovanthe::agents
