#pragma once

#include <memory>
#include <string_view>

#include <spdlog/logger.h>

namespace brovanthe {

// The structured log's logger for one target (a module name such as
// "terminal_core" or "remote_gateway"). Every logger writes to standard output;
// the level filter comes from SPDLOG_LEVEL (only errors when it is unset) and
// colours are off when NO_COLOR is set. Thread-safe; callers may keep the result.
std::shared_ptr<spdlog::logger> logger_for(std::string_view target);

// Writes out whatever every logger still holds; before the process ends without destructors.
void flush_logs();

}  // namespace brovanthe
