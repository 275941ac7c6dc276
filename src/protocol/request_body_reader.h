#pragma once

#include <cstddef>
#include <string_view>

#include "json/json_error.h"
#include "json/json_reader.h"
#include "json/record_reader.h"

namespace brovanthe {

// Reads an HTTP request body as the record of `shape`. Only the first JSON value is read: whatever
// follows it is not looked at. The error's category tells a malformed body from one of the wrong
// shape; its text_with_path() is what the client is told.
template <typename Record, std::size_t N>
JsonResult<Record> read_request_body(std::string_view body, const JsonRecordShape<Record, N>& shape) {
  JsonReader in(body);
  JsonResult<Record> result{Record{}};
  if (!read_record(in, shape, result.value())) return in.take_error();
  return result;
}

}  // namespace brovanthe
