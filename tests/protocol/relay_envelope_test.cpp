/*
 * Checks reading and writing of the relay envelope, a record of a type and three optional members.
 * Reading is tested for accepted forms, for the exact text of each refusal, and for very large or
 * deep members that the envelope does not know. Writing is tested for key order and escaping, and
 * the last test joins the two directions by reading a null payload and writing it back. Unlike the
 * first-value reading of a request body, a frame must hold nothing but whitespace after its value.
 */
#include "protocol/relay_envelope.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/large_members.h"

namespace brovanthe {
namespace {

using json = nlohmann::json;

TEST(RelayEnvelopeTest, ReadsObjectAndArrayForms) {
  struct Case {
    std::string frame;
    RelayEnvelope expected;
  };
  // Null and left-out members both read as none, but false, 0 and "text" are real payloads. The
  // type is kept as written, so "Relay" and "" are accepted. An array may stop early after the
  // type. Scalar payloads are built as json(0) with parentheses, because braces would make a
  // one-element array. The 126 nested arrays inside the frame's own object make 127 levels, the
  // deepest that is read.
  const Case cases[] = {
      {R"({"type":"registered"})", {"registered", {}, {}, {}}},
      {R"({"type":"relay","from":"phone-1","payload":{"type":"ping","n":[1,-2,1.5]}})",
       {"relay", "phone-1", {}, json{{"type", "ping"}, {"n", {1, -2, 1.5}}}}},
      {R"({"x":[1,{"y":null}],"to":"desk","type":"Relay","z":"s","w":1e3,"v":true,"u":null})",
       {"Relay", {}, "desk", {}}},
      {R"({"type":"relay","from":null,"to":null,"payload":null})", {"relay", {}, {}, {}}},
      {" \r\n\t{\"type\":\"relay\",\"payload\":\"text\"} \r\n\t", {"relay", {}, {}, json("text")}},
      {R"({"type":"","payload":false})", {"", {}, {}, json(false)}},
      {R"({"payload":0,"type":"relay"})", {"relay", {}, {}, json(0)}},
      {R"(["relay"])", {"relay", {}, {}, {}}},
      {R"(["relay","phone"])", {"relay", "phone", {}, {}}},
      {R"(["relay",null,"desk",[1,"二"]])", {"relay", {}, "desk", json{1, "二"}}},
      {R"(["relay",null,null,null])", {"relay", {}, {}, {}}},
      {R"({"type":"relay","payload":)" + nested_arrays(126) + "}",
       {"relay", {}, {}, json::parse(nested_arrays(126))}},
  };
  for (const Case& c : cases) {
    const JsonResult<RelayEnvelope> envelope = RelayEnvelope::deserialize(c.frame);
    ASSERT_TRUE(envelope) << c.frame << ": " << envelope.error().text();
    EXPECT_EQ(envelope.value(), c.expected) << c.frame;
  }
}

TEST(RelayEnvelopeTest, RefusesWithTheMessageAndWhereReadingStopped) {
  struct Case {
    std::string frame;
    std::string expected;
  };
  // The column is where reading stopped: in {"type":5} the 5 is the ninth character. A fifth array
  // element is reported as trailing characters, but a comma followed directly by the bracket as a
  // trailing comma. With 127 nested arrays the limit is hit at the last opening bracket: 26
  // characters precede the payload, and 26 + 127 gives column 153. An unknown member obeys the
  // same limit.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n ", "EOF while parsing a value at line 2 column 1"},
      {R"({"from":null})", "missing field `type` at line 1 column 13"},
      {R"({"type":"relay","type":"relay"})", "duplicate field `type` at line 1 column 23"},
      {R"({"type":"relay","payload":1,"payload":2})", "duplicate field `payload` at line 1 column 38"},
      {R"({"type":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"type":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"type":"relay","from":["a"]})", "invalid type: sequence, expected a string at line 1 column 23"},
      {R"({"type":"relay","to":true})",
       "invalid type: boolean `true`, expected a string at line 1 column 25"},
      {R"("relay")", "invalid type: string \"relay\", expected struct RelayEnvelope at line 1 column 7"},
      {"5", "invalid type: integer `5`, expected struct RelayEnvelope at line 1 column 1"},
      {"null", "invalid type: null, expected struct RelayEnvelope at line 1 column 4"},
      {"[]", "invalid length 0, expected struct RelayEnvelope with 4 elements at line 1 column 2"},
      {R"([null])", "invalid type: null, expected a string at line 1 column 5"},
      {R"(["relay",null,null,null,5])", "trailing characters at line 1 column 25"},
      {R"(["relay",])", "trailing comma at line 1 column 10"},
      {R"(["relay",null,null,null,])", "trailing comma at line 1 column 25"},
      {R"({"type":"relay",})", "trailing comma at line 1 column 17"},
      {R"({"type":"relay"}{"type":"relay"})", "trailing characters at line 1 column 17"},
      {"{\"type\":\"relay\"}\n x", "trailing characters at line 2 column 2"},
      {R"({"type" "relay"})", "expected `:` at line 1 column 9"},
      {R"({"type":"relay")", "EOF while parsing an object at line 1 column 15"},
      {R"({"type":"relay","payload":)" + nested_arrays(127) + "}",
       "recursion limit exceeded at line 1 column 153"},
      {R"({"type":"relay","other":)" + nested_arrays(127) + "}",
       "recursion limit exceeded at line 1 column 151"},
  };
  for (const Case& c : cases) {
    const JsonResult<RelayEnvelope> envelope = RelayEnvelope::deserialize(c.frame);
    ASSERT_FALSE(envelope) << c.frame;
    EXPECT_EQ(envelope.error().text(), c.expected) << c.frame;
  }
}

// Skipping a member does not loosen the rules: its size is no obstacle, yet its syntax, number
// range and depth are still checked.
TEST(RelayEnvelopeTest, UnknownMembersArePassedOverButRefusedAsIfTakenIn) {
  struct Case {
    std::string frame;
    std::string expected;
  };
  // A million zeros with their commas and brackets take 2,000,001 characters. Without the closing
  // bracket 2,000,000 remain, and after the 23 characters before them the stray brace stands at
  // column 2000024.
  const std::string wide = wide_array(1'000'000);
  // A number too large for a double is refused, but one too small is not: 0.5e-999 passes and the
  // error points at the end of -1e999.
  const Case cases[] = {
      {R"({"junk":)" + long_string(10'000'000) + R"(,"type":"relay"})", "ok"},
      {R"({"type":"relay","junk":)" + wide + "}", "ok"},
      {R"({"type":"relay","junk":)" + nested_arrays(126) + "}", "ok"},
      {R"({"type":"relay","junk":[1e999]})", "number out of range at line 1 column 29"},
      {R"({"type":"relay","junk":[0.5e-999,-1e999]})", "number out of range at line 1 column 39"},
      {R"({"type":"relay","junk":)" + wide.substr(0, wide.size() - 1) + "}",
       "expected `,` or `]` at line 1 column 2000024"},
  };
  for (const Case& c : cases) {
    const JsonResult<RelayEnvelope> envelope = RelayEnvelope::deserialize(c.frame);
    // Only the first 40 characters go into the failure message, as some frames run to millions.
    EXPECT_EQ(envelope ? "ok" : envelope.error().text(), c.expected) << c.frame.substr(0, 40);
    if (envelope) {
      // The skipped member must leave no trace in the envelope.
      EXPECT_EQ(envelope.value(), (RelayEnvelope{"relay", {}, {}, {}}));
    }
  }
}

TEST(RelayEnvelopeTest, WritesAllFourKeysInDeclaredOrder) {
  struct Case {
    RelayEnvelope envelope;
    std::string expected;
  };
  // Empty members are written as null, not dropped. The payload's own keys come out sorted, since
  // nlohmann::json keeps objects ordered by key: "message" precedes "type" although it was added
  // second.
  const Case cases[] = {
      {{"relay", {}, {}, {}}, R"({"type":"relay","from":null,"to":null,"payload":null})"},
      {{"relay", {}, "phone \"1\"", json{{"type", "ack"}, {"message", "pong"}}},
       R"({"type":"relay","from":null,"to":"phone \"1\"","payload":{"message":"pong","type":"ack"}})"},
      {{"re\nlay", "C:\\desk", "手机", json{1, nullptr, "x"}},
       R"({"type":"re\nlay","from":"C:\\desk","to":"手机","payload":[1,null,"x"]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.envelope.serialize(), c.expected) << c.expected;
}

// The round trip keeps the text, but not the difference between a null payload and a missing one:
// both are held as no value, and writing gives null for either.
TEST(RelayEnvelopeTest, ANullPayloadReadsAsNoneAndWritesBackAsNull) {
  const JsonResult<RelayEnvelope> envelope = RelayEnvelope::deserialize(R"({"type":"relay","payload":null})");
  ASSERT_TRUE(envelope);
  EXPECT_FALSE(envelope->payload.has_value());
  EXPECT_EQ(envelope->serialize(), R"({"type":"relay","from":null,"to":null,"payload":null})");
}

}  // namespace
}  // namespace brovanthe
