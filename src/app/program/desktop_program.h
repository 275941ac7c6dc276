#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "base/result.h"
#include "config/environment_settings.h"
#include "platform/file_lock.h"
#include "platform/program_stop.h"
#include "platform/termination_stop.h"
#include "terminal_core/sessions/terminal_registry.h"

namespace brovanthe {

// The program from its start to the end of serving, on the main thread:
// locks the data folder, takes the gateway's port, builds the backend and
// starts the gateway, reopens the last run's windows beside it, checks the
// gateway's health, then shows the desktop window or, without a display,
// serves until SIGINT or SIGTERM. A SIGINT or SIGTERM at any moment requests the
// program's stop at once, which ends calls to outside services under way, wakes the window's
// loop or the windowless wait, and ends the sessions; a second one ends the process once they
// have ended.
class DesktopProgram {
 public:
  // `settings`: the environment as the program found it at start.
  explicit DesktopProgram(EnvironmentSettings settings);
  // Requests the stop and waits for the sessions' end that it starts.
  ~DesktopProgram();
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  // The exit status, or the fatal start failure (another instance on the data
  // folder, an online service's address refused, a port that cannot be taken). The gateway is released before
  // this returns, whichever way it ends; the data folder stays locked until the process ends.
  Result<int> run();

  // Closes every session, so that no agent outlives the program. Safe to call
  // when run() failed before any session could exist.
  void end_sessions();

 private:
  EnvironmentSettings settings_;
  // desktop-ui.log in the data folder of `settings_`.
  std::filesystem::path ui_log_;
  std::optional<platform::FileLock> data_folder_lock_;
  // Handed, as its flag, to every part that can be stopped.
  platform::ProgramStop stop_;
  std::optional<TerminalRegistry> registry_;
  // Outlives run(): a repeated signal while the sessions end still ends the process. Declared
  // after the registry its repeat handler uses.
  std::unique_ptr<platform::TerminationStop> signals_;
  // Ends the sessions once the stop is requested (end_sessions), beside the gateway's release.
  std::thread sessions_ending_;
};

}  // namespace brovanthe
