/*
 * Checks how reply bodies are read into typed envelopes and how a captcha is found in loosely
 * shaped JSON. The login, token and bind code readers take the text itself and share one envelope
 * of code, message and data, given either as an object or as an array in that order. Their
 * refusals are compared word for word, so the wording is part of what is kept stable here.
 * find_captcha works on parsed JSON and gives nothing, not an error, when no captcha is there.
 */
#include "app/relay/relay_api_replies.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace brovanthe {
namespace {

using nlohmann::json;

TEST(RelayApiRepliesTest, EnvelopesReadTheirDefaultsAndRefuseWhatTheirTypesDoNot) {
  // Only code is required: a missing message reads as "" and missing data as none.
  auto only_code = read_login_reply(R"({"code":0})");
  ASSERT_TRUE(only_code) << only_code.error().text();
  EXPECT_EQ(only_code->message, "");
  EXPECT_FALSE(only_code->data);
  // Null data counts the same as missing data, and members with unknown names are skipped whatever
  // they hold.
  auto null_data = read_login_reply(R"({"code":3,"data":null,"extra":[{"x":1}]})");
  ASSERT_TRUE(null_data);
  EXPECT_EQ(null_data->code, 3);
  EXPECT_FALSE(null_data->data);

  auto array_form = read_login_reply(R"([0,"fine",{"token":"t"}])");
  ASSERT_TRUE(array_form) << array_form.error().text();
  EXPECT_EQ(array_form->message, "fine");
  EXPECT_EQ(array_form->data->token, "t");
  // An array may stop early as long as code is there; the rest take the defaults they have in an
  // object.
  auto short_array = read_login_reply("[0]");
  ASSERT_TRUE(short_array);
  EXPECT_FALSE(short_array->data);

  struct Refusal {
    std::string body;
    std::string message;
  };
  // A code must be written as an integer: 1.0 and 1e2 are refused though their values are whole.
  // 9223372036854775808 is 2^63, one more than an i64 holds, so it is a bad value and not a bad
  // type. Null is refused for message although data allows it. A fourth array element and text
  // after the object are both trailing characters, but a comma with nothing behind it has an error
  // of its own.
  const std::vector<Refusal> refusals = {
      {R"({"message":"x"})", "missing field `code`"},
      {R"({"code":"0"})", "invalid type: string \"0\", expected i64"},
      {R"({"code":1.0})", "invalid type: floating point `1.0`, expected i64"},
      {R"({"code":1e2})", "invalid type: floating point `100.0`, expected i64"},
      {R"({"code":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"code":0,"message":null})", "invalid type: null, expected a string"},
      {R"({"code":0,"code":1})", "duplicate field `code`"},
      {"[]", "invalid length 0, expected struct ApiResponse with 3 elements"},
      {R"([0,"",null,1])", "trailing characters"},
      {R"([0,"",null,])", "trailing comma"},
      {R"("text")", "invalid type: string \"text\", expected struct ApiResponse"},
      {R"({"code":0} x)", "trailing characters"},
      {"<html>", "expected value"},
  };
  for (const auto& refusal : refusals) {
    auto read = read_login_reply(refusal.body);
    ASSERT_FALSE(read) << refusal.body;
    EXPECT_EQ(read.error().message(), refusal.message) << refusal.body;
  }
}

TEST(RelayApiRepliesTest, PayloadsKeepTheirMembersAndDefaults) {
  auto token = read_relay_token_reply(
      R"({"code":0,"data":{"token":"a","member_id":"b","device_id":"c","device_type":"host",)"
      R"("qualified_device_id":"q","ws_url":"wss://r/ws","unknown":{"deep":[1]}}})");
  ASSERT_TRUE(token) << token.error().text();
  // The two nullopt members are those the reply left out. They come before ws_url, so the order of
  // this list matters.
  EXPECT_EQ(token->data, (RelayToken{"a", "b", "c", "host", "q", std::nullopt, std::nullopt, "wss://r/ws"}));

  auto bind_code = read_bind_code_reply(R"({"code":0,"data":{"bind_code":"B1"}})");
  ASSERT_TRUE(bind_code);
  // Every member but the code is left at its default, so the comparison also shows that nothing
  // else was set.
  RelayBindCode only_code;
  only_code.bind_code = "B1";
  EXPECT_EQ(bind_code->data, only_code);
  // By position, the second member may be null and the third is member_id. The five after them may
  // be missing.
  auto bind_array = read_bind_code_reply(R"([0,"",["B2",null,"m"]])");
  ASSERT_TRUE(bind_array) << bind_array.error().text();
  EXPECT_EQ(bind_array->data->member_id, "m");

  struct Refusal {
    std::string body;
    std::string message;
  };
  // An optional member may be absent, but once there it must be a string: expires_at refuses 5.
  // The array ends after five elements, before ws_url, which is required and stands last.
  const std::vector<Refusal> token_refusals = {
      {R"({"code":0,"data":{"token":"a","member_id":"b","device_id":"c","device_type":"d","qualified_device_id":"q"}})",
       "missing field `ws_url`"},
      {R"({"code":0,"data":{"token":"a","member_id":"b","device_id":"c","device_type":"d","qualified_device_id":"q",)"
       R"("ws_url":"w","expires_at":5}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"code":0,"data":["a","b","c","d","q"]})",
       "invalid length 5, expected struct RelayToken with 8 elements"},
  };
  for (const auto& refusal : token_refusals) {
    auto read = read_relay_token_reply(refusal.body);
    ASSERT_FALSE(read) << refusal.body;
    EXPECT_EQ(read.error().message(), refusal.message) << refusal.body;
  }
  // member_id may be left out, as the B1 reply above shows, but an explicit null is not the same
  // as leaving it out.
  auto null_member = read_bind_code_reply(R"({"code":0,"data":{"bind_code":"B","member_id":null}})");
  ASSERT_FALSE(null_member);
  EXPECT_EQ(null_member.error().message(), "invalid type: null, expected a string");
  // Named members can be left out after bind_code, yet an array has to reach past its first
  // element: ["B"] is refused while ["B2",null,"m"] is read.
  auto short_bind = read_bind_code_reply(R"({"code":0,"data":["B"]})");
  ASSERT_FALSE(short_bind);
  EXPECT_EQ(short_bind.error().message(), "invalid length 1, expected struct RelayBindCode with 8 elements");
  // An empty token is a valid reply to the reader; nothing at this level asks for text in it.
  auto empty_token = read_login_reply(R"({"code":0,"data":{"token":""}})");
  ASSERT_TRUE(empty_token);
  EXPECT_EQ(empty_token->data->token, "");
}

TEST(RelayApiRepliesTest, CaptchaIsFoundInTheStrictAndTheLooseForms) {
  struct Case {
    std::string name;
    std::string reply;
    std::optional<RelayCaptcha> captcha;
  };
  // The strict form, code 0 with captcha_key and captcha_image under data, keeps the key as sent;
  // the loose search trims both values. It looks at the top level first, then under data, result
  // and payload, one level down and no further. Key and picture must come from the same object. A
  // blank or non-string value is passed over for the next known name, so a blank captcha_key gives
  // way to id, "k5".
  const std::vector<Case> cases = {
      {"strict, key untrimmed", R"({"code":0,"data":{"captcha_key":" k ","captcha_image":"<svg/>"}})",
       RelayCaptcha{" k ", "<svg/>"}},
      {"top level", R"({"key":"k1","img":"i1"})", RelayCaptcha{"k1", "i1"}},
      {"under data", R"({"data":{"key":"k2","img":"i2"}})", RelayCaptcha{"k2", "i2"}},
      {"under result", R"({"result":{"captchaId":"k3","base64":"i3"}})", RelayCaptcha{"k3", "i3"}},
      {"under payload", R"({"payload":{"uuid":" k4 ","svg":" i4 "}})", RelayCaptcha{"k4", "i4"}},
      {"under another member", R"({"body":{"key":"k","img":"i"}})", std::nullopt},
      {"two levels deep", R"({"data":{"inner":{"key":"k","img":"i"}}})", std::nullopt},
      {"blank strict key falls to id",
       R"({"code":0,"data":{"captcha_key":"  ","id":"k5","captcha_image":"i5"}})", RelayCaptcha{"k5", "i5"}},
      {"top level searched first",
       R"({"id":"top","image":"ti","data":{"captcha_key":"k","captcha_image":"i"}})",
       RelayCaptcha{"top", "ti"}},
      {"non-string passed over", R"({"captcha_key":5,"key":"k6","captcha_image":null,"img":"i6"})",
       RelayCaptcha{"k6", "i6"}},
      {"key and picture from one object", R"({"key":"k","data":{"img":"i"}})", std::nullopt},
      {"names are case-sensitive", R"({"KEY":"k","IMG":"i"})", std::nullopt},
      {"failure with message", R"({"code":1,"message":"captcha required"})", std::nullopt},
      {"not an object", R"(["k","i"])", std::nullopt},
  };
  for (const auto& c : cases) {
    // Comparing optionals covers the cases where nothing may be found as well.
    EXPECT_EQ(find_captcha(json::parse(c.reply)), c.captcha) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe
