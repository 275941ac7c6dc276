#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/stop_flag.h"

namespace brovanthe {

// The health check's sense of time, replaceable so that tests need not wait.
struct HealthCheckClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};

HealthCheckClock system_health_check_clock();

struct HealthCheckLimits {
  std::chrono::milliseconds request_limit{500};
  std::chrono::milliseconds deadline{5000};
  std::chrono::milliseconds pause{250};
};

// Asks `health_url` until this start's own gateway answers 2xx (its reply
// carries `instance_id`), the deadline has passed or `stop` is raised, writing
// each outcome with `log` (the UI log in the program). The outcome never stops
// the start, so nothing is returned.
void run_health_check(const std::string& health_url, const std::string& instance_id,
                      const HealthCheckClock& clock, const std::function<void(std::string_view)>& log,
                      const platform::StopFlag& stop, const HealthCheckLimits& limits = {});

}  // namespace brovanthe
