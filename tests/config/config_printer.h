/*
 * Renders a whole AgentConfig as one line of text for GoogleTest's failure output. The overload
 * for the configuration walks the four sections in order and hands each CORS rule to the overload
 * for a single rule. Text stands in quotes while an unset base URL prints as a bare unset, so an
 * empty string and a missing one look different in a failed comparison.
 */
#pragma once

#include <ostream>

#include "config/agent_config.h"

namespace brovanthe {

// Readable test failure output for whole configurations (found by GoogleTest through ADL).
inline void PrintTo(const OriginRule& rule, std::ostream* out) {
  if (rule.kind == OriginRule::Kind::any) {
    *out << "any";
  } else {
    *out << "exact \"" << rule.origin << '"';
  }
}

inline void PrintTo(const AgentConfig& config, std::ostream* out) {
  // The binding needs exactly as many names as AgentConfig has members, so a section added there
  // stops this from compiling until it is printed too.
  const auto& [desktop, gateway, mobile, relay] = config;
  *out << "{desktop: \"" << desktop.app_name << "\", \"" << desktop.default_shell << "\", "
       << desktop.restore_last_layout << "; gateway: \"" << gateway.listen.to_string() << "\", "
       << (gateway.public_base_url ? '"' + *gateway.public_base_url + '"' : std::string("unset")) << ", "
       << gateway.allow_lan << gateway.allow_remote << gateway.require_tls_for_remote << ", "
       << gateway.pairing_ttl_secs << ", " << gateway.session_ttl_secs << ", "
       << gateway.max_active_controllers << ", [";
  for (const auto& rule : gateway.cors_origins) {
    PrintTo(rule, out);
    *out << "; ";
  }
  *out << "], exposure " << static_cast<int>(gateway.exposure) << "; mobile: \"" << mobile.ios_bundle_id
       << "\", \"" << mobile.android_application_id << "\", " << mobile.require_device_binding
       << "; relay: " << relay.enabled << ", \"" << relay.base_url << "\", \"" << relay.username << "\", \""
       << relay.password << "\", \"" << relay.email << "\"}";
}

}  // namespace brovanthe
