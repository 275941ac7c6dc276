#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brovanthe {

// The name every text gives the one installable component.
inline constexpr std::string_view kVelmoraGameName = "Velmora Game";

// One installable component: the game agent's runtime, the only one there is.
struct UpgradeComponent {
  bool operator==(const UpgradeComponent&) const = default;
};

// What an upgrade check found for the component.
struct UpgradeCandidate {
  std::string current_version;
  std::string latest_version;

  bool operator==(const UpgradeCandidate&) const = default;
};

// Backend to upgrade worker.
struct UpgradeCommand {
  struct Check {};
  struct Install {
    std::vector<UpgradeComponent> components;
  };
  std::variant<Check, Install> value;
};

// Upgrade worker to backend.
struct UpgradeEvent {
  struct CheckFinished {
    std::vector<UpgradeCandidate> candidates;
    bool operator==(const CheckFinished&) const = default;
  };
  struct CheckFailed {
    std::string error;
    bool operator==(const CheckFailed&) const = default;
  };
  struct Installed {
    std::vector<UpgradeComponent> items;
    std::string message;
    bool operator==(const Installed&) const = default;
  };
  struct InstallFailed {
    std::vector<UpgradeComponent> items;
    std::string error;
    bool operator==(const InstallFailed&) const = default;
  };
  std::variant<CheckFinished, CheckFailed, Installed, InstallFailed> value;

  bool operator==(const UpgradeEvent&) const = default;
};

}  // namespace brovanthe
