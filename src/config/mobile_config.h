#pragma once

#include <string>

namespace brovanthe {

// The `mobile` table of agent.toml; accepted and type-checked, read by nothing.
// A default-constructed record holds the defaults.
struct MobileConfig {
  std::string ios_bundle_id = "com.example.agent";
  std::string android_application_id = "com.example.agent";
  bool require_device_binding = true;

  friend bool operator==(const MobileConfig&, const MobileConfig&) = default;
};

}  // namespace brovanthe
