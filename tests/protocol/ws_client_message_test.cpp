/*
 * Checks how WsClientMessage is read from JSON along two paths: from_frame deserializes the text
 * directly, while from_payload first parses it into a generic nlohmann::json value. Tables of
 * inputs pair a text with the expected message or with the exact error text, which outcome()
 * flattens into one comparable string. The paths agree on valid messages but differ in refusals:
 * the generic value has no text positions and has already merged repeated keys. The later tests
 * cover very large unread members, repeated keys on the relay path and bytes that are not JSON.
 */
#include "protocol/ws_client_message.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json/json_reader.h"
#include "protocol/large_members.h"

namespace brovanthe {
namespace {

using Message = WsClientMessage;

// These are macros because the tables splice them between raw string literals, and adjacent
// literals join only at compile time; a std::string constant could not stand there.
#define ID "67e55044-10b1-426f-9247-bb680e5fe0c8"
#define OTHER_ID "00000000-0000-4000-8000-000000000001"

// Parsed during static initialization and dereferenced unchecked, so both texts must remain valid
// UUIDs.
const SessionId kId = *SessionId::parse(ID);
const SessionId kOtherId = *SessionId::parse(OTHER_ID);

// The order of the names is part of the error text, so a new or moved variant changes this string.
const std::string kAllTags =
    "one of `list_sessions`, `workspace`, `create_session`, `focus`, `close_session`, `rename`, `resize`, "
    "`input`, "
    "`upload_image`, `snapshot`, `ping`, `watch`, `unwatch`";
const std::string kAllTargets = "one of `shell`, `codex`, `claude`, `brindaq`, `quenderly`";

// The gateway's reading of a frame.
JsonResult<Message> from_frame(std::string_view text) { return Message::deserialize(text); }

// The relay link's reading: the payload was parsed into a generic value before.
JsonResult<Message> from_payload(std::string_view text) {
  // Going through the generic value drops line and column, and an object keeps one value per key,
  // sorted by key. The relay column of the refusal table differs from the gateway column for these
  // reasons.
  JsonReader in(text);
  nlohmann::json payload;
  // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
  // reading goes on with whatever payload holds.
  if (!in.read_value(payload)) ADD_FAILURE() << "payload does not parse: " << text;
  return Message::deserialize_value(payload);
}

// Success becomes "ok", so one string comparison covers a refusal as well as an input that one
// path accepts and the other refuses.
std::string outcome(const JsonResult<Message>& result) { return result ? "ok" : result.error().text(); }

struct ReadCase {
  std::string input;
  Message expected;
};

TEST(WsClientMessageTest, BothReadersReadEveryVariantInBothForms) {
  // A message is an object with `type` at any position, or an array with the tag first and the
  // fields in order. Objects may carry unknown members, and optional ones may be null or absent.
  // Arrays must spell optional fields as null, except `paste`, which may be left off the end and
  // reads as false. Ids are accepted braced, as a URN, in upper case or without hyphens. The
  // `rows` value 18446744073709551615 is 2^64 - 1, the largest 64-bit count.
  const ReadCase cases[] = {
      {R"({"type":"ping"})", {Message::Ping{}}},
      {R"({"extra":[1,{"a":null}],"type":"ping","more":"x"})", {Message::Ping{}}},
      {R"(["ping"])", {Message::Ping{}}},
      {" {\"type\":\"list_sessions\"} \r\n\t", {Message::ListSessions{}}},
      {R"({"type":"workspace"})", {Message::Workspace{}}},
      {R"({"target":"codex","type":"create_session"})",
       {Message::CreateSession{TerminalTarget::Codex, {}, {}}}},
      {R"({"type":"create_session","target":"quenderly","cwd":null,"title":null})",
       {Message::CreateSession{TerminalTarget::Quenderly, {}, {}}}},
      {R"({"type":"create_session","target":{"claude":null},"cwd":"C:\\work","title":"t"})",
       {Message::CreateSession{TerminalTarget::Claude, "C:\\work", "t"}}},
      {R"({"type":"create_session","target":{"brindaq":{}}})",
       {Message::CreateSession{TerminalTarget::Brindaq, {}, {}}}},
      {R"(["create_session","shell",null,"title"])",
       {Message::CreateSession{TerminalTarget::Shell, {}, "title"}}},
      {R"({"session_id":"{67E55044-10B1-426F-9247-BB680E5FE0C8}","type":"focus"})", {Message::Focus{kId}}},
      {R"(["focus","urn:uuid:)" ID R"("])", {Message::Focus{kId}}},
      {R"({"type":"close_session","session_id":"67e5504410b1426f9247bb680e5fe0c8"})",
       {Message::CloseSession{kId}}},
      {R"({"type":"rename","session_id":")" ID R"(","title":"新标题"})", {Message::Rename{kId, "新标题"}}},
      {R"({"type":"resize","session_id":")" ID R"(","columns":100000,"rows":18446744073709551615})",
       {Message::Resize{kId, 100000, 18446744073709551615ULL}}},
      {R"({"type":"input","session_id":")" ID R"(","data":"ls\r\u001b"})", {Message::Input{kId, "ls\r\x1b"}}},
      {R"(["input",")" ID R"(","ls"])", {Message::Input{kId, "ls"}}},
      {R"({"type":"input","session_id":")" ID R"(","data":"a\nb","paste":true})",
       {Message::Input{kId, "a\nb", true}}},
      {R"(["input",")" ID R"(","a\nb",true])", {Message::Input{kId, "a\nb", true}}},
      {R"({"paste":false,"type":"input","session_id":")" ID R"(","data":"x"})",
       {Message::Input{kId, "x", false}}},
      {R"(["upload_image",")" ID R"(","a.jpg","/9j/"])", {Message::UploadImage{kId, "a.jpg", "/9j/"}}},
      {R"({"type":"snapshot","session_id":")" ID R"("})", {Message::Snapshot{kId, {}, {}}}},
      {R"(["snapshot",")" ID R"(",null,null])", {Message::Snapshot{kId, {}, {}}}},
      {R"(["snapshot",")" ID R"(",0,80])", {Message::Snapshot{kId, 0, 80}}},
      {R"({"type":"watch","session_id":")" ID R"(","line_count":40})", {Message::Watch{kId, {}, 40}}},
      {R"(["watch",")" ID R"(",120,null])", {Message::Watch{kId, 120, {}}}},
      {R"({"session_id":")" ID R"(","type":"unwatch"})", {Message::Unwatch{kId}}},
  };
  for (const ReadCase& c : cases) {
    // Both paths run on the same input and must give an equal message, so a difference between
    // them shows up here.
    for (const auto& result : {from_frame(c.input), from_payload(c.input)}) {
      // The ASSERT has to come before the dereference below, because a refused result holds no
      // message.
      ASSERT_TRUE(result) << c.input << ": " << result.error().text();
      EXPECT_EQ(result->value, c.expected.value) << c.input;
    }
  }
}

// Either expected text may be "ok": the table also holds inputs that one path or both accept,
// placed next to the refusals they border on.
struct ErrorCase {
  std::string input;
  std::string gateway;
  // What the relay link reads from the same payload; empty when the payload cannot reach it.
  std::string relay;
};

// Gateway errors about syntax, the overall shape or the tag end in a position, while errors about
// a variant's fields have none. For example, `{"type":"ping"` ends after 14 characters and is
// reported at column 14, but a missing `rows` is named without a place.
TEST(WsClientMessageTest, RefusalsCarryTheExactTexts) {
  // What comes first in the text decides the gateway's error. In `{"type":"close-session","x":}`
  // the unknown tag is reported at column 23 and the broken member after it is not reached,
  // whereas `{"x":[1,}],"type":"nope"}` fails on the syntax at column 9. With a bad `rows` ahead
  // of a bad `columns`, the gateway names `rows` and the relay names `columns`. A missing field
  // also wins over trailing characters, as `{"type":"focus"} x` shows.
  const ErrorCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0", ""},
      {R"({"type":"ping")", "EOF while parsing an object at line 1 column 14", ""},
      {"5", "invalid type: integer `5`, expected internally tagged enum WsClientMessage at line 1 column 1",
       "invalid type: integer `5`, expected internally tagged enum WsClientMessage"},
      {R"("ping")",
       "invalid type: string \"ping\", expected internally tagged enum WsClientMessage at line 1 column 6",
       "invalid type: string \"ping\", expected internally tagged enum WsClientMessage"},
      {"null", "invalid type: null, expected internally tagged enum WsClientMessage at line 1 column 4",
       "invalid type: null, expected internally tagged enum WsClientMessage"},
      {R"({"session_id":")" ID R"("})", "missing field `type` at line 1 column 53", "missing field `type`"},
      {"[]", "missing field `type` at line 1 column 2", "missing field `type`"},
      {R"({"type":"ping","type":"ping"})", "duplicate field `type` at line 1 column 22", "ok"},
      {R"({"type":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 9",
       "invalid type: integer `5`, expected variant identifier"},
      {R"([["ping"]])", "invalid type: sequence, expected variant identifier at line 1 column 1",
       "invalid type: sequence, expected variant identifier"},
      {R"({"type":"Ping"})", "unknown variant `Ping`, expected " + kAllTags + " at line 1 column 14",
       "unknown variant `Ping`, expected " + kAllTags},
      {R"({"type":"close-session","x":})",
       "unknown variant `close-session`, expected " + kAllTags + " at line 1 column 23", ""},
      {R"({"x":[1,}],"type":"nope"})", "expected value at line 1 column 9", ""},
      {R"(["ping",1])", "invalid length 1, expected 0 elements in sequence",
       "invalid length 1, expected 0 elements in sequence"},
      {R"(["focus"])", "invalid length 0, expected struct variant WsClientMessage::Focus with 1 element",
       "invalid length 0, expected struct variant WsClientMessage::Focus with 1 element"},
      {R"(["close_session",")" ID R"(",1])", "invalid length 2, expected 1 element in sequence",
       "invalid length 2, expected 1 element in sequence"},
      {R"(["snapshot",")" ID R"("])",
       "invalid length 1, expected struct variant WsClientMessage::Snapshot with 3 elements",
       "invalid length 1, expected struct variant WsClientMessage::Snapshot with 3 elements"},
      {R"(["resize",")" ID R"(",1,2,3])", "invalid length 4, expected 3 elements in sequence",
       "invalid length 4, expected 3 elements in sequence"},
      {R"(["create_session","shell"])",
       "invalid length 1, expected struct variant WsClientMessage::CreateSession with 3 elements",
       "invalid length 1, expected struct variant WsClientMessage::CreateSession with 3 elements"},
      {R"({"type":"resize","session_id":")" ID R"(","columns":120.0,"rows":1})",
       "invalid type: floating point `120.0`, expected usize",
       "invalid type: floating point `120.0`, expected usize"},
      {R"({"type":"resize","session_id":")" ID R"(","columns":-1,"rows":1})",
       "invalid value: integer `-1`, expected usize", "invalid value: integer `-1`, expected usize"},
      {R"({"type":"resize","session_id":")" ID R"(","columns":18446744073709551616,"rows":1})",
       "invalid type: floating point `18446744073709552000.0`, expected usize",
       "invalid type: floating point `18446744073709552000.0`, expected usize"},
      {R"({"type":"resize","session_id":")" ID R"(","columns":"80","rows":1})",
       "invalid type: string \"80\", expected usize", "invalid type: string \"80\", expected usize"},
      {R"({"type":"resize","session_id":")" ID R"(","rows":-1,"columns":1.5})",
       "invalid value: integer `-1`, expected usize", "invalid type: floating point `1.5`, expected usize"},
      {R"({"type":"resize","session_id":")" ID R"(","columns":1})", "missing field `rows`",
       "missing field `rows`"},
      {R"({"type":"create_session"})", "missing field `target`", "missing field `target`"},
      {R"({"type":"create_session","cwd":"x","title":null})", "missing field `target`",
       "missing field `target`"},
      {R"({"type":"create_session","target":"Shell"})", "unknown variant `Shell`, expected " + kAllTargets,
       "unknown variant `Shell`, expected " + kAllTargets},
      {R"({"type":"create_session","target":5})", "invalid type: integer `5`, expected string or map",
       "invalid type: integer `5`, expected string or map"},
      {R"({"type":"create_session","target":null})", "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
      {R"({"type":"create_session","target":["shell"]})", "invalid type: sequence, expected string or map",
       "invalid type: sequence, expected string or map"},
      {R"({"type":"create_session","target":{}})", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {R"({"type":"create_session","target":{"shell":null,"codex":null}})",
       "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {R"({"type":"create_session","target":{"shell":1}})", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit"},
      {R"({"type":"create_session","target":{"Codex":null}})",
       "unknown variant `Codex`, expected " + kAllTargets,
       "unknown variant `Codex`, expected " + kAllTargets},
      {R"({"type":"create_session","target":"shell","cwd":7})",
       "invalid type: integer `7`, expected a string", "invalid type: integer `7`, expected a string"},
      {R"({"type":"rename","session_id":")" ID R"(","title":null})", "invalid type: null, expected a string",
       "invalid type: null, expected a string"},
      {R"({"type":"input","session_id":")" ID R"(","data":"x","paste":"yes"})",
       "invalid type: string \"yes\", expected a boolean",
       "invalid type: string \"yes\", expected a boolean"},
      {R"(["input",")" ID R"(","x",1])", "invalid type: integer `1`, expected a boolean",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"type":"input","session_id":")" ID R"(","data":"x","paste":null})",
       "invalid type: null, expected a boolean", "invalid type: null, expected a boolean"},
      {R"(["input",")" ID R"("])",
       "invalid length 1, expected struct variant WsClientMessage::Input with 3 elements",
       "invalid length 1, expected struct variant WsClientMessage::Input with 3 elements"},
      {R"({"type":"focus","session_id":"nope"})", "UUID parsing failed: invalid character: found `n` at 1",
       "UUID parsing failed: invalid character: found `n` at 1"},
      {R"({"type":"focus","session_id":""})",
       "UUID parsing failed: invalid length: expected length 32 for simple format, found 0",
       "UUID parsing failed: invalid length: expected length 32 for simple format, found 0"},
      {R"({"type":"focus","session_id":true})",
       "invalid type: boolean `true`, expected a formatted UUID string",
       "invalid type: boolean `true`, expected a formatted UUID string"},
      {R"({"type":"focus","session_id":")" ID R"(","session_id":")" OTHER_ID R"("})",
       "duplicate field `session_id`", "ok"},
      {R"({"type":"ping"} {"type":"ping"})", "trailing characters at line 1 column 17", ""},
      {R"({"type":"ping"}x)", "trailing characters at line 1 column 16", ""},
      {R"({"type":"focus"} x)", "missing field `session_id`", ""},
      {R"({"type":"ping","x":)" + std::string(127, '['), "recursion limit exceeded at line 1 column 146", ""},
      {R"({"type":"ping","x":)" + std::string(126, '[') + std::string(126, ']') + "}", "ok", "ok"},
  };
  // The two nesting rows mark the depth limit. The object itself is one level, so 126 arrays
  // inside it reach depth 127 and pass. A 127th array is refused at its own bracket: the prefix is
  // 19 characters long, and 19 + 127 gives column 146.
  for (const ErrorCase& c : cases) {
    // EXPECT lets the remaining rows run after a mismatch. Among the number rows, 2^64 no longer
    // fits an integer and is reported as floating point `18446744073709552000.0`, and `120.0` is
    // refused although it is whole.
    EXPECT_EQ(outcome(from_frame(c.input)), c.gateway) << "gateway: " << c.input;
    if (!c.relay.empty()) {
      // A repeated `type` or `session_id` is refused by the gateway but is "ok" here, since the
      // duplicate is gone before the message is read.
      EXPECT_EQ(outcome(from_payload(c.input)), c.relay) << "relay: " << c.input;
    }
  }
}

// Members nobody reads are passed over at any size, before or after the tag, and whatever the
// reader would refuse in them is still refused with the same text and position.
TEST(WsClientMessageTest, UnreadMembersOfAnySizeAreCheckedAndPassedOver) {
  // The text includes both quotes around 10,000,000 characters, and the columns expected below
  // depend on that length.
  const std::string huge = long_string(10'000'000);
  // A million one-character elements with their commas and brackets make 2,000,001 characters.
  const std::string wide = wide_array(1'000'000);
  // Without the closing quote, a row can append a bad byte or escape that still lies inside the
  // string, or leave the string open to the end.
  const std::string unclosed_huge = huge.substr(0, huge.size() - 1);
  // `data`, `session_id` and `title` are fields of other variants. Ahead of the tag it is not yet
  // known whether they matter, so a huge or wrongly typed value there must not fail a `ping` or
  // `workspace`. The last two rows put the tag or a needed field behind or around the junk and
  // check that the real fields still arrive.
  const ReadCase reads[] = {
      {R"({"type":"ping","junk":)" + huge + "}", {Message::Ping{}}},
      {R"({"junk":)" + huge + R"(,"type":"ping"})", {Message::Ping{}}},
      {R"({"data":)" + huge + R"(,"type":"ping"})", {Message::Ping{}}},
      {R"({"type":"ping","data":)" + wide + "}", {Message::Ping{}}},
      {R"({"session_id":)" + wide + R"(,"type":"workspace","title":)" + huge + "}", {Message::Workspace{}}},
      {R"({"type":"ping","junk":)" + nested_arrays(126) + "}", {Message::Ping{}}},
      {R"({"junk":)" + nested_arrays(126) + R"(,"type":"ping"})", {Message::Ping{}}},
      {R"({"title":"t","cwd":"/w","target":"codex","type":"create_session","junk":)" + wide + "}",
       {Message::CreateSession{TerminalTarget::Codex, "/w", "t"}}},
      {R"({"rows":2,"columns":1,"junk":)" + huge + R"(,"session_id":")" ID R"(","type":"resize"})",
       {Message::Resize{kId, 1, 2}}},
  };
  for (const ReadCase& c : reads) {
    const JsonResult<Message> result = from_frame(c.input);
    // Printing just the first 60 characters keeps inputs of millions of bytes out of the test log.
    ASSERT_TRUE(result) << c.input.substr(0, 60) << ": " << result.error().text();
    EXPECT_EQ(result->value, c.expected.value) << c.input.substr(0, 60);
  }

  struct Refusal {
    std::string input;
    std::string expected;
  };
  // Columns follow from the lengths. `{"type":"ping","junk":` is 22 characters and the unclosed
  // string 10,000,001, so the end of input is column 10000023 and a bad byte after it 10000024.
  // The out-of-range number is reported at its last character: 22 + 2,000,000 + 6 gives 2000028.
  // Behind 126 nested arrays, the trailing comma error still lands on the exact column, 283.
  const Refusal refusals[] = {
      {R"({"type":"ping","junk":)" + unclosed_huge + "\xff\"}",
       "invalid unicode code point at line 1 column 10000024"},
      {R"({"junk":)" + unclosed_huge + R"(\q","type":"ping"})", "invalid escape at line 1 column 10000011"},
      {R"({"type":"ping","junk":)" + unclosed_huge, "EOF while parsing a string at line 1 column 10000023"},
      {R"({"type":"ping","junk":)" + wide.substr(0, wide.size() - 1) + ",1e999]}",
       "number out of range at line 1 column 2000028"},
      {R"({"data":[-1e400],"type":"ping"})", "number out of range at line 1 column 15"},
      {R"({"type":"ping","junk":[01]})", "invalid number at line 1 column 25"},
      {R"({"junk":)" + std::string(127, '[') + R"(]],"type":"ping"})",
       "recursion limit exceeded at line 1 column 135"},
      {R"({"type":"ping","junk":)" + nested_arrays(126) + R"(,"x":[1,]})",
       "trailing comma at line 1 column 283"},
      {R"({"type":"resize","junk":)" + huge + R"(,"session_id":")" ID R"(","columns":1})",
       "missing field `rows`"},
      {R"(["focus",")" ID R"(",)" + huge + "," + wide + "]",
       "invalid length 3, expected 1 element in sequence"},
      {R"({"data":1,"data":2,"data":)" + wide + R"(,"type":"input","session_id":")" ID R"("})",
       "invalid type: integer `1`, expected a string"},
      {R"({"session_id":")" ID R"(","data":"a","type":"input","data":"b","data":)" + wide + "}",
       "duplicate field `data`"},
  };
  // The last rows concern fields in use. Surplus array elements are counted to the end, giving
  // length 3. When `data` is repeated ahead of the tag, the first value's wrong type is reported,
  // not the repetition; when the first value is a valid string, the repetition is the error.
  for (const Refusal& c : refusals) {
    EXPECT_EQ(outcome(from_frame(c.input)), c.expected) << c.input.substr(0, 60);
  }
}

TEST(WsClientMessageTest, RelayReaderKeepsTheLastOfRepeatedMembers) {
  // The refusal table shows only that the relay path accepts this input; here the message must
  // carry the second id.
  const auto message =
      from_payload(R"({"type":"focus","session_id":")" ID R"(","session_id":")" OTHER_ID R"("})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->value, Message{Message::Focus{kOtherId}}.value);
}

TEST(WsClientMessageTest, ReadersSurviveBytesThatAreNoJson) {
  // The explicit lengths matter, because building from a plain C string would stop at the first
  // NUL. The third text is 16 bytes with a raw NUL inside the tag, and in the last one \xc3 opens
  // a two-byte UTF-8 sequence that the closing quote cuts short.
  const std::string inputs[] = {std::string("\0\0", 2), "\xff\xfe{", std::string("{\"type\":\"ping\0\"}", 16),
                                std::string("[\"input\",\"" ID "\",\"\xc3\"]")};
  // from_payload would record a test failure for text that does not parse, so these inputs go
  // through from_frame.
  for (const std::string& input : inputs) EXPECT_FALSE(from_frame(input)) << input;
}

}  // namespace
}  // namespace brovanthe
