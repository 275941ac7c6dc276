/*
 * Announces each desktop state query to the script, then returns the script's state; the script is
 * held by reference and so must outlive the fake.
 */
#pragma once

#include "remote_gateway/desktop_integration/desktop_status.h"
#include "remote_gateway/fake_desktop_script.h"

namespace brovanthe::test_support {

// Answers the scripted desktop state.
class FakeDesktopStatus final : public DesktopStatus {
 public:
  explicit FakeDesktopStatus(FakeDesktopScript& script) : script_(script) {}

  DesktopState desktop_state() override {
    script_.enter("desktop_state", "");
    return script_.state();
  }

 private:
  FakeDesktopScript& script_;
};

}  // namespace brovanthe::test_support
