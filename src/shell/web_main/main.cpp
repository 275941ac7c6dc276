#include "platform/descriptor_limit.h"
#include "shell/util/config_fallback.h"

int main() {
  brovanthe::platform::raise_descriptor_limit();
  brovanthe::load_config_or_default();
  return 0;
}
