/*
 * Starts the relay worker on its own thread and keeps the backend's side of the link, a
 * RelayHandle, in step with what the worker reports. Commands go out through one unbounded channel
 * and events come back through a bounded one; the backend passes them one at a time to
 * apply_relay_event, which visits the variant and updates the handle. Login and logout both go
 * through the same reset, so that nothing of an earlier login leaks into the next. The functions
 * take no lock themselves: the caller must hold whatever guards the handle.
 */
#include "app/relay/relay_link.h"

#include <thread>

#include "app/online/exchange/form_urlencoded.h"
#include "app/relay/relay_files.h"
#include "base/utf8_text.h"

namespace brovanthe {
namespace {

// What belonged to the login before: its relay session, pairing, captcha picture and pacing.
void drop_relay_session(RelayHandle& handle) {
  // The captcha key and code, the status and the business token are left alone here; callers that
  // need them cleared do so themselves.
  handle.relay_token.reset();
  handle.bind_code.reset();
  handle.captcha_image.reset();
  handle.last_connect_at.reset();
  handle.last_bind_code_at.reset();
  handle.bound_host_device_id.clear();
}

struct EventApplier {
  RelayHandle& handle;
  const std::function<void(RelayHandle&, const std::string&)>& apply_error;

  void operator()(RelayEvent::Captcha& event) {
    handle.captcha_key = std::move(event.captcha.captcha_key);
    // A code typed for the previous picture cannot fit the new key, so it goes together with it.
    handle.captcha_code.clear();
    handle.captcha_image = std::move(event.captcha.captcha_image);
    handle.status.clear();
  }
  void operator()(RelayEvent::LoginOk& event) {
    handle.business_token = std::move(event.login.token);
    (void)save_relay_state(handle.data_folder, handle.business_token);
    // Also clears the pacing times, so that the new login's first connect is not held back by an
    // attempt made under the old one.
    drop_relay_session(handle);
    handle.status = "relay login ok";
  }
  void operator()(RelayEvent::Ready& event) {
    // The id is copied before the token is moved from; the other way round it would be read from
    // an emptied object.
    handle.bound_host_device_id = event.token.qualified_device_id;
    handle.relay_token = std::move(event.token);
    handle.status = "relay ready";
  }
  void operator()(RelayEvent::BindCode& event) {
    handle.bind_code = std::move(event.bind_code.bind_code);
    // An empty base URL or host id in the reply keeps the value already known, from the
    // configuration or from Ready.
    if (!event.bind_code.base_url.empty()) handle.bound_base_url = std::move(event.bind_code.base_url);
    if (!event.bind_code.host_device_id.empty()) {
      handle.bound_host_device_id = std::move(event.bind_code.host_device_id);
    }
    handle.status = "remote pairing ready";
  }
  void operator()(RelayEvent::Status& event) { apply_error(handle, event.text); }
  void operator()(RelayEvent::Error& event) { apply_error(handle, event.text); }
  void operator()(RelayEvent::Disconnected& event) {
    // Just the relay token goes: the business token and the bind code stay, because a lost
    // connection does not end the login.
    handle.relay_token.reset();
    apply_error(handle, event.text);
  }
  void operator()(RelayEvent::LoginLost& event) {
    // This also sends Logout to the worker that reported the loss. log_out_relay does not touch
    // the status, so the reason is set here.
    log_out_relay(handle);
    handle.status = std::move(event.text);
  }
};

bool is_report(const RelayEvent& event) {
  return std::holds_alternative<RelayEvent::Status>(event.value) ||
         std::holds_alternative<RelayEvent::Error>(event.value);
}

// A relay can send frames faster than the page polls: statuses keep only the last, and reports
// make room for each other; the other events come at most one per command or connection.
ChannelBound<RelayEvent> relay_event_bound() {
  // The first function decides whether a queued event gives way to the one being sent, the second
  // which events may be dropped at the limit of 64. Events such as LoginOk, Ready and LoginLost
  // match neither, since losing one would leave the handle out of step with the worker.
  return {64,
          [](const RelayEvent& queued, const RelayEvent& sent) {
            return std::holds_alternative<RelayEvent::Status>(queued.value) &&
                   std::holds_alternative<RelayEvent::Status>(sent.value);
          },
          is_report};
}

}  // namespace

RelayHandle start_relay(const RelayConfig& config, SharedWorkspaceHandle workspace,
                        std::optional<std::filesystem::path> data_folder, const platform::StopFlag* stop,
                        RelayWorkerTiming timing) {
  auto [command_sender, command_receiver] = make_unbounded_channel<RelayCommand>();
  auto [event_sender, event_receiver] = make_bounded_channel<RelayEvent>(relay_event_bound());
  // The folder is copied for the worker, because the handle takes the original by move further
  // down.
  std::thread(relay_thread_main,
              RelayWorkerInputs{std::move(event_sender), config.base_url, std::move(workspace),
                                std::move(command_receiver), timing, data_folder, stop})
      .detach();
  RelayHandle handle(std::move(event_receiver), std::move(command_sender));
  handle.data_folder = std::move(data_folder);
  handle.business_token = load_relay_state(handle.data_folder);
  handle.enabled = config.enabled;
  handle.username = config.username;
  handle.password = config.password;
  handle.device_id = load_or_create_device_id(handle.data_folder, kRelayDeviceType);
  handle.bound_base_url = config.base_url;
  handle.status = config.enabled ? "relay starting" : "relay disabled";
  return handle;
}

std::optional<std::string> relay_pairing_link(const RelayHandle& handle) {
  if (!handle.bind_code) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> pairs = {{"base_url", handle.bound_base_url},
                                                            {"bind_code", *handle.bind_code}};
  // The bound id is preferred because it outlives a disconnect, which clears the relay token. With
  // neither at hand the parameter is left out.
  if (!trim_white_space(handle.bound_host_device_id).empty()) {
    pairs.emplace_back("host_device_id", handle.bound_host_device_id);
  } else if (handle.relay_token) {
    pairs.emplace_back("host_device_id", handle.relay_token->qualified_device_id);
  }
  return "agent-relay://bind?" + form_urlencoded_query(pairs);
}

void log_out_relay(RelayHandle& handle) {
  handle.business_token.clear();
  drop_relay_session(handle);
  handle.captcha_key.clear();
  handle.captcha_code.clear();
  (void)save_relay_state(handle.data_folder, "");
  handle.commands.send({RelayCommand::Logout{}});
}

void apply_relay_event(RelayHandle& handle, RelayEvent event,
                       const std::function<void(RelayHandle&, const std::string&)>& apply_error) {
  std::visit(EventApplier{handle, apply_error}, event.value);
}

}  // namespace brovanthe
