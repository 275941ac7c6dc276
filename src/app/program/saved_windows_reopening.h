#pragma once

#include <memory>
#include <thread>

#include "app/backend/desktop_backend.h"

namespace brovanthe {

// The last run's windows, reopened on a thread of their own while the gateway serves: a game
// agent's window waits on the account service first, which the start must not wait for.
class SavedWindowsReopening {
 public:
  explicit SavedWindowsReopening(std::shared_ptr<DesktopBackend> backend);
  // The program is ending: raises its stop flag, which ends a call under way and opens no further
  // window, and waits for the thread, so that no session starts after the sessions are ended.
  ~SavedWindowsReopening();
  SavedWindowsReopening(const SavedWindowsReopening&) = delete;
  SavedWindowsReopening& operator=(const SavedWindowsReopening&) = delete;

 private:
  std::thread thread_;
};

}  // namespace brovanthe
