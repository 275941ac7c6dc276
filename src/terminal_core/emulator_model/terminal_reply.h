#pragma once

#include <string_view>

namespace brovanthe {

// Whether one of the emulator's answers to the child's queries may be sent back
// to it: a cursor position, status, device attributes or mode report (CSI … R,
// n, c, $y), a setting's report (DCS 1$r … ST, or DCS 0$r ST for an unknown
// one), or a colour report (OSC 4;n / 10 / 11 / 12 ;rgb:hhhh/hhhh/hhhh, BEL or
// ST), made of nothing but numbers and the separators of those forms. Anything
// else, such as a title report, could carry text the child chose, which it
// could then have typed into the shell that runs after it.
bool is_sendable_terminal_reply(std::string_view reply);

}  // namespace brovanthe
