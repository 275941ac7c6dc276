#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/json_error.h"
#include "protocol/terminal_target.h"

namespace brovanthe {

// The access a pairing client asks for or holds. Read from its name; never written.
enum class ControllerMode { observe, control, takeover };

// What a paired device is. Read from its name; never written.
enum class ClientPlatform { linux_desktop, windows_desktop, mac_desktop, ios_swift, android_kotlin, browser };

// A client's device. The gateway also makes bindings in memory for its pairing offers.
struct DeviceBinding {
  std::string device_id;
  std::string display_name;
  ClientPlatform platform = ClientPlatform::browser;

  bool operator==(const DeviceBinding&) const = default;
};

struct RemoteController {
  DeviceBinding binding;
  ControllerMode mode = ControllerMode::observe;
  // The web origin of the client's page.
  std::optional<std::string> origin;

  bool operator==(const RemoteController&) const = default;
};

// The body of POST /api/pair.
struct PairingRequest {
  TerminalTarget terminal_target = TerminalTarget::Shell;
  ControllerMode requested_mode = ControllerMode::observe;
  RemoteController controller;

  bool operator==(const PairingRequest&) const = default;

  // Reads the first JSON value of the body, as a request body (request_body_reader.h); the nested
  // records follow the same rules, and an error names the path to its value ("controller.binding").
  static JsonResult<PairingRequest> deserialize(std::string_view body);
};

}  // namespace brovanthe
