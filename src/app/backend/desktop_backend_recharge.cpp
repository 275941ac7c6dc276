// The recharge dialog's operations: the account service client, on the
// gateway thread that asked.
#include "app/backend/desktop_backend.h"
#include "app/online/account/pallastro_recharge.h"
#include "app/online/account/pallastro_usage.h"

namespace brovanthe {

Result<DesktopBalance> DesktopBackend::recharge_balance() {
  return brovanthe::recharge_balance(services_.account);
}

Result<DesktopBalance> DesktopBackend::recharge_activate(DesktopRechargeRequest request) {
  return brovanthe::recharge_activate(services_.account, request);
}

Result<DesktopPaymentResult> DesktopBackend::recharge_payment(DesktopRechargePaymentRequest request) {
  return brovanthe::recharge_payment(services_.account, request);
}

Result<DesktopUsageSummary> DesktopBackend::recharge_traffic() {
  return brovanthe::recharge_traffic(services_.account);
}

}  // namespace brovanthe
