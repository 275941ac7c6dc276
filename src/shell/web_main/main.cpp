#include "shell/util/config_fallback.h"

int main() {
  brovanthe::load_config_or_default();
  return 0;
}
