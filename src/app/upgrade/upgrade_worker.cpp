/*
 * Carries out upgrade commands one after another on a detached thread that exchanges only channel
 * messages with the backend. An Install runs npm in the runtime folder once per component, while a
 * Check runs nothing and reports no candidates. Each answer goes back as one event, with failed
 * installs turned into InstallFailed rather than ending the loop.
 */
#include "app/upgrade/upgrade_worker.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "agents/agent_folders.h"
#include "app/ui_log/ui_log.h"
#include "base/log_targets.h"
#include "base/logging.h"
#include "base/utf8_text.h"
#include "platform/captured_run.h"
#include "platform/file_error.h"

namespace brovanthe {
namespace {

// The npm package that installs the game agent's program (node_modules/.bin/quenderly).
constexpr std::string_view kGameAgentPackage = "quenderly";

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
  return fmt::format("{}", fmt::join(names, separator));
}

// The detail of a failed npm run: its error output, else its output, else "未知错误".
std::string failure_detail(const platform::CapturedRun& run) {
  // Error output made up only of white space falls through to the standard output. Trimming comes
  // before collapsing so that leading blank lines do not use up the four lines kept.
  for (const std::string* output : {&run.standard_error, &run.standard_output}) {
    const std::string text = to_valid_utf8(*output);
    const std::string_view trimmed = trim_white_space(text);
    if (!trimmed.empty()) return collapse_output_lines(trimmed);
  }
  return "未知错误";
}

Result<void> install_component(const UpgradeInstallSettings& settings) {
  if (!settings.runtime_dir) return Error(fmt::format("missing runtime directory for {}", kVelmoraGameName));
  const auto& folder = *settings.runtime_dir;
  std::error_code created;
  std::filesystem::create_directories(folder, created);
  // The error code is tested rather than the return value, which is false also for a folder that
  // already exists.
  if (created) {
    return platform::file_error(
        fmt::format("failed to create {} runtime directory {}", kVelmoraGameName, folder.string()), created);
  }
  append_ui_log(settings.ui_log, fmt::format("upgrade install started {}", kVelmoraGameName));
  // "@latest" asks for the newest published release, and --prefix puts it under the runtime folder
  // instead of the working directory. The two variables silence npm's update and funding notices,
  // which could otherwise end up in the text failure_detail picks.
  const LaunchSpec npm{"npm",
                       {"install", "--prefix", folder.string(), fmt::format("{}@latest", kGameAgentPackage)},
                       {{"NPM_CONFIG_UPDATE_NOTIFIER", "false"}, {"NPM_CONFIG_FUND", "false"}}};
  auto run = platform::run_and_capture(npm, settings.npm_time_limit);
  // Here there is no exit code to judge; a run in which npm itself reports failure is handled
  // below by its nonzero code.
  if (!run) return std::move(run).error().context(fmt::format("failed to install {}", kVelmoraGameName));
  if (run->exit_code != 0) {
    return Error(fmt::format("{} 升级失败: {}", kVelmoraGameName, failure_detail(*run)));
  }
  append_ui_log(settings.ui_log, fmt::format("upgrade install finished {}", kVelmoraGameName));
  return Ok{};
}

UpgradeEvent install(const std::vector<UpgradeComponent>& components,
                     const UpgradeInstallSettings& settings) {
  // With no components the dialog's `installed_items` stays empty, so the check that follows
  // counts as a plain one.
  if (components.empty()) return {UpgradeEvent::Installed{components, "当前没有可升级项"}};
  std::vector<std::string> installed;
  // Every pass installs the same package. The first failure ends the loop, and its event lists all
  // the components, including those that went through before it.
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (auto done = install_component(settings); !done) {
      return {UpgradeEvent::InstallFailed{components, done.error().message()}};
    }
    installed.emplace_back(kVelmoraGameName);
  }
  return {UpgradeEvent::Installed{components, fmt::format("已完成升级：{}", joined(installed, "、"))}};
}

UpgradeEvent answer(const UpgradeCommand& command, const UpgradeInstallSettings& settings) {
  if (const auto* install_command = std::get_if<UpgradeCommand::Install>(&command.value)) {
    return install(install_command->components, settings);
  }
  append_ui_log(settings.ui_log, "upgrade check skipped for Velmora game shell");
  return {UpgradeEvent::CheckFinished{}};
}

}  // namespace

UpgradeInstallSettings default_upgrade_install_settings(std::filesystem::path ui_log) {
  // Fields not named here, npm_time_limit among them, keep their default values.
  return {.runtime_dir = agents::agent_runtime_dir(TerminalTarget::Quenderly), .ui_log = std::move(ui_log)};
}

UpgradeWorkerChannels spawn_upgrade_worker(UpgradeInstallSettings settings) {
  auto [commands, commands_in] = make_unbounded_channel<UpgradeCommand>();
  auto [events_out, events] = make_unbounded_channel<UpgradeEvent>();
  // std::thread keeps its own moved-in settings, so the reference run_upgrade_worker takes stays
  // valid after this function returns. Nobody joins the thread.
  std::thread(run_upgrade_worker, std::move(commands_in), std::move(events_out), std::move(settings))
      .detach();
  return {std::move(commands), std::move(events)};
}

void run_upgrade_worker(ChannelReceiver<UpgradeCommand> commands, ChannelSender<UpgradeEvent> events,
                        const UpgradeInstallSettings& settings) {
  // An exception leaving a thread's function would terminate the whole program. The handler sits
  // outside the loop, so a caught one ends the worker.
  try {
    while (auto command = commands.receive()) {
      // A backend that is gone no longer listens; the next command may still come.
      events.send(answer(*command, settings));
    }
  } catch (const std::exception& error) {
    logger_for(log_targets::kUpgrade)->error("upgrade worker stopped: {}", error.what());
  }
}

// Joins at most the first four lines with spaces: "a\r\nb\nc\nd\ne" becomes "a b c d". A final
// newline would add an empty line and so a trailing space, which failure_detail avoids by trimming
// first.
std::string collapse_output_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (lines.size() < 4) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return joined(lines, " ");
}

}  // namespace brovanthe
