/*
 * Writes the error text as an object with one key.
 */
#include "protocol/api_error_body.h"

namespace brovanthe {

void ApiErrorBody::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "error", error);
  out.end_object();
}

}  // namespace brovanthe
