/*
 * Checks how a pairing request is read from JSON, from the outer record through its controller
 * down to the binding. Accepted bodies are compared with requests built by a small helper,
 * covering object and array forms, optional members and the names of each enum. Refused bodies are
 * compared by full text and category, so the path, the message and the column where reading
 * stopped are all fixed. The column counts the characters of the body, which means that editing a
 * body in the refusal table shifts the expected number too.
 */
#include "protocol/pairing_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brovanthe {
namespace {

// The object form of a binding as a literal, so it can be spliced into larger raw strings; its
// values match what request() builds for "d-1" and browser.
#define BINDING R"({"device_id":"d-1","display_name":"phone","platform":"browser"})"

// Builds the expected value. `requested` is the mode at the top level and `mode` the controller's
// own; they share a type, so swapping them would still compile. The display name is fixed, so each
// body compared against this must say "phone".
PairingRequest request(TerminalTarget target, ControllerMode requested, std::string device_id,
                       ClientPlatform platform, ControllerMode mode, std::optional<std::string> origin) {
  return {target, requested, {{std::move(device_id), "phone", platform}, mode, std::move(origin)}};
}

TEST(PairingRequestTest, ReadsObjectAndArrayFormsAtEveryLevel) {
  struct Case {
    std::string body;
    PairingRequest expected;
  };
  // Between them the cases show that keys may come in any order, that an enum may be a plain name
  // or an object such as {"claude":null}, and that a left-out origin reads the same as a null one.
  // Unknown members are skipped at each level and an empty device id is accepted. The " and more"
  // after the fourth body is no error, since reading ends with the first value.
  const Case cases[] = {
      {R"({"terminal_target":"codex","requested_mode":"control","controller":{"binding":)" BINDING
       R"(,"mode":"observe"}})",
       request(TerminalTarget::Codex, ControllerMode::control, "d-1", ClientPlatform::browser,
               ControllerMode::observe, std::nullopt)},
      {R"({"controller":{"origin":null,"mode":"takeover","binding":)" BINDING
       R"(},"requested_mode":{"takeover":null},"terminal_target":{"claude":null}})",
       request(TerminalTarget::Claude, ControllerMode::takeover, "d-1", ClientPlatform::browser,
               ControllerMode::takeover, std::nullopt)},
      {R"(["shell","takeover",[["d-2","phone","ios_swift"],"control",null]])",
       request(TerminalTarget::Shell, ControllerMode::takeover, "d-2", ClientPlatform::ios_swift,
               ControllerMode::control, std::nullopt)},
      {R"({"terminal_target":"brindaq","requested_mode":"observe","extra":[{"a":[]}],)"
       R"("controller":{"x":1,"binding":["","phone","android_kotlin"],"mode":"control",)"
       R"("origin":"http://127.0.0.1:8787"}} and more)",
       request(TerminalTarget::Brindaq, ControllerMode::observe, "", ClientPlatform::android_kotlin,
               ControllerMode::control, "http://127.0.0.1:8787")},
      {R"(["quenderly","observe",{"mode":"observe","binding":{"platform":"linux_desktop",)"
       R"("display_name":"phone","device_id":"d-3","more":{}}}])",
       request(TerminalTarget::Quenderly, ControllerMode::observe, "d-3", ClientPlatform::linux_desktop,
               ControllerMode::observe, std::nullopt)},
  };
  for (const Case& c : cases) {
    const auto result = PairingRequest::deserialize(c.body);
    // The assertion ends the test at the first refused body, because result.value() below needs a
    // value to compare.
    ASSERT_TRUE(result) << c.body << ": " << result.error().text_with_path();
    EXPECT_EQ(result.value(), c.expected) << c.body;
  }
}

TEST(PairingRequestTest, ReadsEveryPlatformAndModeName) {
  const std::pair<const char*, ClientPlatform> platforms[] = {
      {"linux_desktop", ClientPlatform::linux_desktop},
      {"windows_desktop", ClientPlatform::windows_desktop},
      {"mac_desktop", ClientPlatform::mac_desktop},
      {"ios_swift", ClientPlatform::ios_swift},
      {"android_kotlin", ClientPlatform::android_kotlin},
      {"browser", ClientPlatform::browser},
  };
  const std::pair<const char*, ControllerMode> modes[] = {
      {"observe", ControllerMode::observe},
      {"control", ControllerMode::control},
      {"takeover", ControllerMode::takeover},
  };
  for (const auto& [platform_name, platform] : platforms) {
    for (const auto& [mode_name, mode] : modes) {
      // Six platforms by three modes make 18 bodies, for example
      // ["shell","observe",[["d","phone","browser"],"observe",null]]. The mode name goes in twice,
      // so both the requested mode and the controller's mode are read from it.
      const std::string body = std::string(R"(["shell",")") + mode_name + R"(",[["d","phone",")" +
                               platform_name + R"("],")" + mode_name + R"(",null]])";
      const auto result = PairingRequest::deserialize(body);
      ASSERT_TRUE(result) << body << ": " << result.error().text_with_path();
      EXPECT_EQ(result.value(), request(TerminalTarget::Shell, mode, "d", platform, mode, std::nullopt))
          << body;
    }
  }
}

// The path before the message joins object keys with dots and gives array positions in brackets,
// counted from zero: [2][0][2] is the controller, its binding, then the platform. A fault in the
// outermost record has no path.
TEST(PairingRequestTest, RefusalsNameThePathOfTheFaultyValue) {
  const std::string modes = "one of `observe`, `control`, `takeover`";
  const std::string platforms =
      "one of `linux_desktop`, `windows_desktop`, `mac_desktop`, `ios_swift`, `android_kotlin`, `browser`";
  struct Case {
    std::string body;
    JsonErrorCategory category;
    std::string text;
  };
  // Faults are reported as reading meets them, so a bad controller is named even where
  // terminal_target is missing too; missing fields come up only at the closing brace. In
  // {"requested_mode":2} the digit is column 19, and a number in place of an enum name counts as
  // syntax, not data. A controller object may leave out origin, but the array form must hold all
  // three elements. A duplicate is caught at the colon after the second key, before its value is
  // read.
  const Case cases[] = {
      {"", JsonErrorCategory::syntax, "EOF while parsing a value at line 1 column 0"},
      {"{}", JsonErrorCategory::data, "missing field `terminal_target` at line 1 column 2"},
      {R"({"terminal_target":"shell","requested_mode":"control"})", JsonErrorCategory::data,
       "missing field `controller` at line 1 column 54"},
      {R"("pair")", JsonErrorCategory::data,
       "invalid type: string \"pair\", expected struct PairingRequest at line 1 column 6"},
      {R"({"terminal_target":"shell","requested_mode":"Observe"})", JsonErrorCategory::data,
       "requested_mode: unknown variant `Observe`, expected " + modes + " at line 1 column 53"},
      {R"({"requested_mode":2})", JsonErrorCategory::syntax,
       "requested_mode: expected value at line 1 column 19"},
      {R"({"terminal_target":"shell","requested_mode":"control","controller":"me"})", JsonErrorCategory::data,
       "controller: invalid type: string \"me\", expected struct RemoteController at line 1 column 71"},
      {R"(["shell","control",[["d","phone","ios"],"control",null]])", JsonErrorCategory::data,
       "[2][0][2]: unknown variant `ios`, expected " + platforms + " at line 1 column 38"},
      {R"({"controller":{"binding":{"device_id":"d","display_name":"p","platform":"ios"}}})",
       JsonErrorCategory::data,
       "controller.binding.platform: unknown variant `ios`, expected " + platforms + " at line 1 column 77"},
      {R"({"controller":{"binding":{"device_id":"d","display_name":"p"}}})", JsonErrorCategory::data,
       "controller.binding: missing field `platform` at line 1 column 61"},
      {R"({"controller":{"binding":{"device_id":"d","device_id":"d"}}})", JsonErrorCategory::data,
       "controller.binding: duplicate field `device_id` at line 1 column 54"},
      {R"({"controller":{"binding":["d","p","browser"]}})", JsonErrorCategory::data,
       "controller: missing field `mode` at line 1 column 45"},
      {R"({"controller":[["d","p","browser"],"control"]})", JsonErrorCategory::data,
       "controller: invalid length 2, expected struct RemoteController with 3 elements at line 1 column 45"},
      {R"({"controller":[["d","p","browser"],"Control",null]})", JsonErrorCategory::data,
       "controller[1]: unknown variant `Control`, expected " + modes + " at line 1 column 44"},
      {R"({"controller":{"binding":["d",7,"browser"]}})", JsonErrorCategory::data,
       "controller.binding[1]: invalid type: integer `7`, expected a string at line 1 column 31"},
      {R"({"controller":{"origin":5}})", JsonErrorCategory::data,
       "controller.origin: invalid type: integer `5`, expected a string at line 1 column 25"},
      {R"({"controller":{"binding":{"x":[1,]}}})", JsonErrorCategory::syntax,
       "controller.binding.x: trailing comma at line 1 column 34"},
  };
  for (const Case& c : cases) {
    const auto result = PairingRequest::deserialize(c.body);
    ASSERT_FALSE(result) << c.body;
    // Text and category are checked apart, since the category does not show in the text: syntax
    // covers malformed or cut-off JSON, data covers well-formed JSON of the wrong shape.
    EXPECT_EQ(result.error().text_with_path(), c.text) << c.body;
    EXPECT_EQ(result.error().category(), c.category) << c.body;
  }
}

}  // namespace
}  // namespace brovanthe
