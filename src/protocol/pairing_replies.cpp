/*
 * Writes the pairing and health answers as JSON objects. GatewayInfo nests a PairingInfo under its
 * own key.
 */
#include "protocol/pairing_replies.h"

#include "protocol/serializable_json.h"

namespace brovanthe {

void PairingResult::serialize(JsonWriter& out) const {
  out.begin_object();
  // The three members are written independently: keeping accepted, session_id and reason
  // consistent is up to whoever fills them.
  write_member(out, "accepted", accepted);
  write_member(out, "session_id", session_id);
  write_member(out, "reason", reason);
  out.end_object();
}

void PairingInfo::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "pairing_url", pairing_url);
  write_member(out, "token", token);
  write_member(out, "qr_payload", qr_payload);
  out.end_object();
}

void GatewayInfo::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "listen", listen);
  // Optional, unlike listen: the gateway may have no public address to report.
  write_member(out, "public_url", public_url);
  write_member(out, "pairing", pairing);
  write_member(out, "remote_enabled", remote_enabled);
  write_member(out, "active_controllers", active_controllers);
  write_member(out, "instance_id", instance_id);
  out.end_object();
}

}  // namespace brovanthe
