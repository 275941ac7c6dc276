/*
 * Pins the exact JSON text that the desktop state, the response wrapping it and the session phases
 * are written as. Whole strings from written_json are compared, so key order, escaping and the
 * form of empty values all count, and renaming or reordering a member breaks a test. The expected
 * texts are joined at compile time from adjacent string literals, and the empty-state text serves
 * both as a result of its own and as the tail of the response texts.
 */
#include "protocol/desktop_state.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/desktop_state_response.h"
#include "written_json.h"

namespace brovanthe {
namespace {

// A macro rather than a constant, because only a literal can be pasted between the raw string
// pieces of the expected texts.
#define ID "67e55044-10b1-426f-9247-bb680e5fe0c8"

// Parsed from the braced upper-case form while ID is bare lower case, so the tests also hold that
// an id is written in one normal form whatever spelling it was read from.
const SessionId kStateId = SessionId::parse("{67E55044-10B1-426F-9247-BB680E5FE0C8}").value();

#define EMPTY_RELAY                                                                                     \
  R"({"enabled":false,"status":"","pairing_link":"","pairing_qr_svg":"","business_token_ready":false,)" \
  R"("auth_required":false,"captcha_key":"","captcha_image":"","bound_base_url":"",)"                   \
  R"("bound_host_device_id":""})"
#define EMPTY_UPGRADE \
  R"({"visible":false,"busy":false,"can_close":false,"progress_percent":0,"message":"","items":[]})"
#define EMPTY_STATE \
  R"({"status":"","window_states":[],"history":[],"relay":)" EMPTY_RELAY R"(,"upgrade":)" EMPTY_UPGRADE "}"

TEST(DesktopStateTest, EmptyStateWritesEmptyListsAndEmptyTexts) {
  EXPECT_EQ(written_json(DesktopState{}), EMPTY_STATE);
  // With no active session the id is null, unlike the empty texts of the desktop part, which stay
  // "".
  EXPECT_EQ(written_json(DesktopStateResponse{}),
            R"({"workspace":{"active_session_id":null,"windows":[]},"desktop":)" EMPTY_STATE "}");
}

TEST(DesktopStateTest, WritesFilledStateInKeyOrder) {
  DesktopState state;
  state.status = "就绪 \"ok\"\\\n\x1b";
  // Both entries carry the same id, and both must appear in the order given: the writer neither
  // merges nor sorts them.
  state.window_states = {
      {kStateId, SessionPhase::rate_limited, "限流", "wait", "Codex", "task", ""},
      {kStateId, SessionPhase::ready, "", "", "", "", "h1"},
  };
  // UINT64_MAX must come out as all twenty digits, 18446744073709551615; a detour through a double
  // would round it.
  state.history = {
      {"h1", "C:\\work", UINT64_MAX, TerminalTarget::Codex, ""},
      {"h2", "/srv", 1700000000, TerminalTarget::Claude, "0199-abc"},
  };
  state.relay = {true,
                 "connected",
                 "https://relay/p?c=1",
                 "data:image/svg+xml;base64,PHN2Zz4=",
                 true,
                 false,
                 "ck",
                 "data:image/png;base64,iVBO",
                 "https://relay.example",
                 "host-7"};
  // The percentage is written as held, so 255 is not cut down to 100.
  state.upgrade = {true, false, true, 255, "升级", {{"codex", "0.1", "0.2"}, {"claude", "", "1.0"}}};

  EXPECT_EQ(written_json(state),
            R"({"status":"就绪 \"ok\"\\\n\u001b","window_states":[)"
            R"({"session_id":")" ID R"(","phase":"rate_limited","label":"限流","detail":"wait",)"
            R"("display_title":"Codex","task_title":"task","history_entry_id":""},)"
            R"({"session_id":")" ID R"(","phase":"ready","label":"","detail":"","display_title":"",)"
            R"("task_title":"","history_entry_id":"h1"}],"history":[)"
            R"({"entry_id":"h1","path":"C:\\work","last_access_epoch_secs":18446744073709551615,)"
            R"("last_target":"codex","resume_session_id":""},)"
            R"({"entry_id":"h2","path":"/srv","last_access_epoch_secs":1700000000,)"
            R"("last_target":"claude","resume_session_id":"0199-abc"}],)"
            R"("relay":{"enabled":true,"status":"connected","pairing_link":"https://relay/p?c=1",)"
            R"("pairing_qr_svg":"data:image/svg+xml;base64,PHN2Zz4=","business_token_ready":true,)"
            R"("auth_required":false,"captcha_key":"ck","captcha_image":"data:image/png;base64,iVBO",)"
            R"("bound_base_url":"https://relay.example","bound_host_device_id":"host-7"},)"
            R"("upgrade":{"visible":true,"busy":false,"can_close":true,"progress_percent":255,)"
            R"("message":"升级","items":[{"name":"codex","current_version":"0.1","latest_version":"0.2"},)"
            R"({"name":"claude","current_version":"","latest_version":"1.0"}]}})");
}

TEST(DesktopStateTest, ResponseNestsWorkspaceBeforeDesktop) {
  DesktopStateResponse response;
  response.workspace.active_session_id = kStateId;
  response.workspace.windows = {{kStateId, "t", TerminalTarget::Shell, "C:\\", "cmd.exe", true, true}};
  EXPECT_EQ(written_json(response),
            R"({"workspace":{"active_session_id":")" ID R"(","windows":[{"session_id":")" ID
            R"(","title":"t","target":"shell","cwd":"C:\\","command":"cmd.exe","connected":true,)"
            R"("focused":true}]},"desktop":)" EMPTY_STATE "}");
}

TEST(DesktopStateTest, EveryPhaseIsWrittenAsItsName) {
  // The list is kept by hand, so a new phase is covered only once its pair is added here.
  const std::pair<SessionPhase, const char*> phases[] = {
      {SessionPhase::disconnected, "disconnected"},
      {SessionPhase::bootstrapping, "bootstrapping"},
      {SessionPhase::active, "active"},
      {SessionPhase::ready, "ready"},
      {SessionPhase::stall, "stall"},
      {SessionPhase::permission, "permission"},
      {SessionPhase::rate_limited, "rate_limited"},
      {SessionPhase::attention, "attention"},
      {SessionPhase::unknown, "unknown"},
  };
  for (const auto& [phase, name] : phases) {
    EXPECT_EQ(written_json(phase), std::string("\"") + name + "\"") << name;
  }
}

}  // namespace
}  // namespace brovanthe
