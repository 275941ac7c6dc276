#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_writer.h"

namespace brovanthe {

// The JSON string form of a text, quotes included, appended to `out`.
void append_json_string(std::string& out, std::string_view text);
// Plain decimal digits.
void append_json_unsigned(std::string& out, std::uint64_t value);

// Appends compact JSON text to a byte buffer in one pass: members in the order written, no
// whitespace, strings escaped as the protocol wants (only the quote, the backslash and control bytes;
// non-ASCII text stays UTF-8).
//
// The token methods are defined here: a writer that holds this class statically (rather than a
// JsonWriter&) gets them inlined, which is what keeps large terminal views fast.
class CompactJsonWriter final : public JsonWriter {
 public:
  explicit CompactJsonWriter(std::string& out) : out_(out) {}

  void begin_object() override { open('{'); }
  void end_object() override { close('}'); }
  void begin_array() override { open('['); }
  void end_array() override { close(']'); }
  void key(std::string_view name) override {
    separate();
    append_json_string(out_, name);
    out_ += ':';
    after_value_ = false;
  }
  void string(std::string_view text) override {
    separate();
    append_json_string(out_, text);
    after_value_ = true;
  }
  void unsigned_integer(std::uint64_t value) override {
    separate();
    append_json_unsigned(out_, value);
    after_value_ = true;
  }
  void signed_integer(std::int64_t value) override;
  void floating(double value) override;
  void boolean(bool value) override {
    separate();
    if (value) {
      out_.append("true", 4);
    } else {
      out_.append("false", 5);
    }
    after_value_ = true;
  }
  void null() override {
    separate();
    out_.append("null", 4);
    after_value_ = true;
  }
  // A value that `write` appends to the buffer itself, as compact JSON.
  template <typename Write>
  void raw_value(Write&& write) {
    separate();
    write(out_);
    after_value_ = true;
  }

 private:
  void separate() {
    if (after_value_) out_ += ',';
  }
  void open(char bracket) {
    separate();
    out_ += bracket;
    after_value_ = false;
  }
  void close(char bracket) {
    out_ += bracket;
    after_value_ = true;
  }

  std::string& out_;
  // Whether the last thing written was a complete value, so the next item needs a comma.
  bool after_value_ = false;
};

}  // namespace brovanthe
