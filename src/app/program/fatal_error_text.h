#pragma once

#include <string>

#include "base/error.h"

namespace brovanthe {

// What standard error gets when the start fails: "Error: {message}", then, when
// there are causes, a blank line, "Caused by:" and the causes numbered one per line.
std::string fatal_error_text(const Error& error);

}  // namespace brovanthe
