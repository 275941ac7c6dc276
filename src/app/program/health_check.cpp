/*
 * Polls the gateway's health address until this start's own instance answers, writing the outcome
 * of each attempt to the log. A round checks the stop flag, sends one request, judges the reply
 * and then the deadline, and pauses before the next. The deadline and the pauses follow the clock
 * passed in, while the limit on a single request belongs to the HTTP client.
 */
#include "app/program/health_check.h"

#include <nlohmann/json.hpp>
#include <thread>

#include "app/online/exchange/http_status_text.h"
#include "platform/https_client.h"

namespace brovanthe {

namespace {

// Whether a health reply comes from the gateway of this start, not another process on the address.
bool carries_instance_id(const std::string& body, const std::string& instance_id) {
  // A body that is not JSON parses to a discarded value, which is no object, so it counts as
  // another process's reply.
  const auto reply = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!reply.is_object()) return false;
  const auto id = reply.find("instance_id");
  return id != reply.end() && id->is_string() && id->get<std::string>() == instance_id;
}

}  // namespace

HealthCheckClock system_health_check_clock() {
  return {.now = [] { return std::chrono::steady_clock::now(); },
          .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

void run_health_check(const std::string& health_url, const std::string& instance_id,
                      const HealthCheckClock& clock, const std::function<void(std::string_view)>& log,
                      const platform::StopFlag& stop, const HealthCheckLimits& limits) {
  platform::HttpsClient client({.time_limit = limits.request_limit, .stop = &stop});
  if (!client.started()) {
    log("health client create failed: libcurl could not make a handle");
    return;
  }
  const auto deadline = clock.now() + limits.deadline;
  // The gateway listens on loopback: a proxy from the environment would answer for it, or not at all.
  const platform::HttpsRequest request{.method = "GET", .url = health_url, .direct = true};
  while (true) {
    if (stop.raised()) {
      log("desktop health check stopped: the program is closing");
      return;
    }
    const auto response = client.send(request);
    const bool answered = response && response->status >= 200 && response->status <= 299;
    if (answered && carries_instance_id(response->body, instance_id)) {
      log("desktop health check ok");
      return;
    }
    if (answered) {
      log("desktop health check pending: answered by another process");
    } else if (response) {
      log("desktop health check pending status=" + http_status_text(response->status));
    } else {
      log("desktop health check pending: " + response.error().chain());
    }
    // Tested after the request, so a short deadline still allows one attempt; with the default
    // limits a round ending at 4900 ms pauses 250 ms and sends one more, which may last until
    // about 5650 ms.
    if (clock.now() >= deadline) {
      log("desktop health check timeout");
      return;
    }
    clock.sleep(limits.pause);
  }
}

}  // namespace brovanthe
