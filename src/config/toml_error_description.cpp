#include "config/toml_error_description.h"

#include <toml++/toml.h>

#include <optional>

#include "base/ascii_text.h"

namespace brovanthe {
namespace {

constexpr auto npos = std::string_view::npos;

// Whether `text` is one whole TOML key: bare, quoted or dotted.
bool is_key(std::string_view text) {
  if (text.empty()) return false;
  try {
    (void)toml::parse(std::string(text) + " = 0\n");
    return true;
  } catch (const toml::parse_error&) {
    return false;
  }
}

// The key of the pair whose value starts at `value`: what stands before its "=", from the line's
// start or an inline table's "{" or ",".
std::optional<std::string_view> pair_key(std::string_view line, std::size_t value) {
  if (value == 0) return std::nullopt;
  const std::size_t equals = line.rfind('=', value - 1);
  if (equals == npos) return std::nullopt;
  const std::size_t before = line.find_last_of("{,", equals);
  const std::size_t start = before == npos ? 0 : before + 1;
  const std::string_view key = trim_blanks(line.substr(start, equals - start));
  if (!is_key(key)) return std::nullopt;
  return key;
}

// The key of the table header that `line` is: "[key]" or "[[key]]", then at most a comment.
std::optional<std::string_view> header_key(std::string_view line) {
  line = trim_blanks(line);
  if (!line.starts_with('[')) return std::nullopt;
  const std::string_view closing = line.starts_with("[[") ? "]]" : "]";
  const std::size_t start = closing.size();
  // A quoted key may hold the closing bracket: the first end that leaves a key and a comment holds.
  for (std::size_t close = line.find(closing, start); close != npos; close = line.find(closing, close + 1)) {
    const std::string_view rest = trim_blanks(line.substr(close + closing.size()));
    const std::string_view key = trim_blanks(line.substr(start, close - start));
    if ((rest.empty() || rest.front() == '#') && is_key(key)) return key;
  }
  return std::nullopt;
}

constexpr std::string_view kPair = "parsing key-value pair: ";
constexpr std::string_view kHeader = "parsing table header: ";

// A pair or a header refused for its key, which toml++ quotes.
bool names_a_key(std::string_view description) {
  const bool pair = description.starts_with(kPair);
  if (!pair && !description.starts_with(kHeader)) return false;
  const std::string_view problem = description.substr(pair ? kPair.size() : kHeader.size());
  return problem.starts_with("cannot redefine existing ") || problem.starts_with("cannot insert '");
}

std::string with_key_as_written(std::string_view description, std::string_view line, std::size_t fault) {
  const bool pair = description.starts_with(kPair);
  const std::size_t open = description.find('\'');
  const std::size_t close = description.rfind('\'');
  if (open == npos || close == open) return std::string(description);
  const auto key = pair ? pair_key(line, fault) : header_key(line);
  std::string mended(description.substr(0, open));
  if (key) {
    mended.append("'").append(*key).append("'");
  } else {
    mended.resize(mended.find_last_not_of(' ') + 1);
  }
  mended.append(description.substr(close + 1));
  return mended;
}

// What toml++ saw, as a reader names it: a character alone it writes escaped ("saw '\\n'"), a word
// with the character that ended it, often a line break ("saw 'tru\n'"). None when it is neither.
std::optional<std::string> readable_sight(std::string_view seen) {
  if (seen == "\\n" || seen == "\\r") return "the end of the line";
  if (seen == "\\t") return "a tab";
  const std::size_t typed_end = seen.find_last_not_of(" \t\r\n");
  if (typed_end != npos) return "'" + std::string(seen.substr(0, typed_end + 1)) + "'";
  if (seen.find_first_of("\r\n") != npos) return "the end of the line";
  if (seen.find('\t') != npos) return "a tab";
  if (!seen.empty()) return "a space";
  return std::nullopt;
}

std::string with_sight_as_typed(std::string_view description) {
  constexpr std::string_view kSaw = ", saw '";
  const std::size_t at = description.find(kSaw);
  if (at == npos || at + kSaw.size() >= description.size() || !description.ends_with('\'')) {
    return std::string(description);
  }
  const std::size_t from = at + kSaw.size();
  const auto sight = readable_sight(description.substr(from, description.size() - 1 - from));
  if (!sight) return std::string(description);
  return std::string(description.substr(0, at)) + ", saw " + *sight;
}

}  // namespace

std::string readable_toml_description(std::string_view description, std::string_view line,
                                      std::size_t fault) {
  if (names_a_key(description)) return with_key_as_written(description, line, fault);
  return with_sight_as_typed(description);
}

}  // namespace brovanthe
