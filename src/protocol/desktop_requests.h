#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_error.h"
#include "protocol/terminal_target.h"

namespace brovanthe {

// The JSON bodies of the desktop routes. Each deserialize() reads the first JSON value of the whole
// body (the rest is ignored) as an object or as an array of the fields in declared order. It checks
// form only: ranges and names are the desktop operation's to refuse.

// POST /api/desktop/pick-dir
struct DesktopPickRequest {
  TerminalTarget target = TerminalTarget::Shell;
  std::optional<std::string> current_cwd;

  bool operator==(const DesktopPickRequest&) const = default;
  static JsonResult<DesktopPickRequest> deserialize(std::string_view body);
};

// POST /api/desktop/open-history
struct DesktopOpenHistoryRequest {
  std::string entry_id;

  bool operator==(const DesktopOpenHistoryRequest&) const = default;
  static JsonResult<DesktopOpenHistoryRequest> deserialize(std::string_view body);
};

// POST /api/desktop/delete-history
struct DesktopDeleteHistoryRequest {
  std::string entry_id;

  bool operator==(const DesktopDeleteHistoryRequest&) const = default;
  static JsonResult<DesktopDeleteHistoryRequest> deserialize(std::string_view body);
};

// POST /api/desktop/relay-login
struct DesktopRelayLoginRequest {
  std::string captcha_key;
  std::string captcha_code;

  bool operator==(const DesktopRelayLoginRequest&) const = default;
  static JsonResult<DesktopRelayLoginRequest> deserialize(std::string_view body);
};

// POST /api/desktop/recharge/activate
struct DesktopRechargeRequest {
  std::string code;

  bool operator==(const DesktopRechargeRequest&) const = default;
  static JsonResult<DesktopRechargeRequest> deserialize(std::string_view body);
};

// POST /api/desktop/recharge/payment
struct DesktopRechargePaymentRequest {
  std::int64_t amount_yuan = 0;
  std::string method;

  bool operator==(const DesktopRechargePaymentRequest&) const = default;
  static JsonResult<DesktopRechargePaymentRequest> deserialize(std::string_view body);
};

}  // namespace brovanthe
