#include "base/logging.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace brovanthe {
namespace {

std::mutex registry_mutex;

spdlog::sink_ptr standard_output_sink() {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') {
    return std::make_shared<spdlog::sinks::stdout_sink_mt>();
  }
  return std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
}

const spdlog::sink_ptr& shared_sink() {
  static const spdlog::sink_ptr sink = [] {
    spdlog::set_level(spdlog::level::err);
    spdlog::cfg::load_env_levels();
    return standard_output_sink();
  }();
  return sink;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger_for(std::string_view target) {
  std::lock_guard lock(registry_mutex);
  const auto& sink = shared_sink();
  std::string name(target);
  if (auto existing = spdlog::get(name)) return existing;
  auto logger = std::make_shared<spdlog::logger>(name, sink);
  spdlog::initialize_logger(logger);
  return logger;
}

void flush_logs() {
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
}

}  // namespace brovanthe
