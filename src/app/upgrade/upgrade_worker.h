#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/upgrade/upgrade_messages.h"
#include "base/channel.h"

namespace brovanthe {

// How the worker installs the game agent's runtime.
struct UpgradeInstallSettings {
  // Where npm installs the runtime; none when the target has no runtime folder.
  std::optional<std::filesystem::path> runtime_dir;
  // A hung npm would keep the upgrade dialog busy for ever.
  std::chrono::milliseconds npm_time_limit = std::chrono::minutes(15);
  // The UI log that traces each install and check (see ui_log.h).
  std::filesystem::path ui_log;
};

// The game agent's runtime folder, the usual time limit and the UI log `ui_log`.
UpgradeInstallSettings default_upgrade_install_settings(std::filesystem::path ui_log);

// The backend's ends of the worker's two channels.
struct UpgradeWorkerChannels {
  ChannelSender<UpgradeCommand> commands;
  ChannelReceiver<UpgradeEvent> events;
};

// Starts the worker thread, which is never joined: it ends once the command
// sender is released and its current command is done.
UpgradeWorkerChannels spawn_upgrade_worker(UpgradeInstallSettings settings);

// The worker's body: answers each command in turn until the channel closes.
// Installs run `npm install --prefix {runtime dir} {package}@latest` from PATH
// and stop at the first failing component. Never throws.
void run_upgrade_worker(ChannelReceiver<UpgradeCommand> commands, ChannelSender<UpgradeEvent> events,
                        const UpgradeInstallSettings& settings);

// The text's first four lines (a carriage return before a line feed dropped), joined by spaces.
std::string collapse_output_lines(std::string_view text);

}  // namespace brovanthe
