#pragma once

#include <memory>
#include <thread>

#include "app/backend/desktop_backend.h"
#include "platform/stop_flag.h"

namespace brovanthe {

// The last run's windows, reopened on a thread of their own while the gateway serves: a game
// agent's window waits on the account service first, which the start must not wait for.
class SavedWindowsReopening {
 public:
  // Once `stop` is raised, a call under way ends and no further window opens; it outlives this.
  SavedWindowsReopening(std::shared_ptr<DesktopBackend> backend, const platform::StopFlag& stop);
  // Waits for the thread: whoever ends the program raises the stop flag first, so that this does
  // not wait for a call to an outside service, and no session starts after the sessions are ended.
  ~SavedWindowsReopening();
  SavedWindowsReopening(const SavedWindowsReopening&) = delete;
  SavedWindowsReopening& operator=(const SavedWindowsReopening&) = delete;

 private:
  std::thread thread_;
};

}  // namespace brovanthe
