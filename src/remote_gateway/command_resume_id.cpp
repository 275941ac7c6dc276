/*
 * Finds the id after a "resume" token by splitting the command line into tokens and taking the one
 * behind the first match.
 */
#include "remote_gateway/command_resume_id.h"

#include <vector>

#include "base/ascii_text.h"
#include "base/utf8_text.h"

namespace brovanthe {
namespace {

// Tokens separated by runs of Unicode white space; bytes that are not UTF-8 belong to tokens.
std::vector<std::string_view> split_at_white_space(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t token_start = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t start = position;
    next_code_point(text, position);
    const std::string_view character = text.substr(start, position - start);
    // A character that trims to nothing is white space; anything else extends the current token.
    if (!trim_white_space(character).empty()) continue;
    // Within a run of white space the two are equal, so no empty token is added.
    if (start > token_start) tokens.push_back(text.substr(token_start, start - token_start));
    token_start = position;
  }
  if (text.size() > token_start) tokens.push_back(text.substr(token_start));
  return tokens;
}

}  // namespace

std::optional<std::string> command_resume_id(std::string_view command) {
  const auto tokens = split_at_white_space(command);
  // Written as `i + 1 <` so that an empty list cannot wrap below zero; "tool resume 12" gives
  // "12", "tool --resume 12" nothing.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (equals_ignoring_ascii_case(tokens[i], "resume")) return std::string(tokens[i + 1]);
  }
  return std::nullopt;
}

}  // namespace brovanthe
