/*
 * Lets a test steer a fake desktop integration with one line of JSON. The small readers turn
 * missing or mistyped members into defaults, and the builders above the entry point use them to
 * make whole parts of the desktop state. The entry point first changes the stored replies, then
 * sets the games, the failing operations and the states that follow an operation. That order
 * matters, because the later states are laid over the state already changed by the same line.
 */
#include "pages/web/desktop_script.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace brovanthe::test_support {
namespace {

using nlohmann::json;

// nlohmann's find gives end() on a value that is not an object, so such a value also reads as
// false here.
bool flag(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// A number with a fraction is not an integer to the library, so 1.5 gives 0 just as a missing
// member does.
std::int64_t integer(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// Keeps a missing text apart from an empty one: "" comes back as a present, empty string.
std::optional<std::string> optional_text(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Returns a reference into the object or to a shared empty array, so the object must outlive its
// use.
const json& list(const json& object, const char* key) {
  static const json empty = json::array();
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : empty;
}

// A phase by its name; a missing or unknown name is `unknown`.
SessionPhase phase_named(std::string_view name) {
  // Relies on the phases being numbered without gaps from 0, with unknown as the last.
  for (int value = 0; value <= static_cast<int>(SessionPhase::unknown); ++value) {
    const auto phase = static_cast<SessionPhase>(value);
    if (session_phase_name(phase) == name) return phase;
  }
  return SessionPhase::unknown;
}

Result<std::vector<DesktopWindowState>> window_states(const json& entries) {
  std::vector<DesktopWindowState> states;
  for (const auto& entry : entries) {
    // Entries that are not objects are passed over, but an object whose id does not parse ends the
    // reading with an error.
    if (!entry.is_object()) continue;
    auto id = SessionId::parse(json_text(entry, "session_id"));
    if (!id) return Error("a window state without a session id: " + entry.dump());
    const auto text = [&entry](const char* key) { return json_text(entry, key); };
    // The values are matched to members by position, so this order must follow the struct's
    // declaration.
    states.push_back({*id, phase_named(text("phase")), text("label"), text("detail"), text("display_title"),
                      text("task_title"), text("history_entry_id")});
  }
  return states;
}

// Starts from a default value, not from the relay in use, so members left out of the JSON are
// reset.
DesktopRelayState relay_state(const json& object) {
  DesktopRelayState relay;
  relay.enabled = flag(object, "enabled");
  relay.status = json_text(object, "status");
  relay.pairing_link = json_text(object, "pairing_link");
  relay.pairing_qr_svg = json_text(object, "pairing_qr_svg");
  relay.auth_required = flag(object, "auth_required");
  relay.captcha_key = json_text(object, "captcha_key");
  relay.captcha_image = json_text(object, "captcha_image");
  return relay;
}

UpgradeStatus upgrade_status(const json& object) {
  UpgradeStatus upgrade;
  upgrade.visible = flag(object, "visible");
  upgrade.busy = flag(object, "busy");
  upgrade.can_close = flag(object, "can_close");
  // Holds 0 to 255; a larger number keeps only its low 8 bits, so 300 would become 44.
  upgrade.progress_percent = static_cast<std::uint8_t>(integer(object, "progress_percent"));
  upgrade.message = json_text(object, "message");
  for (const auto& item : list(object, "items")) {
    upgrade.items.push_back(
        {json_text(item, "name"), json_text(item, "current_version"), json_text(item, "latest_version")});
  }
  return upgrade;
}

// The members of `object` that describe the desktop state, laid over `state`.
Result<DesktopState> patched_state(DesktopState state, const json& object) {
  // A missing list keeps the windows as they are, while a present value that is not an array reads
  // as empty and clears them.
  if (object.contains("window_states")) {
    auto states = window_states(list(object, "window_states"));
    if (!states) return states.error();
    state.window_states = std::move(*states);
  }
  // The check comes first because operator[] on a const object requires the key to exist.
  if (object.contains("relay")) state.relay = relay_state(object["relay"]);
  if (object.contains("upgrade")) state.upgrade = upgrade_status(object["upgrade"]);
  return state;
}

DesktopUsageSummary usage_summary(const json& object) {
  DesktopUsageSummary usage;
  usage.total_calls = integer(object, "total_calls");
  usage.total_input_tokens = integer(object, "total_input_tokens");
  usage.total_output_tokens = integer(object, "total_output_tokens");
  usage.total_tokens = integer(object, "total_tokens");
  for (const auto& month : list(object, "months")) {
    usage.months.push_back({json_text(month, "month"), integer(month, "calls"),
                            integer(month, "input_tokens"), integer(month, "output_tokens"),
                            integer(month, "total_tokens")});
  }
  return usage;
}

}  // namespace

Result<void> apply_desktop_script(FakeDesktopIntegration& desktop, const std::string& line) {
  // With exceptions turned off, a text that does not parse comes back as a discarded value, tested
  // on the next line.
  const auto script = json::parse(line, nullptr, false);
  if (script.is_discarded() || !script.is_object()) return Error("not a JSON object");

  std::optional<Error> refused;
  // The callback has to run before change_replies returns, since its result is read right after
  // the call.
  desktop.change_replies([&](FakeDesktopIntegration::Replies& replies) {
    // Works on a copy of the state, so a refused script leaves the stored replies untouched.
    auto state = patched_state(replies.state, script);
    if (!state) {
      refused = state.error();
      return;
    }
    replies.state = std::move(*state);
    if (script.contains("balance")) {
      const auto& balance = script["balance"];
      // Replaced as a whole: a script giving only "balance" sets the two totals to 0.
      replies.balance = {integer(balance, "balance"), integer(balance, "total_recharge"),
                         integer(balance, "total_consume")};
    }
    if (script.contains("payment")) {
      const auto& payment = script["payment"];
      replies.payment = {true,
                         json_text(payment, "message"),
                         std::nullopt,
                         0,
                         0,
                         json_text(payment, "method"),
                         optional_text(payment, "payment_url")};
    }
    if (script.contains("usage")) replies.usage = usage_summary(script["usage"]);
    if (script.contains("velmora_reply")) replies.velmora = script["velmora_reply"];
  });
  // Leaves before any games, failures or later states are set.
  if (refused) return *refused;

  if (script.contains("velmora_games")) desktop.games().set_velmora_games(list(script, "velmora_games"));
  if (const auto fail = script.find("fail"); fail != script.end() && fail->is_object()) {
    for (const auto& [operation, text] : fail->items()) {
      // A string becomes the error for that operation; any other value, such as null, passes no
      // error.
      desktop.fail_operation(operation,
                             text.is_string() ? std::optional(Error(text.get<std::string>())) : std::nullopt);
    }
  }
  if (const auto after = script.find("after"); after != script.end() && after->is_object()) {
    for (const auto& [operation, parts] : after->items()) {
      DesktopState current;
      // Used only to read: the state is copied out, already holding this line's own changes, and
      // serves as the base for the operation's later state.
      desktop.change_replies(
          [&current](FakeDesktopIntegration::Replies& replies) { current = replies.state; });
      auto state = patched_state(std::move(current), parts);
      // An error at this point does not undo what the line has already applied.
      if (!state) return state.error();
      desktop.set_state_after(operation, std::move(*state));
    }
  }
  return Ok{};
}

}  // namespace brovanthe::test_support
