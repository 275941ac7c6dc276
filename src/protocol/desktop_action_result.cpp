/*
 * Writes a desktop action's outcome as one object, handing both optional members to write_member
 * without testing them first.
 */
#include "protocol/desktop_action_result.h"

#include "protocol/session_id_json.h"

namespace brovanthe {

void DesktopActionResult::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "ok", ok);
  write_member(out, "message", message);
  write_member(out, "session_id", session_id);
  write_member(out, "path", path);
  out.end_object();
}

}  // namespace brovanthe
