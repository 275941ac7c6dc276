/*
 * Ties the reopening of saved windows to the lifetime of one object, whose constructor starts the
 * thread and whose destructor joins it.
 */
#include "app/program/saved_windows_reopening.h"

#include <exception>
#include <utility>

#include "base/log_targets.h"
#include "base/logging.h"

namespace brovanthe {

SavedWindowsReopening::SavedWindowsReopening(std::shared_ptr<DesktopBackend> backend,
                                             const platform::StopFlag& stop)
    : thread_([backend = std::move(backend), &stop] {
        // An exception that left the thread's function would call std::terminate and end the whole
        // program.
        try {
          backend->reopen_saved_windows(stop);
        } catch (const std::exception& error) {
          logger_for(log_targets::kProgram)->error("reopening the saved windows failed: {}", error.what());
        }
      }) {}

SavedWindowsReopening::~SavedWindowsReopening() { thread_.join(); }

}  // namespace brovanthe
