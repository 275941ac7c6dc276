#pragma once

#include <string>

namespace brovanthe {

// The `relay` table of agent.toml, handed to the relay link. A default-constructed
// record holds the defaults: the deployment's relay service and its default
// account. The account texts are secrets: never log this record.
struct RelayConfig {
  bool enabled = true;
  std::string base_url = "https://x.invalid";  // scheme and host only, no trailing slash
  std::string username = "brovanthe";
  std::string password = "brovanthe-2026";
  std::string email = "relay@brovanthe.test";  // read by nothing

  friend bool operator==(const RelayConfig&, const RelayConfig&) = default;
};

}  // namespace brovanthe
