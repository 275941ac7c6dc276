/*
 * Turns the page's text messages into typed events and posts them. A message is cut into fields,
 * the first of which selects the event while the next ones supply its text or coordinates.
 * Whatever does not fit yields no event, and nothing is posted for it.
 */
#include "app/window_host/ipc_message.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace brovanthe {
namespace {

// The views point into `message` and last only as long as its characters do.
std::vector<std::string_view> split_fields(std::string_view message) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // The extra step at the end closes the last field, so even an empty message gives one (empty)
  // field, and "mousedown:3,4" gives three.
  for (std::size_t i = 0; i <= message.size(); ++i) {
    if (i == message.size() || message[i] == ':' || message[i] == ',') {
      fields.push_back(message.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

// A decimal integer with an optional sign and at least one digit, nothing else.
std::optional<std::int32_t> parse_coordinate(std::string_view field) {
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty()) return std::nullopt;
  // Without this check "+-5" would lose its plus and then parse as -5.
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parsed with the sign so that -2147483648 is in range.
  std::string digits = negative ? "-" : "";
  digits.append(field);
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits alone can still overflow: 2147483648 is refused here.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

template <typename Pointer>
std::optional<DesktopUserEvent> pointer_event(const std::vector<std::string_view>& fields) {
  // Fields after the second coordinate are ignored.
  if (fields.size() < 3) return std::nullopt;
  auto x = parse_coordinate(fields[1]);
  auto y = parse_coordinate(fields[2]);
  if (!x || !y) return std::nullopt;
  return Pointer{*x, *y};
}

}  // namespace

std::optional<DesktopUserEvent> parse_ipc_message(std::string_view message) {
  const auto fields = split_fields(message);
  // front() is valid because split_fields returns at least one field.
  const std::string_view name = fields.front();
  if (name == "minimize") return Minimize{};
  if (name == "maximize") return Maximize{};
  if (name == "drag_window") return DragWindow{};
  if (name == "close") return Close{};
  if (name == "check_clipboard" || name == "paste_clipboard" || name == "locale") {
    if (fields.size() < 2) return std::nullopt;
    // Copied because the event may outlive the message. The text ends at the next separator:
    // "locale:a,b" gives "a".
    std::string text(fields[1]);
    if (name == "check_clipboard") return CheckClipboard{std::move(text)};
    if (name == "paste_clipboard") return PasteClipboard{std::move(text)};
    return Locale{std::move(text)};
  }
  if (name == "mousedown") return pointer_event<MouseDown>(fields);
  if (name == "mousemove") return pointer_event<MouseMove>(fields);
  return std::nullopt;
}

void handle_ipc_message(DesktopEventPoster& poster, std::string_view message) {
  if (auto event = parse_ipc_message(message)) poster.post(std::move(*event));
}

void on_page_load(DesktopEventPoster& poster, PageLoadKind kind, std::string_view) {
  if (kind == PageLoadKind::Finished) poster.post(PageLoaded{});
}

}  // namespace brovanthe
