#pragma once

#include "json/json_writer.h"
#include "protocol/desktop_state.h"
#include "protocol/terminal_views.h"

namespace brovanthe {

// The answer to GET /api/desktop/state: the gateway's window order beside the backend's own state.
struct DesktopStateResponse {
  WorkspaceSnapshot workspace;
  DesktopState desktop;

  bool operator==(const DesktopStateResponse&) const = default;
  void serialize(JsonWriter& out) const;
};

}  // namespace brovanthe
