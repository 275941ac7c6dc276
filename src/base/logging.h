#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <string_view>

#include "base/log_settings.h"

namespace brovanthe {

// The structured log's logger for one target (one of base/log_targets.h). Every
// logger writes to standard output, filtered and coloured as configure_logs was
// told (only errors, in colour, when it was not called). Thread-safe; callers may
// keep the result.
std::shared_ptr<spdlog::logger> logger_for(std::string_view target);

// Sets the level filter of every logger, made or still to come, and the colour.
// The program calls it once at start, before anything logs: the colour is fixed
// when the first logger is made.
void configure_logs(const LogSettings& settings);

// Writes out whatever every logger still holds; before the process ends without destructors.
void flush_logs();

}  // namespace brovanthe
