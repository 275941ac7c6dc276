#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"
#include "shared/protocol/desktop_account_replies.h"
#include "shared/protocol/desktop_action_result.h"
#include "shared/protocol/desktop_requests.h"
#include "shared/protocol/desktop_state.h"
#include "shared/protocol/terminal_views.h"

namespace brovanthe {

// What the gateway asks of the desktop side. The one implementation guards
// its own state: these are called from several gateway threads at once.
// Thirteen serve the desktop routes; session_created is called by the
// WebSocket session after a client created a session.
class DesktopIntegration {
 public:
  virtual ~DesktopIntegration() = default;

  virtual DesktopState desktop_state() = 0;
  virtual void session_created(const SessionInfo& session) = 0;
  virtual Result<DesktopActionResult> open_history(DesktopOpenHistoryRequest request) = 0;
  virtual Result<DesktopActionResult> delete_history(DesktopDeleteHistoryRequest request) = 0;
  virtual Result<DesktopActionResult> pick_dir(DesktopPickRequest request) = 0;
  virtual Result<DesktopActionResult> relay_login(DesktopRelayLoginRequest request) = 0;
  virtual Result<DesktopActionResult> refresh_pairing() = 0;
  virtual Result<DesktopBalance> recharge_balance() = 0;
  virtual Result<DesktopBalance> recharge_activate(DesktopRechargeRequest request) = 0;
  virtual Result<DesktopPaymentResult> recharge_payment(DesktopRechargePaymentRequest request) = 0;
  virtual Result<DesktopUsageSummary> recharge_traffic() = 0;
  virtual Result<DesktopActionResult> confirm_upgrade() = 0;
  virtual Result<DesktopActionResult> dismiss_upgrade() = 0;
  virtual Result<nlohmann::json> velmora_action(std::string action, nlohmann::json request) = 0;
};

using DesktopIntegrationHandle = std::shared_ptr<DesktopIntegration>;

}  // namespace brovanthe
