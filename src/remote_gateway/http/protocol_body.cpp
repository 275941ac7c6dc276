/*
 * Sorts a JSON reader's error by category: syntax errors count as malformed, those of every other
 * category as mismatched.
 */
#include "remote_gateway/http/protocol_body.h"

namespace brovanthe {

BodyReadError body_read_error(const JsonError& error) {
  const auto kind = error.category() == JsonErrorCategory::syntax ? BodyReadError::Kind::malformed
                                                                  : BodyReadError::Kind::mismatched;
  return {kind, error.text_with_path()};
}

}  // namespace brovanthe
