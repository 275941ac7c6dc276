/*
 * Joins the workspace snapshot and the desktop state under two separate keys, so their member
 * names cannot collide.
 */
#include "protocol/desktop_state_response.h"

#include "protocol/serializable_json.h"
#include "protocol/terminal_views_json.h"

namespace brovanthe {

void DesktopStateResponse::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "workspace", workspace);
  write_member(out, "desktop", desktop);
  out.end_object();
}

}  // namespace brovanthe
