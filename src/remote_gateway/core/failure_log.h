#pragma once

#include <exception>
#include <string_view>

namespace brovanthe {

// Logs what ended a coroutine of the gateway with an exception, as "{what}
// failed: …"; nothing when `failure` is empty.
void log_failure(std::string_view what, std::exception_ptr failure);

}  // namespace brovanthe
