#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_writer.h"

namespace brovanthe {

// Compact JSON text whose objects list their members in ascending byte order
// of their keys, a key written twice keeping its last value: the same text as
// a DocumentJsonWriter's document written out, without building the document.
// Each open object holds its members' texts until it ends.
class SortedJsonWriter final : public JsonWriter {
 public:
  explicit SortedJsonWriter(std::string& out) : out_(out) {}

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
  struct Member {
    std::string key;
    std::string text;
  };
  // An open container. Kept when closed, so that the next one at its depth
  // reuses its buffers.
  struct Frame {
    bool object = false;
    std::size_t items = 0;
    std::string text;  // an array's elements so far
    std::vector<Member> members;
    std::vector<std::size_t> order;
  };

  // Where the next value goes, a comma before it when it follows another element.
  std::string& value_target();
  void open(bool object);

  std::string& out_;
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
};

}  // namespace brovanthe
