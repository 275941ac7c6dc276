#include "app/program/desktop_program.h"

#include <iostream>
#include <memory>
#include <utility>

#include "agents/launch_settings.h"
#include "app/backend/desktop_backend.h"
#include "app/history/desktop_state_file.h"
#include "app/online/exchange/no_proxy_list.h"
#include "app/program/config_fallback.h"
#include "app/program/data_folder_lock.h"
#include "app/program/desktop_address.h"
#include "app/program/elevation_report.h"
#include "app/program/exposure_notice.h"
#include "app/program/health_check.h"
#include "app/program/no_display_notice.h"
#include "app/program/online_service_addresses.h"
#include "app/program/other_devices_notice.h"
#include "app/program/saved_windows_reopening.h"
#include "app/program/state_lock_link_notice.h"
#include "app/ui_log/ui_log.h"
#include "app/window_host/desktop_window_run.h"
#include "base/log_targets.h"
#include "base/logging.h"
#include "config/config_key_error.h"
#include "config/pallastro_api_base.h"
#include "pages/desktop_page.h"
#include "platform/elevation.h"
#include "platform/process_end.h"
#include "platform/termination_stop.h"
#include "remote_gateway/remote_gateway.h"

namespace brovanthe {
namespace {

void report_upgrade_preflight(const std::filesystem::path& ui_log) {
  append_ui_log(ui_log, "upgrade check skipped for Velmora game shell");
  append_ui_log(ui_log, "startup upgrade preflight finished without updates");
  append_ui_log(ui_log, "startup upgrade preflight no updates");
}

// Without a display the page is opened in a browser, and the program serves
// until it is told to stop.
int serve_without_window(const DesktopAddress& address, std::optional<GatewayHandle>& gateway,
                         platform::ProgramStop& stop, const std::filesystem::path& ui_log) {
  append_ui_log(ui_log, "desktop window skipped: no display");
  std::cout << no_display_notice(address, gateway->info()) << std::flush;
  stop.wait();
  // The window's close sequence, less the window and the web view that there are none of.
  append_ui_log(ui_log, "desktop close requested");
  gateway.reset();
  append_ui_log(ui_log, "gateway dropped");
  return 0;
}

// What the sessions' agents take of the environment; the rest, the service keys among it, stays here.
agents::LaunchSettings launch_settings_of(const EnvironmentSettings& settings) {
  const std::string model_api =
      pallastro_api_base_from(settings.pallastro_api_base ? settings.pallastro_api_base->c_str() : nullptr);
  return {.path = settings.path,
          .pallastro_api_base = settings.pallastro_api_base,
          .game_agent_no_proxy =
              no_proxy_with_loopback_host(model_api, settings.no_proxy, settings.no_proxy_capitals),
          .data_folder = settings.data_folder};
}

}  // namespace

DesktopProgram::DesktopProgram(EnvironmentSettings settings)
    : settings_(std::move(settings)), ui_log_(ui_log_path(settings_.data_folder)) {}

DesktopProgram::~DesktopProgram() {
  stop_.request();
  if (sessions_ending_.joinable()) sessions_ending_.join();
}

Result<int> DesktopProgram::run() {
  auto locked = lock_data_folder(settings_.data_folder);
  if (!locked) return std::move(locked).error();
  data_folder_lock_ = std::move(*locked);
  report_elevation(platform::running_elevated(), ui_log_);
  logger_for(log_targets::kProgram);  // installs the structured log before anything logs
  append_ui_log(ui_log_, "desktop web shell startup");
  auto loaded = load_config_or_default();
  if (!loaded) return std::move(loaded).error();
  append_ui_log(ui_log_, loaded->from_file ? "config loaded" : "no agent.toml: default config");
  const AgentConfig config = std::move(loaded->config);
  if (auto addresses = check_online_service_addresses(settings_, config.relay); !addresses) {
    return std::move(addresses).error();
  }
  report_upgrade_preflight(ui_log_);
  if (auto notice = state_lock_link_notice(desktop_state_path(settings_.data_folder))) std::cerr << *notice;

  // Caught before any session starts, so a stop request during the start, or while the sessions
  // end, still ends them in order. From the moment it arrives, calls under way give up.
  auto signals = platform::TerminationStop::start(stop_);
  if (!signals) return std::move(signals).error();
  signals_ = std::move(*signals);
  const bool display = open_desktop_display();

  // The port is taken before the backend reopens the saved sessions: with the port in use they
  // would run where no page can reach them.
  RemoteGateway remote_gateway(config.gateway, platform::detect_lan_ipv4, settings_);
  auto listener = remote_gateway.listen();
  // One line, as a refused agent.toml is told: the address, the reason and the key to change.
  if (!listener) return config_value_error(listener.error().chain(), "gateway.listen");
  std::cout << exposure_notice(listener->address()) << std::flush;

  registry_.emplace(config.desktop.default_shell, TerminalRegistry::kSessionLimit,
                    launch_settings_of(settings_), &stop_.flag());
  // A repeated stop request does not wait for a close that is held up: the sessions end, then
  // the process.
  signals_->on_repeated_signal([this] {
    end_sessions();
    flush_logs();
    platform::end_process_now(0);
  });
  // The sessions end as soon as the stop is requested, beside the gateway's release rather than
  // after it: their output stops, and the gateway ends its connections on a quiet machine.
  sessions_ending_ = std::thread([this] {
    stop_.wait();
    end_sessions();
  });
  auto workspace = std::make_shared<SharedWorkspace>(*registry_);
  DesktopBackendServices services = default_desktop_backend_services(settings_, &stop_.flag());
  services.folder_dialog = display ? make_desktop_folder_dialog() : std::make_shared<NoDisplayFolderDialog>();
  auto backend = std::make_shared<DesktopBackend>(config, workspace, std::vector<UpgradeCandidate>{},
                                                  std::move(services));

  std::optional<GatewayHandle> gateway(
      std::move(remote_gateway).start(std::move(*listener), workspace, DesktopIntegration::all_of(backend)));
  append_ui_log(ui_log_, "remote gateway started");
  // Beside the serving gateway: a stalled account service must not hold the start.
  const SavedWindowsReopening reopening(backend, stop_.flag());

  const DesktopAddress address = desktop_address(config.gateway.listen);
  run_health_check(
      address.health_url, gateway->info().instance_id, system_health_check_clock(),
      [this](std::string_view line) { append_ui_log(ui_log_, line); }, stop_.flag());
  append_ui_log(ui_log_, "desktop shell url=" + address.desktop_url);

  if (!display) return serve_without_window(address, gateway, stop_, ui_log_);
  // The window shows this machine's address only: a phone on the LAN needs the other one.
  std::cout << other_devices_notice(address, gateway->info()) << std::flush;
  const DesktopWindowStart start{
      .title = config.desktop.app_name,
      .page_html = pages::desktop_page_html(address.gateway_origin, settings_.ui_locale),
      .gateway_origin = address.gateway_origin,
      .ui_log = ui_log_};
  auto ended = run_desktop_window(start, gateway, stop_);
  // However the window ended, the reopening must not hold the program's end.
  stop_.request();
  return ended;
}

void DesktopProgram::end_sessions() {
  if (!registry_) return;
  if (auto closed = registry_->close_all_sessions(); !closed) {
    logger_for(log_targets::kProgram)->error("failed to end every session: {}", closed.error().chain());
  }
}

}  // namespace brovanthe
