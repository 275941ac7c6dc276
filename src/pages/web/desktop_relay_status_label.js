// The relay's own progress words say nothing to the user: the pairing dialog shows only the others.
const DesktopRelayStatusLabel = (() => {
  const QUIET_RELAY_STATUSES = new Set([
    "relay registered", "relay ready", "relay login ok", "remote pairing ready", "registered", "registering",
    "connected", "connecting", "reconnecting", "disconnected", "auth required", "refreshing",
  ]);

  function relayStatusLabel(status) {
    const text = String(status ?? "").trim();
    return QUIET_RELAY_STATUSES.has(text.toLowerCase()) ? "" : text;
  }

  return {
    relayStatusLabel,
  };
})();
