/*
 * Writes the desktop state as a tree of JSON objects. DesktopState is the root and holds the
 * session lines, the remembered folders, the relay panel and the upgrade dialog, each with a
 * serialize of its own. The key strings are the contract with the reader of the state, so renaming
 * a C++ member must leave its string alone. No member is skipped because of another's value.
 */
#include "protocol/desktop_state.h"

#include "protocol/serializable_json.h"
#include "protocol/session_id_json.h"
#include "protocol/terminal_target_json.h"

namespace brovanthe {

void DesktopWindowState::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "session_id", session_id);
  write_member(out, "phase", phase);
  write_member(out, "label", label);
  write_member(out, "detail", detail);
  write_member(out, "display_title", display_title);
  write_member(out, "task_title", task_title);
  // Refers to an entry_id in the history list of the same state, but nothing here checks that such
  // an entry is present.
  write_member(out, "history_entry_id", history_entry_id);
  out.end_object();
}

void PathHistoryEntry::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "entry_id", entry_id);
  write_member(out, "path", path);
  // Whole seconds since the epoch, not milliseconds.
  write_member(out, "last_access_epoch_secs", last_access_epoch_secs);
  write_member(out, "last_target", last_target);
  write_member(out, "resume_session_id", resume_session_id);
  out.end_object();
}

void DesktopRelayState::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "enabled", enabled);
  write_member(out, "status", status);
  write_member(out, "pairing_link", pairing_link);
  write_member(out, "pairing_qr_svg", pairing_qr_svg);
  write_member(out, "business_token_ready", business_token_ready);
  // The captcha members below are written whatever this flag says; when there is no captcha they
  // are empty strings.
  write_member(out, "auth_required", auth_required);
  write_member(out, "captcha_key", captcha_key);
  write_member(out, "captcha_image", captcha_image);
  write_member(out, "bound_base_url", bound_base_url);
  write_member(out, "bound_host_device_id", bound_host_device_id);
  out.end_object();
}

void UpgradeItem::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "name", name);
  write_member(out, "current_version", current_version);
  write_member(out, "latest_version", latest_version);
  out.end_object();
}

void UpgradeStatus::serialize(JsonWriter& out) const {
  out.begin_object();
  // The rest of the dialog is written even when this is false, so a reader must look at it before
  // showing the message or items.
  write_member(out, "visible", visible);
  write_member(out, "busy", busy);
  write_member(out, "can_close", can_close);
  write_member(out, "progress_percent", progress_percent);
  write_member(out, "message", message);
  write_member(out, "items", items);
  out.end_object();
}

void DesktopState::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "status", status);
  // Vectors are written in their stored order; nothing is sorted here.
  write_member(out, "window_states", window_states);
  write_member(out, "history", history);
  write_member(out, "relay", relay);
  write_member(out, "upgrade", upgrade);
  out.end_object();
}

}  // namespace brovanthe
