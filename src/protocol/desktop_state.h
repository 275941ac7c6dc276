#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/json_writer.h"
#include "protocol/session_id.h"
#include "protocol/session_phase.h"
#include "protocol/terminal_target.h"

namespace brovanthe {

// The desktop backend's own state as GET /api/desktop/state reports it. Written only; every
// serialize() appends one compact object with its keys in declared order.

// The status line of one session.
struct DesktopWindowState {
  SessionId session_id;
  SessionPhase phase = SessionPhase::unknown;
  std::string label;
  std::string detail;
  std::string display_title;
  std::string task_title;
  // The entry_id of a PathHistoryEntry; empty when there is none.
  std::string history_entry_id;

  bool operator==(const DesktopWindowState&) const = default;
  void serialize(JsonWriter& out) const;
};

// A remembered folder.
struct PathHistoryEntry {
  std::string entry_id;
  std::string path;
  std::uint64_t last_access_epoch_secs = 0;
  TerminalTarget last_target = TerminalTarget::Shell;
  // The agent's own session to resume in the folder; empty when there is none.
  std::string resume_session_id;

  bool operator==(const PathHistoryEntry&) const = default;
  void serialize(JsonWriter& out) const;
};

// The relay panel. A text with nothing to show is empty, never null.
struct DesktopRelayState {
  bool enabled = false;
  std::string status;
  std::string pairing_link;
  // The pairing link as a QR code, an SVG in a data URL.
  std::string pairing_qr_svg;
  bool business_token_ready = false;
  bool auth_required = false;
  std::string captcha_key;
  // The captcha picture, as a data URL.
  std::string captcha_image;
  std::string bound_base_url;
  std::string bound_host_device_id;

  bool operator==(const DesktopRelayState&) const = default;
  void serialize(JsonWriter& out) const;
};

struct UpgradeItem {
  std::string name;
  std::string current_version;
  std::string latest_version;

  bool operator==(const UpgradeItem&) const = default;
  void serialize(JsonWriter& out) const;
};

// The upgrade dialog.
struct UpgradeStatus {
  bool visible = false;
  bool busy = false;
  bool can_close = false;
  // Written as given, not clamped to 100.
  std::uint8_t progress_percent = 0;
  std::string message;
  std::vector<UpgradeItem> items;

  bool operator==(const UpgradeStatus&) const = default;
  void serialize(JsonWriter& out) const;
};

struct DesktopState {
  std::string status;
  std::vector<DesktopWindowState> window_states;
  // In the order in which the backend keeps them.
  std::vector<PathHistoryEntry> history;
  DesktopRelayState relay;
  UpgradeStatus upgrade;

  bool operator==(const DesktopState&) const = default;
  void serialize(JsonWriter& out) const;
};

}  // namespace brovanthe
