/*
 * Clears away the temporary folders of interrupted game-source actions, and logs how many went.
 */
#include "app/online/games/velmora_leftovers.h"

#include <exception>

#include "base/log_targets.h"
#include "base/logging.h"
#include "platform/temporary_folder.h"

namespace brovanthe {

void sweep_velmora_leftovers(const VelmoraPlatform& platform) {
  const auto log = logger_for(log_targets::kGames);
  try {
    const std::size_t removed =
        platform::TemporaryFolder::remove_left_behind(platform.games_root, kVelmoraStagingPrefix) +
        platform::TemporaryFolder::remove_left_behind(platform.temp_root, kVelmoraArchivePrefix);
    if (removed > 0) log->info("removed {} game-source folders left by an earlier run", removed);
  } catch (const std::exception& error) {
    // A failed sweep is logged and not passed on, so the caller carries on; folders removed before
    // the failure are then not counted.
    log->error("sweeping game-source folders left by an earlier run failed: {}", error.what());
  }
}

}  // namespace brovanthe
