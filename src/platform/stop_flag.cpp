/*
 * Every caller shares one flag, built on the first call.
 */
#include "platform/stop_flag.h"

namespace brovanthe::platform {

StopFlag& program_stop_flag() {
  static StopFlag flag;
  return flag;
}

}  // namespace brovanthe::platform
