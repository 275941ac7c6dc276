/*
 * On destruction, has the platform return free memory if large_ is set.
 */
#include "app/online/exchange/reply_memory_return.h"

#include "platform/free_memory.h"

namespace brovanthe {

ReplyMemoryReturn::~ReplyMemoryReturn() {
  if (large_) platform::return_free_memory();
}

}  // namespace brovanthe
