#pragma once

#include <string>

#include "shared/protocol/json/json_writer.h"

namespace brovanthe {

// Appends compact JSON text to a byte buffer in one pass: members in the order written, no
// whitespace, strings escaped as the protocol wants (only the quote, the backslash and control bytes;
// non-ASCII text stays UTF-8).
class CompactJsonWriter final : public JsonWriter {
 public:
  explicit CompactJsonWriter(std::string& out) : out_(out) {}

  void begin_object() override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void key(std::string_view name) override;
  void string(std::string_view text) override;
  void unsigned_integer(std::uint64_t value) override;
  void signed_integer(std::int64_t value) override;
  void floating(double value) override;
  void boolean(bool value) override;
  void null() override;

 private:
  void separate();

  std::string& out_;
  // Whether the last thing written was a complete value, so the next item needs a comma.
  bool after_value_ = false;
};

// The JSON string form of a text, quotes included, appended to `out`.
void append_json_string(std::string& out, std::string_view text);

}  // namespace brovanthe
