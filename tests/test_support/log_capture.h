/*
 * Adds a ring buffer sink to a target's logger and lowers or raises its level for one scope, so a
 * test can read what was logged. The destructor puts the old level back and takes out its own
 * sink.
 */
#pragma once

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/logging.h"

namespace brovanthe::test_support {

// Collects the messages of one log target, `lowest` and above (INFO unless told), for one scope.
class LogCapture {
 public:
  // The buffer holds 256 messages; beyond that the oldest are overwritten.
  explicit LogCapture(std::string_view target, spdlog::level::level_enum lowest = spdlog::level::info)
      : logger_(logger_for(target)),
        level_(logger_->level()),
        sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
    // The message alone, without the line end.
    sink_->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
    logger_->sinks().push_back(sink_);
    logger_->set_level(lowest);
  }
  ~LogCapture() {
    logger_->set_level(level_);
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> messages() const { return sink_->last_formatted(); }
  // Matches the start of a message, not its middle: "disk full" is found by "disk" but not by
  // "full".
  bool contains(const std::string& message) const {
    const auto all = messages();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& line) { return line.starts_with(message); });
  }

 private:
  // Declared before the level, which is read through it during construction.
  std::shared_ptr<spdlog::logger> logger_;
  spdlog::level::level_enum level_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace brovanthe::test_support
