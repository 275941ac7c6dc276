/*
 * Reads the name into a zeroed buffer and keeps its last byte back, so the text ends even if
 * gethostname fills the rest.
 */
#include "platform/host_name.h"

#include <unistd.h>

#include <climits>

namespace brovanthe::platform {

std::optional<std::string> system_host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  return std::string(name);
}

}  // namespace brovanthe::platform
