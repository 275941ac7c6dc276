/*
 * Looks for each "://" in a text, copies what stands before it unchanged and has append_cleaned
 * shorten the URL behind it, which runs to the next white space, quote or angle bracket.
 */
#include "app/online/exchange/url_secrets.h"

#include <cctype>

namespace brovanthe {
namespace {

bool ends_url(char c) {
  // The cast is needed because a char may be negative, for which std::isspace is undefined.
  return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '"' || c == '\'' || c == '<' || c == '>';
}

// One URL's text from its scheme separator on: the authority without user info, the path kept.
void append_cleaned(std::string& out, std::string_view rest) {
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  // The last "@" is taken, so a password that holds one goes too: "u:p@q@host" leaves "host".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  out += authority;
  if (authority_end == std::string_view::npos) return;
  const std::string_view tail = rest.substr(authority_end);
  out += tail.substr(0, tail.find_first_of("?#"));
}

}  // namespace

std::string without_url_secrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t position = 0;
  while (true) {
    const std::size_t separator = text.find("://", position);
    if (separator == std::string_view::npos) break;
    std::size_t end = separator + 3;
    while (end < text.size() && !ends_url(text[end])) ++end;
    out += text.substr(position, separator + 3 - position);
    append_cleaned(out, text.substr(separator + 3, end - separator - 3));
    position = end;
  }
  out += text.substr(position);
  return out;
}

}  // namespace brovanthe
