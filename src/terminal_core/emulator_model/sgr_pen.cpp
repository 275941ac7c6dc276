/*
 * Turns SGR parameters into changes to a Pen, and a Pen back into parameters that rebuild it.
 * apply_sgr walks the list once from left to right, so a later parameter overrides an earlier one;
 * for 38, 48 and 58 it hands over to read_extended_color, which returns the index the walk goes on
 * from. sgr_report goes the other way through append_color, writing extended colours in colon
 * forms that read_extended_color accepts. Nothing is kept between calls except the caller's pen.
 */
#include "terminal_core/emulator_model/sgr_pen.h"

#include <string>

namespace brovanthe {
namespace {

constexpr int kDirectColor = 2;
constexpr int kIndexedColor = 5;

// Clamps before narrowing: 300 gives 255, where a bare cast would wrap to 44, and a negative value
// gives 0.
std::uint8_t byte_of(int value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Reads the colour of an extended colour parameter (38, 48, 58) at `at`;
// returns the index of the last parameter it used.
std::size_t read_extended_color(const ControlParams& params, std::size_t at, GridColor* color) {
  const bool colon_form = at + 1 < params.count && params.is_sub[at + 1];
  if (colon_form) {
    // Takes in the whole run of sub-parameters even when the colour turns out malformed, so none
    // is left over for the caller. `count` includes the kind: 38:2:10:20:30 has 4 and red at `at`
    // + 2, while 38:2::10:20:30 has 5 and red at `at` + 3.
    std::size_t end = at + 1;
    while (end < params.count && params.is_sub[end]) ++end;
    const std::size_t count = end - (at + 1);
    const int kind = params.values[at + 1];
    if (kind == kIndexedColor && count >= 2 && params.values[at + 2] >= 0 && color != nullptr) {
      *color = GridColor::indexed(byte_of(params.values[at + 2]));
    } else if (kind == kDirectColor && count >= 4 && color != nullptr) {
      // 38:2:r:g:b, or 38:2:colour-space:r:g:b.
      const std::size_t red = count >= 5 ? at + 3 : at + 2;
      *color = GridColor::direct(
          {byte_of(params.values[red]), byte_of(params.values[red + 1]), byte_of(params.values[red + 2])});
    }
    return end - 1;
  }
  // Semicolon form: the colour's parts are ordinary parameters, so their number follows from the
  // kind alone.
  const int kind = params.value_or(at + 1, -1);
  if (kind == kIndexedColor) {
    if (at + 2 < params.count && params.values[at + 2] >= 0 && color != nullptr) {
      *color = GridColor::indexed(byte_of(params.values[at + 2]));
    }
    // A list cut short, such as 38;5, leaves the colour as it was; the minimum keeps the returned
    // index inside the list.
    return std::min(at + 2, params.count - 1);
  }
  if (kind == kDirectColor) {
    if (at + 4 < params.count && color != nullptr) {
      *color = GridColor::direct(
          {byte_of(params.values[at + 2]), byte_of(params.values[at + 3]), byte_of(params.values[at + 4])});
    }
    return std::min(at + 4, params.count - 1);
  }
  // With an unknown or missing kind only the 38, 48 or 58 is used up, so in 38;1 the 1 is then
  // read as bold.
  return at;
}

UnderlineStyle underline_of(int style) {
  switch (style) {
    case 0:
      return UnderlineStyle::none;
    case 2:
      return UnderlineStyle::double_line;
    case 3:
      return UnderlineStyle::curly;
    case 4:
      return UnderlineStyle::dotted;
    case 5:
      return UnderlineStyle::dashed;
    // Style 1 and unknown styles both give a single underline, so 4:9 still underlines.
    default:
      return UnderlineStyle::single;
  }
}

void append_color(std::string& out, const GridColor& color, int base, int bright_base, int extended) {
  if (color.form == GridColor::Form::named) {
    // Named colour 1 as foreground gives 30 + 1 = 31 and colour 9 gives 90 + 9 - 8 = 91. Named
    // numbers from 16 up append nothing, which leaves the reset pen's colour in force.
    if (color.number < 8) out += ';' + std::to_string(base + color.number);
    if (color.number >= 8 && color.number < 16) out += ';' + std::to_string(bright_base + color.number - 8);
  } else if (color.form == GridColor::Form::indexed) {
    out += ';' + std::to_string(extended) + ":5:" + std::to_string(color.number);
  } else {
    // The empty field between the colons is the colour space, which makes five sub-parameters when
    // read back.
    out += ';' + std::to_string(extended) + ":2::" + std::to_string(color.rgb[0]) + ':' +
           std::to_string(color.rgb[1]) + ':' + std::to_string(color.rgb[2]);
  }
}

}  // namespace

void apply_sgr(const ControlParams& params, Pen& pen) {
  if (params.count == 0) {
    pen = Pen{};
    return;
  }
  // Stays valid across `pen = Pen{}` below, since that assigns into the same object.
  CellAttributes& a = pen.attributes;
  for (std::size_t i = 0; i < params.count; ++i) {
    // Without this the 3 of an unhandled 1:3 would turn on italic.
    if (params.is_sub[i]) continue;  // a sub-parameter nobody asked for
    // An omitted parameter means 0, so a list with an empty first entry and then 1 resets the pen
    // before setting bold.
    const int value = params.values[i] == ControlParams::kAbsent ? 0 : params.values[i];
    const bool has_sub = i + 1 < params.count && params.is_sub[i + 1];
    switch (value) {
      case 0:
        pen = Pen{};
        break;
      case 1:
        a.bold = true;
        break;
      case 2:
        a.faint = true;
        break;
      case 3:
        a.italic = true;
        break;
      case 4:
        a.underline = has_sub ? underline_of(params.values[i + 1]) : UnderlineStyle::single;
        break;
      case 7:
        a.inverse = true;
        break;
      case 8:
        a.hidden = true;
        break;
      case 9:
        a.strikeout = true;
        break;
      case 21:
        a.underline = UnderlineStyle::double_line;
        break;
      case 22:
        a.bold = a.faint = false;
        break;
      case 23:
        a.italic = false;
        break;
      case 24:
        a.underline = UnderlineStyle::none;
        break;
      case 27:
        a.inverse = false;
        break;
      case 28:
        a.hidden = false;
        break;
      case 29:
        a.strikeout = false;
        break;
      case 38:
        // Moving `i` past the colour matters: in 38;5;4 the 4 is a palette index and must not be
        // read as underline.
        i = read_extended_color(params, i, &pen.fg);
        break;
      case 39:
        pen.fg = GridColor::named(named_color::kForeground);
        break;
      case 48:
        i = read_extended_color(params, i, &pen.bg);
        break;
      case 49:
        pen.bg = GridColor::named(named_color::kBackground);
        break;
      case 58:
        // The null target discards the colour but still skips its parameters.
        i = read_extended_color(params, i, nullptr);
        break;  // underline colour: not kept
      default:
        // 33 gives named colour 3; the bright range starts at 8, so 93 gives 11.
        if (value >= 30 && value <= 37) pen.fg = GridColor::named(static_cast<std::uint16_t>(value - 30));
        if (value >= 40 && value <= 47) pen.bg = GridColor::named(static_cast<std::uint16_t>(value - 40));
        if (value >= 90 && value <= 97) pen.fg = GridColor::named(static_cast<std::uint16_t>(value - 90 + 8));
        if (value >= 100 && value <= 107)
          pen.bg = GridColor::named(static_cast<std::uint16_t>(value - 100 + 8));
        break;  // blink (5, 6, 25) and the rest: read, no effect
    }
  }
}

std::string sgr_report(const Pen& pen) {
  std::string out;
  const CellAttributes& a = pen.attributes;
  if (a.bold) out += ";1";
  if (a.faint) out += ";2";
  if (a.italic) out += ";3";
  if (a.underline == UnderlineStyle::single) out += ";4";
  // Sends the enum's numeric value as the style, so those values must match the cases of
  // underline_of.
  if (a.underline > UnderlineStyle::single) out += ";4:" + std::to_string(static_cast<int>(a.underline));
  if (a.inverse) out += ";7";
  if (a.hidden) out += ";8";
  if (a.strikeout) out += ";9";
  append_color(out, pen.fg, 30, 90, 38);
  append_color(out, pen.bg, 40, 100, 48);
  // Each piece starts with ';', so the first character is cut: bold with named colour 1 builds
  // ";1;31" and returns "1;31".
  return out.empty() ? "0" : out.substr(1);
}

}  // namespace brovanthe
