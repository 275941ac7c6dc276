#include "terminal_core/emulator_model/vt_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/utf8_text.h"

namespace brovanthe {
namespace {

constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDel = 0x7F;
constexpr int kLargestParam = 65535;
constexpr std::size_t kIntermediateLimit = 4;

bool is_printable_ascii(unsigned char byte) { return byte >= 0x20 && byte < kDel; }

// The end of the printable ASCII from `i` on: eight bytes at a time, as a
// word none of whose bytes is below 0x20 or above 0x7E is printable whole.
std::size_t printable_ascii_end(std::string_view bytes, std::size_t i) {
  constexpr std::uint64_t kEach = 0x0101010101010101;
  constexpr std::uint64_t kTopBits = kEach * 0x80;
  while (bytes.size() - i >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    const std::uint64_t some_below_space = (word - kEach * 0x20) & ~word & kTopBits;
    const std::uint64_t some_above_tilde = ((word + kEach * (127 - 0x7E)) | word) & kTopBits;
    if ((some_below_space | some_above_tilde) != 0) break;
    i += 8;
  }
  while (i < bytes.size() && is_printable_ascii(static_cast<unsigned char>(bytes[i]))) ++i;
  return i;
}

// A decoded code point as printed: U+FFFD for an overlong form (below
// `minimum`, the least that its length encodes), a surrogate or one beyond U+10FFFF.
char32_t printed_code_point(char32_t code_point, char32_t minimum) {
  const bool valid =
      code_point >= minimum && code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF);
  return valid ? code_point : kReplacementCharacter;
}

bool is_intermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void VtParser::feed(std::string_view bytes, Actions& actions) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (state_ == State::ground && continuation_bytes_ == 0) {
      std::size_t end = printable_ascii_end(bytes, i);
      if (end > i) {
        bytes_consumed_ += end - i;
        actions.print_ascii(bytes.substr(i, end - i));
        i = end;
        continue;
      }
      end = print_whole_characters(bytes, i, actions);
      if (end > i) {
        bytes_consumed_ += end - i;
        i = end;
        continue;
      }
      // Most sequences are CSI: ESC [ taken in one step.
      if (bytes[i] == kEsc && bytes.size() - i >= 2 && bytes[i + 1] == '[') {
        bytes_consumed_ += 2;
        i += 2;
        begin_csi();
        continue;
      }
    } else if (state_ == State::csi_param) {
      const std::size_t end = take_parameters(bytes, i);
      bytes_consumed_ += end - i;
      i = end;
      if (i == bytes.size()) break;
    }
    ++bytes_consumed_;
    step(static_cast<unsigned char>(bytes[i++]), actions);
  }
}

std::size_t VtParser::print_whole_characters(std::string_view bytes, std::size_t i, Actions& actions) {
  // Decoded as step_utf8 would, byte by byte, to the same characters; a
  // character cut short or split between feeds is left to it. Handed over
  // a batch at a time: the screen writes a row's stretch of them in one go.
  std::array<char32_t, 256> decoded;
  std::size_t count = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  while (i < bytes.size()) {
    if (count == decoded.size()) {
      actions.print({decoded.data(), count});
      count = 0;
    }
    const unsigned char lead = data[i];
    // Most wide text, three bytes a character: checked and decoded at once.
    if (lead >= 0xE0 && lead <= 0xEF && bytes.size() - i >= 3 && (data[i + 1] & 0xC0) == 0x80 &&
        (data[i + 2] & 0xC0) == 0x80) {
      const char32_t code_point = (lead & 0x0Fu) << 12 | (data[i + 1] & 0x3Fu) << 6 | (data[i + 2] & 0x3Fu);
      i += 3;
      decoded[count++] = printed_code_point(code_point, 0x800);
      continue;
    }
    std::size_t length;
    char32_t code_point;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code_point = lead & 0x1F;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code_point = lead & 0x0F;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code_point = lead & 0x07;
      minimum = 0x10000;
    } else {
      break;
    }
    if (bytes.size() - i < length) break;
    bool whole = true;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char byte = data[i + k];
      whole = whole && (byte & 0xC0) == 0x80;
      code_point = code_point << 6 | (byte & 0x3F);
    }
    if (!whole) break;
    i += length;
    decoded[count++] = printed_code_point(code_point, minimum);
  }
  if (count > 0) actions.print({decoded.data(), count});
  return i;
}

void VtParser::step(unsigned char byte, Actions& actions) {
  // CAN and SUB abort whatever is in progress; ESC starts a sequence anew,
  // except inside a string, where it may be the first half of ST.
  if (byte == kCan || byte == kSub) {
    if (continuation_bytes_ > 0) print_one(kReplacementCharacter, actions);
    continuation_bytes_ = 0;
    state_ = State::ground;
    return;
  }
  switch (state_) {
    case State::ground:
      if (byte >= 0x80 || continuation_bytes_ > 0) {
        step_utf8(byte, actions);
      } else if (byte == kEsc) {
        begin_escape();
      } else if (byte < 0x20) {
        actions.execute(byte);
      } else if (byte != kDel) {
        const char c = static_cast<char>(byte);
        actions.print_ascii(std::string_view(&c, 1));
      }
      return;
    case State::escape:
    case State::escape_intermediate:
      escape_byte(byte, actions);
      return;
    case State::csi_param:
    case State::csi_intermediate:
    case State::csi_ignore:
      csi_byte(byte, actions);
      return;
    case State::osc_string:
    case State::dcs_string:
    case State::ignored_string:
      string_byte(byte, actions);
      return;
    case State::string_escape:
      string_escape_byte(byte, actions);
      return;
  }
}

void VtParser::step_utf8(unsigned char byte, Actions& actions) {
  const bool continuation = (byte & 0xC0) == 0x80;
  if (continuation_bytes_ > 0) {
    if (continuation) {
      code_point_ = code_point_ << 6 | (byte & 0x3F);
      if (--continuation_bytes_ == 0) print_one(printed_code_point(code_point_, minimum_), actions);
      return;
    }
    // Cut short: the broken character shows as U+FFFD and the byte counts anew.
    continuation_bytes_ = 0;
    print_one(kReplacementCharacter, actions);
    step(byte, actions);
    return;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_point_ = byte & 0x1F;
    continuation_bytes_ = 1;
    minimum_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_point_ = byte & 0x0F;
    continuation_bytes_ = 2;
    minimum_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_point_ = byte & 0x07;
    continuation_bytes_ = 3;
    minimum_ = 0x10000;
  } else {
    print_one(kReplacementCharacter, actions);
  }
}

void VtParser::begin_escape() {
  intermediates_.clear();
  state_ = State::escape;
}

bool VtParser::interrupts(unsigned char byte, Actions& actions) {
  if (byte == kEsc) {
    begin_escape();
    return true;
  }
  if (byte < 0x20) {
    actions.execute(byte);
    return true;
  }
  return false;
}

void VtParser::escape_byte(unsigned char byte, Actions& actions) {
  if (interrupts(byte, actions)) return;
  if (is_intermediate(byte)) {
    if (intermediates_.size() < kIntermediateLimit) intermediates_.push_back(static_cast<char>(byte));
    state_ = State::escape_intermediate;
    return;
  }
  if (state_ == State::escape && intermediates_.empty()) {
    switch (byte) {
      case '[':
        begin_csi();
        return;
      case ']':
        string_.clear();
        state_ = State::osc_string;
        return;
      case 'P':
        string_.clear();
        state_ = State::dcs_string;
        return;
      case 'X':
      case '^':
      case '_':
        state_ = State::ignored_string;
        return;
      default:
        break;
    }
  }
  state_ = State::ground;
  if (byte != kDel && byte < 0x80) actions.escape(intermediates_, static_cast<char>(byte));
}

void VtParser::begin_csi() {
  // Parameters past the count are never read: left as they are, not cleared
  // for every sequence.
  sequence_.private_marker = 0;
  sequence_.params.count = 0;
  sequence_.intermediates = {};
  sequence_.final_byte = 0;
  param_open_ = false;
  next_is_sub_ = false;
  after_separator_ = false;
  intermediates_.clear();
  state_ = State::csi_param;
}

bool VtParser::open_param(int value) {
  ControlParams& params = sequence_.params;
  if (params.count == ControlParams::kMax) return false;
  params.values[params.count] = value;
  params.is_sub[params.count] = next_is_sub_;
  ++params.count;
  param_open_ = true;
  return true;
}

inline void VtParser::add_digit(unsigned char digit) {
  if (!param_open_ && !open_param(0)) return;
  int& value = sequence_.params.values[sequence_.params.count - 1];
  value = std::min(value * 10 + (digit - '0'), kLargestParam);
}

inline void VtParser::close_param(bool next_is_sub) {
  // A separator closes the parameter before it, written or not.
  if (!param_open_) open_param(ControlParams::kAbsent);
  param_open_ = false;
  next_is_sub_ = next_is_sub;
  after_separator_ = true;
}

std::size_t VtParser::take_parameters(std::string_view bytes, std::size_t i) {
  for (; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= '0' && byte <= '9') {
      add_digit(byte);
    } else if (byte == ';' || byte == ':') {
      close_param(byte == ':');
    } else {
      break;
    }
  }
  return i;
}

void VtParser::csi_byte(unsigned char byte, Actions& actions) {
  if (interrupts(byte, actions)) return;
  if (byte >= 0x80 || byte == kDel) return;
  if (is_final(byte)) {
    if (state_ != State::csi_ignore) {
      if (after_separator_ && !param_open_) open_param(ControlParams::kAbsent);
      sequence_.intermediates = intermediates_;
      sequence_.final_byte = static_cast<char>(byte);
      actions.control_sequence(sequence_);
    }
    state_ = State::ground;
    return;
  }
  if (state_ == State::csi_ignore) return;
  if (is_intermediate(byte)) {
    if (intermediates_.size() < kIntermediateLimit) intermediates_.push_back(static_cast<char>(byte));
    state_ = State::csi_intermediate;
    return;
  }
  // Parameter bytes 0x30–0x3F after an intermediate make the sequence invalid.
  if (state_ == State::csi_intermediate) {
    state_ = State::csi_ignore;
    return;
  }
  // Digits and separators never come here: take_parameters takes them.
  if (sequence_.private_marker == 0 && sequence_.params.count == 0 && !after_separator_) {
    sequence_.private_marker = static_cast<char>(byte);
  } else {
    state_ = State::csi_ignore;
  }
}

void VtParser::string_byte(unsigned char byte, Actions& actions) {
  if (byte == kEsc) {
    string_state_ = state_;
    state_ = State::string_escape;
    return;
  }
  if (byte == kBel) {
    finish_string("\x07", actions);
    return;
  }
  if (state_ != State::ignored_string && string_.size() < kStringLimit)
    string_.push_back(static_cast<char>(byte));
}

void VtParser::string_escape_byte(unsigned char byte, Actions& actions) {
  state_ = string_state_;
  if (byte == '\\') {
    finish_string("\x1b\\", actions);
    return;
  }
  // Not ST: the string is abandoned and the ESC begins a new sequence.
  begin_escape();
  escape_byte(byte, actions);
}

void VtParser::finish_string(std::string_view terminator, Actions& actions) {
  if (state_ == State::osc_string) actions.command_string(string_, terminator);
  if (state_ == State::dcs_string) actions.device_control_string(string_);
  string_.clear();
  state_ = State::ground;
}

}  // namespace brovanthe
