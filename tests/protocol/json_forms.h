#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json/compact_json_writer.h"
#include "json/document_json_writer.h"
#include "json/json_writer.h"

namespace brovanthe {

// A value written to each output: the gateway's compact text through the statically bound writer
// and through the JsonWriter interface (the two must agree byte for byte), and the relay link's
// document written out as text.
struct JsonForms {
  std::string compact;
  std::string compact_through_interface;
  std::string relay;
};

// `how` says what else the writer takes, a line form say.
template <typename T, typename... How>
JsonForms json_forms(const T& value, const How&... how) {
  JsonForms forms;
  CompactJsonWriter compact(forms.compact);
  write_json(compact, value, how...);
  CompactJsonWriter through_interface(forms.compact_through_interface);
  write_json(static_cast<JsonWriter&>(through_interface), value, how...);
  DocumentJsonWriter document;
  write_json(static_cast<JsonWriter&>(document), value, how...);
  forms.relay = to_compact_text(document.take_document());
  return forms;
}

// One golden case: what was written, and the bytes each form must hold.
struct GoldenCase {
  std::string name;
  JsonForms written;
  std::string compact;
  std::string relay;
};

inline void expect_golden(const GoldenCase& c) {
  EXPECT_EQ(c.written.compact, c.compact) << c.name;
  EXPECT_EQ(c.written.compact_through_interface, c.compact) << c.name;
  EXPECT_EQ(c.written.relay, c.relay) << c.name;
}

}  // namespace brovanthe
