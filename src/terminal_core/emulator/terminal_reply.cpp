#include "terminal_core/emulator/terminal_reply.h"

#include <array>
#include <optional>

namespace brovanthe {
namespace {

// The 7-bit and the 8-bit form of a control: libvterm writes 8-bit controls
// once the child has switched them on (S8C1T).
using ControlForms = std::array<std::string_view, 2>;

constexpr ControlForms kCsi = {"\x1b[", "\x9b"};
constexpr ControlForms kDcs = {"\x1bP", "\x90"};
constexpr ControlForms kStringTerminator = {"\x1b\\", "\x9c"};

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
  if (body.empty() || finals.find(body.back()) == std::string_view::npos) return false;
  body.remove_suffix(1);
  return body.find_first_not_of("0123456789;:?>$ \"") == std::string_view::npos;
}

bool is_setting_report(std::string_view body) {
  if (body == "0$r") return true;
  // The SGR, DECSTBM, DECSLRM, DECSCUSR and DECSCA reports.
  return body.starts_with("1$r") && is_numeric_sequence(body.substr(3), "mrsq");
}

}  // namespace

bool is_sendable_terminal_reply(std::string_view reply) {
  if (auto body = after_prefix(reply, kCsi)) return is_numeric_sequence(*body, "Rncy");
  auto dcs = after_prefix(reply, kDcs);
  if (!dcs) return false;
  auto body = before_suffix(*dcs, kStringTerminator);
  return body && is_setting_report(*body);
}

}  // namespace brovanthe
