#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brovanthe {

// The relay service's reply envelope: `code` 0 is success, anything else a failure explained by
// `message`; `data` carries the call's payload.
template <typename Payload>
struct ApiResponse {
  std::int64_t code = 0;
  std::string message;
  std::optional<Payload> data;
};

// What lets this device open the relay WebSocket (`ws_url`).
struct RelayToken {
  std::string token;
  std::string member_id;
  std::string device_id;
  std::string device_type;
  std::string qualified_device_id;
  std::optional<std::string> expires_at;
  std::optional<std::string> path;
  std::string ws_url;

  bool operator==(const RelayToken&) const = default;
};

// What the phone needs to pair with this host.
struct RelayBindCode {
  std::string bind_code;
  std::optional<std::string> expires_at;
  std::string member_id;
  std::string target_device_id;
  std::string target_device_type;
  std::string target_qualified_device_id;
  std::string base_url;
  std::string host_device_id;

  bool operator==(const RelayBindCode&) const = default;
};

// The business token of the relay account: a secret.
struct RelayLoginData {
  std::string token;

  bool operator==(const RelayLoginData&) const = default;
};

struct RelayCaptcha {
  std::string captcha_key;
  // As sent: a data URL, SVG text or Base64; a data URL once the API client hands it on.
  std::string captcha_image;

  bool operator==(const RelayCaptcha&) const = default;
};

}  // namespace brovanthe
