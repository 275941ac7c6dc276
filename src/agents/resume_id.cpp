/*
 * Trims and checks a resume id before it is handed on. A missing or blank id gives none silently,
 * while one that breaks the rules gives none with a warning.
 */
#include "agents/resume_id.h"

#include <algorithm>

#include "base/log_targets.h"
#include "base/logging.h"
#include "base/utf8_text.h"

namespace brovanthe::agents {
namespace {

constexpr std::size_t kMaxResumeIdLength = 128;

// The ranges are ASCII only and independent of the locale, so each byte of a non-ASCII letter is
// refused.
bool is_id_char(char c) {
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  bool digit = c >= '0' && c <= '9';
  return letter || digit || c == '.' || c == '_' || c == ':' || c == '-';
}

}  // namespace

std::optional<std::string> accepted_resume_id(std::optional<std::string_view> resume_id) {
  if (!resume_id) return std::nullopt;
  auto id = trim_white_space(*resume_id);
  if (id.empty()) return std::nullopt;
  if (id.size() > kMaxResumeIdLength || id.front() == '-' || !std::all_of(id.begin(), id.end(), is_id_char)) {
    // Only the length is logged, which keeps the refused text out of the log.
    logger_for(log_targets::kAgents)->warn("ignoring unusable resume id ({} bytes)", id.size());
    return std::nullopt;
  }
  return std::string(id);
}

}  // namespace brovanthe::agents
