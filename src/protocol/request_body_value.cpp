/*
 * Parses the first JSON value of a body into a generic document, or returns the reader's error.
 */
#include "protocol/request_body_value.h"

#include <nlohmann/json.hpp>

#include "json/json_reader.h"

namespace brovanthe {

JsonResult<nlohmann::json> read_request_body_value(std::string_view body) {
  JsonReader in(body);
  nlohmann::json value;
  if (!in.read_value(value)) return in.take_error();
  return value;
}

}  // namespace brovanthe
