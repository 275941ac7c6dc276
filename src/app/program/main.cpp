/*
 * Runs the desktop program once and turns its outcome, be it a returned code, a returned error or
 * a thrown std::exception, into the exit code of the process.
 */
#include <exception>
#include <iostream>

#include "app/program/desktop_program.h"
#include "app/program/fatal_error_text.h"
#include "base/logging.h"
#include "config/environment_settings.h"
#include "platform/broken_pipes.h"
#include "platform/descriptor_limit.h"
#include "platform/free_memory.h"
#include "platform/process_end.h"

namespace {

brovanthe::Result<int> run_guarded(brovanthe::DesktopProgram& program) {
  try {
    return program.run();
  } catch (const std::exception& error) {
    return brovanthe::Error(error.what());
  }
}

}  // namespace

int main() {
  brovanthe::platform::ignore_broken_pipes();
  brovanthe::platform::raise_descriptor_limit();
  brovanthe::platform::return_large_blocks_when_freed();
  const brovanthe::EnvironmentSettings settings = brovanthe::read_environment_settings();
  brovanthe::configure_logs(settings.logs);
  brovanthe::DesktopProgram program(settings);
  const auto outcome = run_guarded(program);
  // Reached after a failed run too, since run_guarded has turned a std::exception into an error.
  program.end_sessions();
  if (!outcome) std::cerr << brovanthe::fatal_error_text(outcome.error());
  // Flushed after the sessions have ended, so that what they log while ending is included.
  brovanthe::flush_logs();
  brovanthe::platform::end_process_now(outcome ? *outcome : 1);
}
