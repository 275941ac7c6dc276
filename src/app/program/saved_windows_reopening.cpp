#include "app/program/saved_windows_reopening.h"

#include <exception>
#include <utility>

#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/stop_flag.h"

namespace brovanthe {

SavedWindowsReopening::SavedWindowsReopening(std::shared_ptr<DesktopBackend> backend)
    : thread_([backend = std::move(backend)] {
        try {
          backend->reopen_saved_windows(platform::program_stop_flag());
        } catch (const std::exception& error) {
          logger_for(log_targets::kProgram)->error("reopening the saved windows failed: {}", error.what());
        }
      }) {}

SavedWindowsReopening::~SavedWindowsReopening() {
  platform::program_stop_flag().raise();
  thread_.join();
}

}  // namespace brovanthe
