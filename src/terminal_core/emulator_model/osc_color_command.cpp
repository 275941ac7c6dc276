/*
 * Turns the text of a colour command into changes to the overrides, or into reports for the
 * queries in it. Both entry points split the command at semicolons and go by the number in the
 * first field. Setting and asking are separate passes over the same text: a "?" does not parse as
 * a colour and so changes nothing, while the query pass skips each field that is not "?". A
 * command that mixes the two needs both calls, and the reports show the overrides as they stand at
 * that call.
 */
#include "terminal_core/emulator_model/osc_color_command.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "terminal_core/emulator_model/terminal_palette.h"

namespace brovanthe {
namespace {

constexpr std::size_t kPaletteSize = 256;
constexpr int kFirstDynamicCommand = 10;  // 10, 11, 12 set named colours 256, 257, 258
constexpr int kFirstDynamicResetCommand = 110;

// Gives at least one field, even for empty text, so callers read fields[0] unchecked. Empty fields
// are kept. The fields are views into `text`, whose characters must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator_char) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t separator = text.find(separator_char);
    fields.push_back(text.substr(0, separator));
    if (separator == std::string_view::npos) return fields;
    text.remove_prefix(separator + 1);
  }
}

// The whole field must be the number: a sign, a "0x" prefix, trailing characters or a value too
// large for unsigned give nothing.
std::optional<unsigned> parse_unsigned(std::string_view text, int base = 10) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::uint8_t> parse_scaled_component(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  const auto value = parse_unsigned(digits, 16);
  if (!value) return std::nullopt;
  const unsigned maximum = (1u << (4 * digits.size())) - 1;
  // Adding half the maximum rounds to the nearest step, and full scale gives 255 at any width: "f"
  // is (15 · 255 + 7) / 15 = 255, "8" is 2047 / 15 = 136.
  return static_cast<std::uint8_t>((*value * 255 + maximum / 2) / maximum);
}

std::optional<Rgb> parse_rgb_form(std::string_view body) {
  const std::vector<std::string_view> parts = split(body, '/');
  if (parts.size() != 3) return std::nullopt;
  Rgb rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto component = parse_scaled_component(parts[i]);
    if (!component) return std::nullopt;
    rgb[i] = *component;
  }
  return rgb;
}

std::optional<Rgb> parse_hash_form(std::string_view digits) {
  if (digits.empty() || digits.size() % 3 != 0 || digits.size() > 12) return std::nullopt;
  const std::size_t width = digits.size() / 3;
  Rgb rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto value = parse_unsigned(digits.substr(i * width, width), 16);
    if (!value) return std::nullopt;
    // Moves the digits to the top of 16 bits and keeps the high byte, with no scaling: "f" becomes
    // 0xf000, then 0xf0, where the rgb: form gives 0xff.
    rgb[i] = static_cast<std::uint8_t>((*value << (16 - 4 * width)) >> 8);
  }
  return rgb;
}

void set_palette_entries(const std::vector<std::string_view>& fields, ColorOverrides& overrides) {
  // Fields go in pairs after the command number; a last index without a colour is left out, and a
  // bad pair does not stop the later ones.
  for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
    const auto index = parse_unsigned(fields[i]);
    const auto rgb = parse_color_spec(fields[i + 1]);
    if (index && *index < kPaletteSize && rgb) overrides[*index] = *rgb;
  }
}

void reset_palette_entries(const std::vector<std::string_view>& fields, ColorOverrides& overrides) {
  // Only a bare "104" resets the whole palette, and the named colours from 256 on stay. "104;" has
  // a second, empty field and resets nothing.
  if (fields.size() == 1) {
    for (std::size_t i = 0; i < kPaletteSize; ++i) overrides[i].reset();
    return;
  }
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const auto index = parse_unsigned(fields[i]);
    if (index && *index < kPaletteSize) overrides[*index].reset();
  }
}

void set_dynamic_colors(std::size_t first, const std::vector<std::string_view>& fields,
                        ColorOverrides& overrides) {
  // A skipped field still uses up its colour: "10;?;#fff" leaves 256 and sets 257. Fields past the
  // cursor colour are ignored.
  for (std::size_t i = 1; i < fields.size() && first + i - 1 <= named_color::kCursor; ++i) {
    if (const auto rgb = parse_color_spec(fields[i])) overrides[first + i - 1] = *rgb;
  }
}

std::string color_report(std::string_view code, const Rgb& rgb, std::string_view terminator) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string report = "\x1b]";
  report += code;
  report += ";rgb:";
  for (std::size_t i = 0; i < 3; ++i) {
    // 16 bits per component: the byte written twice (0xab → abab).
    const std::uint8_t value = rgb[i];
    const char digits[] = {kHex[value >> 4], kHex[value & 15]};
    report.append(digits, 2).append(digits, 2);
    if (i < 2) report += '/';
  }
  report += terminator;
  return report;
}

Rgb color_in_use(const ColorOverrides& overrides, std::size_t number) {
  return resolve_cell_color(overrides, GridColor::named(static_cast<std::uint16_t>(number)),
                            number != named_color::kBackground);
}

}  // namespace

std::string answer_osc_color_queries(std::string_view command, const ColorOverrides& overrides,
                                     std::string_view terminator) {
  const std::vector<std::string_view> fields = split(command, ';');
  const auto code = parse_unsigned(fields[0]);
  std::string answers;
  if (!code) return answers;
  if (*code == 4) {
    for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
      const auto index = parse_unsigned(fields[i]);
      if (!index || *index >= kPaletteSize || fields[i + 1] != "?") continue;
      // Written from the parsed number, so a query for "007" is answered as 7.
      const std::string index_text = std::to_string(*index);
      answers += color_report("4;" + index_text, color_in_use(overrides, *index), terminator);
    }
  } else if (*code >= 10 && *code <= 12) {
    // Further fields stand for the next colours: "10;?;?" asks for 10 and 11.
    for (std::size_t i = 1; i < fields.size() && *code + i - 1 <= 12; ++i) {
      if (fields[i] != "?") continue;
      // For "11;?;?" the second query has i = 2: number 256 + 1 + 2 - 1 = 258, reported under code
      // 12.
      const std::size_t number = named_color::kForeground + (*code - kFirstDynamicCommand) + i - 1;
      answers += color_report(std::to_string(*code + i - 1), color_in_use(overrides, number), terminator);
    }
  }
  return answers;
}

std::optional<Rgb> parse_color_spec(std::string_view color_text) {
  if (color_text.size() > 4 && (color_text.substr(0, 4) == "rgb:" || color_text.substr(0, 4) == "RGB:")) {
    return parse_rgb_form(color_text.substr(4));
  }
  if (!color_text.empty() && color_text[0] == '#') return parse_hash_form(color_text.substr(1));
  return std::nullopt;
}

bool apply_osc_color_command(std::string_view command, ColorOverrides& overrides) {
  const std::vector<std::string_view> fields = split(command, ';');
  const auto code = parse_unsigned(fields[0]);
  if (!code) return false;
  switch (*code) {
    case 4:
      set_palette_entries(fields, overrides);
      return true;
    case 10:
    case 11:
    case 12:
      set_dynamic_colors(named_color::kForeground + (*code - kFirstDynamicCommand), fields, overrides);
      return true;
    case 104:
      reset_palette_entries(fields, overrides);
      return true;
    case 110:
    case 111:
    case 112:
      // Resets one colour; unlike 10 to 12, further fields are not read.
      overrides[named_color::kForeground + (*code - kFirstDynamicResetCommand)].reset();
      return true;
    default:
      return false;
  }
}

}  // namespace brovanthe
