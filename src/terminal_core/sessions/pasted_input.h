#pragma once

#include <string>
#include <string_view>

namespace brovanthe {

// What a client says of its input: keys typed, or a paste, which a program
// that turned bracketed paste on (DEC mode 2004) gets between the paste's
// marks, so that a shell takes pasted lines as text rather than run each.
enum class InputKind { typed, pasted };

// `text` between ESC [200~ and ESC [201~. An end mark inside the text is
// removed, also one that removing another would join together: the paste
// must not end early and run the rest as typed.
std::string bracketed_paste(std::string_view text);

}  // namespace brovanthe
