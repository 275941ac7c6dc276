#pragma once

#include <string>

namespace brovanthe {

// The `desktop` table of agent.toml. A default-constructed record holds the defaults.
struct DesktopConfig {
  std::string app_name = "Norvik";     // the native window's title
  std::string default_shell = "bash";  // what `shell` sessions run
  bool restore_last_layout = true;     // read by nothing

  friend bool operator==(const DesktopConfig&, const DesktopConfig&) = default;
};

}  // namespace brovanthe
