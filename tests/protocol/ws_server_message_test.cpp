/*
 * Compares the JSON text of server messages with golden strings in two layouts: one that puts
 * "type" first and one whose keys are in alphabetical order at every level. The session and
 * terminal texts are built once, then spliced into the rows of messages that carry them. Each row
 * pairs the output of json_forms with both expected texts, and expect_golden takes the rows one at
 * a time.
 */
#include "protocol/ws_server_message.h"

#include <gtest/gtest.h>

#include <string>

#include "json_forms.h"

namespace brovanthe {
namespace {

using ServerMessage = WsServerMessage;

// A macro and not a constant, because adjacent literals join at compile time and the raw strings
// below need the id in their middle.
#define ID "67e55044-10b1-426f-9247-bb680e5fe0c8"

// Parsed from upper case with braces, while the golden texts hold lower case without them, so the
// rows also pin the form in which an id is written.
const SessionId kServerId = *SessionId::parse("{67E55044-10B1-426F-9247-BB680E5FE0C8}");

TEST(WsServerMessageTest, WritesEveryVariantTypeFirstForTheGatewayAndSortedForTheRelay) {
  // Nine initializers but eight keys in the golden texts: the last one is not written.
  const SessionInfo info{kServerId, "t", TerminalTarget::Codex, "/w", "codex", SessionTransport::pty, "",
                         true,      ""};
  const std::string info_text =
      R"({"id":")" ID
      R"(","title":"t","target":"codex","cwd":"/w","command":"codex","transport":"pty","output":"","connected":true})";
  const std::string info_relay = R"({"command":"codex","connected":true,"cwd":"/w","id":")" ID
                                 R"(","output":"","target":"codex","title":"t","transport":"pty"})";
  // Only the id is set, so the golden texts also pin the defaults, such as target "shell", zero
  // counts and a cursor that is not hidden.
  TerminalSnapshot terminal;
  terminal.id = kServerId;
  const std::string terminal_text =
      R"({"id":")" ID
      R"(","title":"","target":"shell","cwd":"","command":"","columns":0,"rows":0,"line_offset":0,"total_lines":0,)"
      R"("lines":[],"plain_text":"","cursor":{"row":0,"column":0,"hidden":false},"connected":false,)"
      R"("alternate_screen":false})";
  // Nested objects are sorted too: the cursor reads column, hidden, row here but row, column,
  // hidden above.
  const std::string terminal_relay =
      R"({"alternate_screen":false,"columns":0,"command":"","connected":false,"cursor":{"column":0,"hidden":false,"row":0},"cwd":"","id":")" ID
      R"(","line_offset":0,"lines":[],"plain_text":"","rows":0,"target":"shell","title":"","total_lines":0})";

  // In the raw strings a backslash pair is the JSON escape of one backslash, and \n stays an
  // escape instead of a line break. The workspace row has the same text twice because its keys
  // already sort that way.
  const GoldenCase cases[] = {
      {"empty session list", json_forms(ServerMessage{ServerMessage::Sessions{}}),
       R"({"type":"sessions","sessions":[]})", R"({"sessions":[],"type":"sessions"})"},
      {"session list", json_forms(ServerMessage{ServerMessage::Sessions{{info}}}),
       R"({"type":"sessions","sessions":[)" + info_text + "]}",
       R"({"sessions":[)" + info_relay + R"(],"type":"sessions"})"},
      {"one session", json_forms(ServerMessage{ServerMessage::Session{info}}),
       R"({"type":"session","session":)" + info_text + "}",
       R"({"session":)" + info_relay + R"(,"type":"session"})"},
      {"terminal", json_forms(ServerMessage{ServerMessage::Terminal{terminal}}),
       R"({"type":"terminal","terminal":)" + terminal_text + "}",
       R"({"terminal":)" + terminal_relay + R"(,"type":"terminal"})"},
      {"stored image with a Windows path",
       json_forms(ServerMessage{ServerMessage::ImageStored{kServerId, "C:\\work\\shot.jpg"}}),
       R"({"type":"image_stored","session_id":")" ID R"(","path":"C:\\work\\shot.jpg"})",
       R"({"path":"C:\\work\\shot.jpg","session_id":")" ID R"(","type":"image_stored"})"},
      {"empty workspace", json_forms(ServerMessage{ServerMessage::Workspace{}}),
       R"({"type":"workspace","workspace":{"active_session_id":null,"windows":[]}})",
       R"({"type":"workspace","workspace":{"active_session_id":null,"windows":[]}})"},
      {"ping answer", json_forms(ServerMessage{ServerMessage::Ack{"pong"}}),
       R"({"type":"ack","message":"pong"})", R"({"message":"pong","type":"ack"})"},
      {"error with a quote and a line break",
       json_forms(ServerMessage{ServerMessage::Error{"bad \"id\"\nagain"}}),
       R"({"type":"error","message":"bad \"id\"\nagain"})",
       R"({"message":"bad \"id\"\nagain","type":"error"})"},
      {"Chinese error", json_forms(ServerMessage{ServerMessage::Error{"会话不存在"}}),
       R"({"type":"error","message":"会话不存在"})", R"({"message":"会话不存在","type":"error"})"},
  };
  for (const GoldenCase& c : cases) expect_golden(c);
}

}  // namespace
}  // namespace brovanthe
