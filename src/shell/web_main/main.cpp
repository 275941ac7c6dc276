/*
 * Runs the program, then closes its sessions, reports a failure on standard error and ends the
 * process with the resulting status.
 */
#include <exception>
#include <iostream>

#include "base/logging.h"
#include "platform/descriptor_limit.h"
#include "platform/process_end.h"
#include "shell/web_main/desktop_program.h"
#include "shell/web_main/fatal_error_text.h"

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
  brovanthe::platform::raise_descriptor_limit();
  brovanthe::DesktopProgram program;
  const auto outcome = run_guarded(program);
  // Reached after a failed or throwing run too, because run_guarded turns a std::exception into an
  // error result.
  program.end_sessions();
  if (!outcome) std::cerr << brovanthe::fatal_error_text(outcome.error());
  brovanthe::flush_logs();
  // Logs are flushed before this call; a failed run gives status 1.
  brovanthe::platform::end_process_now(outcome ? *outcome : 1);
}
