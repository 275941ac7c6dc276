/*
 * Hands out named spdlog loggers that all write to one shared sink, created on the first request.
 * The sink's kind is picked from colour at that moment, so configure_logs has to run before the
 * first logger_for, while levels can still change later through spdlog's registry.
 */
#include "base/logging.h"

#include <spdlog/cfg/helpers.h>
#include <spdlog/details/registry.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <string>

namespace brovanthe {
namespace {

// Guards the three below and the making of loggers.
std::mutex registry_mutex;
bool levels_configured = false;
bool colour = true;
spdlog::sink_ptr sink;

const spdlog::sink_ptr& shared_sink() {
  if (!sink) {
    // spdlog itself starts at info, so an unconfigured program needs this before its first logger
    // is registered.
    if (!levels_configured) spdlog::set_level(spdlog::level::err);
    if (colour) {
      sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
    } else {
      sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    }
  }
  return sink;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger_for(std::string_view target) {
  std::lock_guard lock(registry_mutex);
  const auto& shared = shared_sink();
  std::string name(target);
  // Looking up and registering happen under one lock, since spdlog throws when a name is
  // registered twice.
  if (auto existing = spdlog::get(name)) return existing;
  auto logger = std::make_shared<spdlog::logger>(name, shared);
  spdlog::initialize_logger(logger);
  return logger;
}

void configure_logs(const LogSettings& settings) {
  std::lock_guard lock(registry_mutex);
  levels_configured = true;
  colour = settings.colour;
  // Forgets the levels of an earlier call, per logger ones included.
  auto errors = spdlog::level::err;
  spdlog::details::registry::instance().set_levels({}, &errors);
  if (settings.levels) spdlog::cfg::helpers::load_levels(*settings.levels);
}

void flush_logs() {
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
}

}  // namespace brovanthe
