/*
 * Stands in for the history feature by recording each call in the shared script; the three
 * operations that return a result all answer the same scripted action.
 */
#pragma once

#include <string>

#include "remote_gateway/desktop_integration/desktop_history.h"
#include "remote_gateway/fake_desktop_script.h"

namespace brovanthe::test_support {

// Records the history operations and answers the scripted action result.
class FakeDesktopHistory final : public DesktopHistory {
 public:
  explicit FakeDesktopHistory(FakeDesktopScript& script) : script_(script) {}

  void session_created(const SessionInfo& session) override {
    // There is no result to return, so this uses enter() and not outcome(): scripted failures and
    // follow-up states don't apply, but a held operation still blocks here.
    script_.enter("session_created", session.id.to_string());
  }
  Result<DesktopActionResult> open_history(DesktopOpenHistoryRequest request) override {
    return script_.outcome("open_history", request.entry_id, action);
  }
  Result<DesktopActionResult> delete_history(DesktopDeleteHistoryRequest request) override {
    return script_.outcome("delete_history", request.entry_id, action);
  }
  Result<DesktopActionResult> pick_dir(DesktopPickRequest request) override {
    // A request without a current directory is recorded with "-" in its place.
    return script_.outcome("pick_dir",
                           std::string(target_name(request.target)) + " " + request.current_cwd.value_or("-"),
                           action);
  }

 private:
  static DesktopActionResult action(const FakeDesktopScript::Replies& replies) { return replies.action; }

  FakeDesktopScript& script_;
};

}  // namespace brovanthe::test_support
