#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal_core/emulator_model/color_overrides.h"

namespace brovanthe {

// Applies one operating-system command that sets or resets colours to the
// overrides: "4;index;colour;…" (palette), "10;colour", "11;colour", "12;colour"
// (foreground, background, cursor; further specs go to the next colours),
// "104" or "104;index;…", and "110", "111", "112". Queries ("?") and
// unreadable entries are skipped. Returns false when `command` is none of these.
bool apply_osc_color_command(std::string_view command, ColorOverrides& overrides);

// The answers to the queries in a colour command ("4;index;?", "10;?", "11;?",
// "12;?", several in one command too): one report per query with the colour
// in use, in the form ESC ] 4;index;rgb:rrrr/gggg/bbbb or ESC ] 10;rgb:…,
// each closed by `terminator`. Empty when the command asks nothing.
std::string answer_osc_color_queries(std::string_view command, const ColorOverrides& overrides,
                                     std::string_view terminator);

// Reads an X11 colour: "rgb:r/g/b" with 1–4 hex digits per
// component (scaled to 8 bits) or "#rgb", "#rrggbb", "#rrrgggbbb",
// "#rrrrggggbbbb" (the high bits).
std::optional<Rgb> parse_color_spec(std::string_view color_text);

}  // namespace brovanthe
