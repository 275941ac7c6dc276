#include "app/program/exposure_notice.h"

namespace brovanthe {

std::string exposure_notice(const ListenAddress& listen) {
  if (listen.is_loopback()) return {};
  return "Listening on " + listen.to_string() +
         ": anyone who reaches that port can drive these sessions, shells included; to keep them to "
         "this machine, set listen = \"127.0.0.1:" +
         std::to_string(listen.port) + "\" in the [gateway] table of agent.toml.\n";
}

}  // namespace brovanthe
