#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/relay/relay_messages.h"
#include "app/relay/relay_worker.h"
#include "config/relay_config.h"
#include "platform/stop_flag.h"
#include "terminal_core/sessions/shared_workspace.h"

namespace brovanthe {

// The relay link's state inside the desktop backend, which keeps it under its own mutex and drives
// the worker through it: commands out, events back. The worker never sees it. Holds secrets (the
// password and the business token): never log it.
struct RelayHandle {
  RelayHandle(RelayEventReceiver events, RelayCommandSender commands)
      : events(std::move(events)), commands(std::move(commands)) {}

  RelayEventReceiver events;
  RelayCommandSender commands;
  std::string username;
  std::string password;
  std::string device_id;
  // Empty while logged out.
  std::string business_token;
  std::string bound_base_url;
  std::string bound_host_device_id;
  std::string captcha_key;
  std::string captcha_code;
  std::string status;
  std::optional<RelayToken> relay_token;
  std::optional<std::string> bind_code;
  std::optional<std::string> captcha_image;
  std::optional<std::chrono::system_clock::time_point> last_connect_at;
  std::optional<std::chrono::system_clock::time_point> last_bind_code_at;
  bool enabled = true;
  // Where the relay link's files are (see relay_files.h).
  std::optional<std::filesystem::path> data_folder;
};

// Starts the relay thread (detached; it ends with the process or when `commands` is released), then
// loads the saved business token and the device id from `data_folder` (see relay_files.h). Starts
// the thread whether or not the link is enabled; a disabled link only reads "relay disabled" and gets
// no commands from the backend's pacing. Once `stop` is raised the relay API's calls under way end;
// the thread may outlive the handle, so `stop`, when given, lives as long as the process (the
// program's own does). The event channel stays short however fast the relay sends:
// a queued Status gives way to a newer one, and past 64 queued events the oldest Status or Error is
// dropped.
RelayHandle start_relay(const RelayConfig& config, SharedWorkspaceHandle workspace,
                        std::optional<std::filesystem::path> data_folder, const platform::StopFlag* stop,
                        RelayWorkerTiming timing = {});

// "agent-relay://bind?base_url=…&bind_code=…[&host_device_id=…]", form-encoded; none without a bind code.
std::optional<std::string> relay_pairing_link(const RelayHandle& handle);

// Ends the login: the token, the relay session, the pairing and the captcha are dropped,
// relay-state.toml is saved with an empty token (a failure is ignored) and the worker is told, so
// that it closes the relay socket and opens none until the next login.
void log_out_relay(RelayHandle& handle);

// Applies one event to the handle. `apply_error` gets the texts of Status, Error and Disconnected: the
// backend's captcha rule, which ends by making the text the status. A LoginOk token is saved to
// relay-state.toml (a failed save leaves it in memory only); a LoginLost logs out.
void apply_relay_event(RelayHandle& handle, RelayEvent event,
                       const std::function<void(RelayHandle&, const std::string&)>& apply_error);

}  // namespace brovanthe
