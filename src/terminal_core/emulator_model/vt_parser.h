#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brovanthe {

// The parameters of a control sequence. A parameter written after a colon is
// a sub-parameter of the one before it (SGR 4:3, 38:2::r:g:b).
struct ControlParams {
  static constexpr std::size_t kMax = 32;
  static constexpr int kAbsent = -1;

  std::array<int, kMax> values{};
  std::array<bool, kMax> is_sub{};
  std::size_t count = 0;

  // Parameter i, or `fallback` when it is absent or 0 (the VT rule for counts and positions).
  int count_or(std::size_t i, int fallback) const {
    return i < count && values[i] > 0 ? values[i] : fallback;
  }
  // Parameter i, or `fallback` when it is absent.
  int value_or(std::size_t i, int fallback) const {
    return i < count && values[i] != kAbsent ? values[i] : fallback;
  }
};

// A CSI sequence: ESC [, an optional private marker (< = > ?), parameters,
// intermediates (SP … /) and the final byte.
struct ControlSequence {
  char private_marker = 0;
  ControlParams params;
  std::string_view intermediates;
  char final_byte = 0;
};

// The DEC/ANSI state machine that turns a byte stream into actions: printed
// characters (decoded from UTF-8, with runs of printable ASCII handed over
// whole), C0 controls, escape and control sequences, and command strings
// (OSC, DCS). Sequences and characters split between feeds are completed by
// the next feed. Malformed or unknown input is consumed without printing.
class VtParser {
 public:
  class Actions {
   public:
    // Bytes 0x20–0x7E, one cell each.
    virtual void print_ascii(std::string_view run) = 0;
    // Decoded characters, in order: a run of them at a time where the bytes hold one.
    virtual void print(std::u32string_view code_points) = 0;
    virtual void execute(unsigned char control) = 0;
    virtual void escape(std::string_view intermediates, char final_byte) = 0;
    virtual void control_sequence(const ControlSequence& sequence) = 0;
    // An OSC's text and its terminator: "\x07" or "\x1b\\".
    virtual void command_string(std::string_view text, std::string_view terminator) = 0;
    // A DCS's text after ESC P (parameters, intermediates, final byte, data).
    virtual void device_control_string(std::string_view text) = 0;

   protected:
    ~Actions() = default;
  };

  // Longer command strings are cut to this length (the rest is dropped).
  static constexpr std::size_t kStringLimit = 64 * 1024;

  void feed(std::string_view bytes, Actions& actions);
  // Bytes fed so far, up to and including the one being acted on.
  std::uint64_t bytes_consumed() const { return bytes_consumed_; }

 private:
  enum class State : std::uint8_t {
    ground,
    escape,
    escape_intermediate,
    csi_param,
    csi_intermediate,
    csi_ignore,
    osc_string,
    dcs_string,
    ignored_string,
    string_escape,  // ESC inside a string: ST or the start of a new sequence
  };

  void step(unsigned char byte, Actions& actions);
  void step_utf8(unsigned char byte, Actions& actions);
  static void print_one(char32_t code_point, Actions& actions) { actions.print({&code_point, 1}); }
  // Prints the well-formed UTF-8 characters from bytes[i] on, each whole in
  // `bytes`; returns where they end.
  std::size_t print_whole_characters(std::string_view bytes, std::size_t i, Actions& actions);
  void begin_escape();
  // ESC restarts a sequence and C0 controls act at once, also in the middle of one.
  bool interrupts(unsigned char byte, Actions& actions);
  void escape_byte(unsigned char byte, Actions& actions);
  void csi_byte(unsigned char byte, Actions& actions);
  void string_byte(unsigned char byte, Actions& actions);
  void string_escape_byte(unsigned char byte, Actions& actions);
  void finish_string(std::string_view terminator, Actions& actions);
  void begin_csi();
  // Takes a control sequence's parameter digits and separators from bytes[i]
  // on in one loop (most of a full-screen program's output is cursor moves and
  // colours); returns where they end.
  std::size_t take_parameters(std::string_view bytes, std::size_t i);
  bool open_param(int value);
  void add_digit(unsigned char digit);
  void close_param(bool next_is_sub);

  std::uint64_t bytes_consumed_ = 0;
  State state_ = State::ground;
  State string_state_ = State::ground;  // the string an ESC interrupted
  // UTF-8 in progress.
  char32_t code_point_ = 0;
  int continuation_bytes_ = 0;
  char32_t minimum_ = 0;
  ControlSequence sequence_;
  bool param_open_ = false;
  bool next_is_sub_ = false;
  bool after_separator_ = false;
  std::string intermediates_;
  std::string string_;
};

}  // namespace brovanthe
