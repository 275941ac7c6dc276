#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "app/relay/relay_api_types.h"
#include "base/channel.h"

namespace brovanthe {

// The device type this machine registers as; also names the device-id file.
inline constexpr std::string_view kRelayDeviceType = "host";

// A relay or its phones choose much of what the events say: no text grows past this.
inline constexpr std::size_t kRelayEventTextLimit = 300;

// What the desktop backend asks of the relay worker.
struct RelayCommand {
  struct RequestCaptcha {};
  struct Login {
    std::string username;
    std::string password;
    std::string captcha_key;
    std::string captcha_code;
  };
  // Opens the relay connection (a relay token, then the WebSocket); replaces an open one.
  struct Connect {
    std::string business_token;
    std::string device_id;
    std::string device_type;
  };
  struct RequestBindCode {
    std::string business_token;
    std::string device_id;
    std::string device_type;
  };
  // The business token is gone: the connection closes and nothing opens one again until a Connect.
  struct Logout {};

  std::variant<RequestCaptcha, Login, Connect, RequestBindCode, Logout> value;
};

// What the relay worker reports back. Its texts are cut to kRelayEventTextLimit characters.
struct RelayEvent {
  struct Captcha {
    RelayCaptcha captcha;
  };
  struct LoginOk {
    RelayLoginData login;
  };
  // The relay WebSocket is open; the token without its `expires_at` and `path`.
  struct Ready {
    RelayToken token;
  };
  struct BindCode {
    RelayBindCode bind_code;
  };
  struct Status {
    std::string text;
  };
  struct Error {
    std::string text;
  };
  struct Disconnected {
    std::string text;
  };
  // The relay API refused the business token (its own code, HTTP 401 or its refusal of the token):
  // the backend logs out. Nothing else ends a login.
  struct LoginLost {
    std::string text;
  };

  std::variant<Captcha, LoginOk, Ready, BindCode, Status, Error, Disconnected, LoginLost> value;
};

using RelayCommandSender = ChannelSender<RelayCommand>;
using RelayCommandReceiver = ChannelReceiver<RelayCommand>;
using RelayEventSender = ChannelSender<RelayEvent>;
using RelayEventReceiver = ChannelReceiver<RelayEvent>;

}  // namespace brovanthe
