#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "json/json_error.h"

namespace brovanthe {

// Reads an HTTP request body as a free JSON value of any kind, by the rules of the typed bodies:
// only the first value is read, and only syntax errors can arise.
JsonResult<nlohmann::json> read_request_body_value(std::string_view body);

}  // namespace brovanthe
