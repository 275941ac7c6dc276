#pragma once

#include <string>

#include "json/json_writer.h"

namespace brovanthe {

// The gateway's JSON error answer on its HTTP API: {"error":"..."}.
struct ApiErrorBody {
  std::string error;

  bool operator==(const ApiErrorBody&) const = default;
  void serialize(JsonWriter& out) const;
};

}  // namespace brovanthe
