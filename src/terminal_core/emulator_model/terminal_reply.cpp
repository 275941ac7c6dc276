/*
 * Decides by strict matching whether a terminal reply has one of a few accepted forms. The
 * introducer selects the branch, the introducer and any terminator are stripped, and the body left
 * over must match that family's grammar from end to end. Because the accepted bodies have no room
 * for an escape character, a second sequence appended to a valid one makes the whole reply fail.
 */
#include "terminal_core/emulator_model/terminal_reply.h"

#include <array>
#include <optional>

namespace brovanthe {
namespace {

// The 7-bit and the 8-bit form of a control: the emulator writes 8-bit
// controls once the child has switched them on (S8C1T).
using ControlForms = std::array<std::string_view, 2>;

constexpr ControlForms kCsi = {"\x1b[", "\x9b"};
constexpr ControlForms kDcs = {"\x1bP", "\x90"};
constexpr ControlForms kStringTerminator = {"\x1b\\", "\x9c"};

// Gives the text after whichever form matched, as a view into the caller's string, or nothing when
// neither does.
std::optional<std::string_view> after_prefix(std::string_view text, ControlForms prefixes) {
  for (std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return text.substr(prefix.size());
  }
  return std::nullopt;
}

std::optional<std::string_view> before_suffix(std::string_view text, ControlForms suffixes) {
  for (std::string_view suffix : suffixes) {
    if (text.ends_with(suffix)) return text.substr(0, text.size() - suffix.size());
  }
  return std::nullopt;
}

// Parameters, then one of `finals`.
bool is_numeric_sequence(std::string_view body, std::string_view finals) {
  // The empty check must come first, since back() needs a character.
  if (body.empty() || finals.find(body.back()) == std::string_view::npos) return false;
  body.remove_suffix(1);
  // The space and the quote belong to the finals of DECSCUSR and DECSCA. Having no parameters at
  // all also passes, so a bare "m" is accepted.
  return body.find_first_not_of("0123456789;:?>$ \"") == std::string_view::npos;
}

bool is_setting_report(std::string_view body) {
  if (body == "0$r") return true;
  // The SGR, DECSTBM, DECSLRM, DECSCUSR and DECSCA reports.
  return body.starts_with("1$r") && is_numeric_sequence(body.substr(3), "mrsq");
}

bool is_hex_component(std::string_view text) {
  return text.size() == 4 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// "4;index;rgb:…", "10;rgb:…", "11;rgb:…" or "12;rgb:…".
bool is_color_report(std::string_view body) {
  // In "4;12;rgb:ffff/0000/8080" the match is at 4, leaving the code "4;12" and, five characters
  // on, the colour.
  const std::size_t rgb = body.find(";rgb:");
  if (rgb == std::string_view::npos) return false;
  const std::string_view code = body.substr(0, rgb);
  const bool known_code = code == "10" || code == "11" || code == "12" ||
                          (code.starts_with("4;") && code.size() > 2 && code.size() <= 5 &&
                           code.substr(2).find_first_not_of("0123456789") == std::string_view::npos);
  const std::string_view color = body.substr(rgb + 5);
  // The length is tested before the fixed positions are read, so a short colour fails without
  // indexing past its end.
  return known_code && color.size() == 14 && color[4] == '/' && color[9] == '/' &&
         is_hex_component(color.substr(0, 4)) && is_hex_component(color.substr(5, 4)) &&
         is_hex_component(color.substr(10, 4));
}

}  // namespace

bool is_sendable_terminal_reply(std::string_view reply) {
  if (auto body = after_prefix(reply, kCsi)) return is_numeric_sequence(*body, "Rncy");
  if (reply.starts_with("\x1b]")) {
    const std::string_view osc = reply.substr(2);
    if (osc.ends_with('\a')) return is_color_report(osc.substr(0, osc.size() - 1));
    if (osc.ends_with("\x1b\\")) return is_color_report(osc.substr(0, osc.size() - 2));
    return false;
  }
  auto dcs = after_prefix(reply, kDcs);
  if (!dcs) return false;
  auto body = before_suffix(*dcs, kStringTerminator);
  return body && is_setting_report(*body);
}

}  // namespace brovanthe
