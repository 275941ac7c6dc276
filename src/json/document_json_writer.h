#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "json/json_writer.h"

namespace brovanthe {

// Builds a generic JSON document, the form the relay link carries as an envelope's payload. Its
// objects keep their keys in ascending byte order, whatever order the members were written in.
// A key written twice keeps the last value.
class DocumentJsonWriter final : public JsonWriter {
 public:
  DocumentJsonWriter();
  ~DocumentJsonWriter() override;
  DocumentJsonWriter(const DocumentJsonWriter&) = delete;
  DocumentJsonWriter& operator=(const DocumentJsonWriter&) = delete;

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

  // The document written so far (null when nothing was written); the writer starts afresh.
  nlohmann::json take_document();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The document as compact text, objects in their sorted key order.
std::string to_compact_text(const nlohmann::json& document);

}  // namespace brovanthe
