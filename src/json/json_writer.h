#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brovanthe {

// Where a type's serialize() writes its JSON: compact text (CompactJsonWriter) or a document value
// whose objects sort their keys (DocumentJsonWriter). A type writes its members once, in declared
// order, and each output decides the order on the wire. One virtual call per token, none per byte.
class JsonWriter {
 public:
  virtual ~JsonWriter() = default;

  virtual void begin_object() = 0;
  virtual void end_object() = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  // The key of the next member of the innermost object.
  virtual void key(std::string_view name) = 0;
  virtual void string(std::string_view text) = 0;
  virtual void unsigned_integer(std::uint64_t value) = 0;
  virtual void signed_integer(std::int64_t value) = 0;
  virtual void floating(double value) = 0;
  virtual void boolean(bool value) = 0;
  virtual void null() = 0;

 protected:
  JsonWriter() = default;
  JsonWriter(const JsonWriter&) = default;
  JsonWriter& operator=(const JsonWriter&) = default;
};

// The value forms of the field types; each protocol type adds its own overload beside itself
// (found by argument-dependent lookup), e.g. write_json(JsonWriter&, const SessionId&).
inline void write_json(JsonWriter& out, std::string_view text) { out.string(text); }
inline void write_json(JsonWriter& out, const std::string& text) { out.string(text); }
inline void write_json(JsonWriter& out, const char* text) { out.string(text); }
inline void write_json(JsonWriter& out, bool value) { out.boolean(value); }
inline void write_json(JsonWriter& out, std::uint8_t value) { out.unsigned_integer(value); }
inline void write_json(JsonWriter& out, std::uint64_t value) { out.unsigned_integer(value); }
inline void write_json(JsonWriter& out, std::int64_t value) { out.signed_integer(value); }
// A generic value, its objects in their own (sorted) key order.
void write_json(JsonWriter& out, const nlohmann::json& value);

template <typename T>
void write_json(JsonWriter& out, const std::optional<T>& value) {
  if (value) {
    write_json(out, *value);
  } else {
    out.null();
  }
}

template <typename T>
void write_json(JsonWriter& out, const std::vector<T>& items) {
  out.begin_array();
  for (const T& item : items) write_json(out, item);
  out.end_array();
}

// One member: the key, then the value in its form.
template <typename T>
void write_member(JsonWriter& out, std::string_view key, const T& value) {
  out.key(key);
  write_json(out, value);
}

}  // namespace brovanthe
