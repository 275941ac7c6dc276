/*
 * Runs load_agent_config on small TOML files and checks either the configuration that comes out or
 * the exact words of the refusal. The fixture writes a snippet to a file in its own temporary
 * folder, and the test loads that file by its path. Accepted snippets are compared with a default
 * AgentConfig to which the expected changes were applied. The other tables cover refused values,
 * syntax errors, unreadable or oversized files and bad UTF-8. Faults found in the content's TOML
 * or values start with "failed to parse", those met before parsing with "failed to read".
 */
#include "config/load_agent_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/config_printer.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using Adjust = void (*)(AgentConfig&);
// The expectation of a snippet that the loading refuses as a whole.
constexpr Adjust kRefused = nullptr;

// One snippet and what loading it must give. The expectation is a function that edits a default
// configuration, so a row names just the fields it changes and stays right when an unrelated
// default moves. The lambdas must not capture, or they would not convert to the plain function
// pointer.
struct Case {
  std::string_view name;
  std::string_view toml;
  Adjust expected;  // applied to the defaults; kRefused when the whole load fails
};

// A refused row must still be valid TOML, since the test rejects toml++'s own syntax errors for
// it. Note two rules that differ between similar forms: a record written as an array refuses
// surplus elements, while an origin rule written as an array leaves a third element unread. An
// origin rule of kind any has no accepted array form; it must be written as a table without a
// value.
const Case kCases[] = {
    // Files that leave everything to the defaults.
    {"empty file", "", [](AgentConfig&) {}},
    {"comments only", "# nothing set\n\n# here either\n", [](AgentConfig&) {}},
    {"an empty table takes its default", "[mobile]\n[relay]\n", [](AgentConfig&) {}},

    // A key that nothing reads, whatever its value: a misspelt one would leave a default in force.
    {"an unknown key at the root", "colour = 1\n", kRefused},
    {"an unknown table", "[extra]\nnested = [[1], {a = 2}]\n", kRefused},
    {"an unknown key holding a table", "[desktop]\nunknown = {x = 1979-05-27}\n", kRefused},
    {"an unknown array of tables", "[[things]]\na = 1\n", kRefused},
    {"an unknown table inside a known one", "[gateway.cors_origins_extra]\nkind = 1\n", kRefused},
    {"a table name differing in case", "[Desktop]\napp_name = \"X\"\n", kRefused},
    {"a key differing in case", "[desktop]\nApp_name = \"X\"\n", kRefused},
    {"an unknown key in a positional record's table", "desktop = [\"A\"]\nrelay = { enable = false }\n",
     kRefused},

    // The forms of a table.
    {"table header sets only its keys", "[gateway]\nlisten = \"127.0.0.1:9000\"\n",
     [](AgentConfig& c) { c.gateway.listen = *parse_listen_address("127.0.0.1:9000"); }},
    {"inline table", "desktop = { default_shell = \"zsh\", restore_last_layout = false }\n",
     [](AgentConfig& c) {
       // The inline table leaves out app_name, which therefore keeps its default, just as it would
       // under a table header.
       c.desktop.default_shell = "zsh";
       c.desktop.restore_last_layout = false;
     }},
    {"dotted keys at the root", "relay.username = \"alice\"\nrelay.enabled = false\n",
     [](AgentConfig& c) {
       // Dotted keys at the root build the relay table without a header; the relay fields that are
       // not mentioned keep their defaults.
       c.relay.username = "alice";
       c.relay.enabled = false;
     }},
    {"key order makes no difference",
     "[mobile]\nrequire_device_binding = false\nios_bundle_id = \"i\"\nandroid_application_id = \"a\"\n",
     [](AgentConfig& c) {
       // The initialiser follows the order of the struct's fields, not the order in the snippet,
       // where the flag comes first.
       c.mobile = {"i", "a", false};
     }},
    {"positional form fills fields in declared order", "desktop = [\"A\", \"B\"]\n",
     [](AgentConfig& c) {
       // Two elements for a record of three fields: the missing third, restore_last_layout, stays
       // at its default instead of causing a refusal.
       c.desktop.app_name = "A";
       c.desktop.default_shell = "B";
     }},
    {"positional form as long as the record", "desktop = [\"A\", \"B\", false]\n",
     [](AgentConfig& c) {
       c.desktop = {"A", "B", false};
     }},
    // Surplus elements taken as nothing would hide a value written for a field that is not there.
    {"positional form with one element more than the record", "desktop = [\"A\", \"B\", false, 42]\n",
     kRefused},
    {"positional form as an empty array", "desktop = []\n", [](AgentConfig&) {}},
    {"positional gateway with every field",
     "gateway = [\"[::1]:1\", \"u\", false, false, false, 1, 2, 3, [], \"disabled\"]\n",
     [](AgentConfig& c) {
       // The ten values follow the declared order: the address, the base URL, three flags, the two
       // lifetimes 1 and 2, the controller limit 3, the origins and the exposure. The empty array
       // in ninth place clears the default origins; it does not stand for "not given". Reordering
       // the struct's fields would change what such files mean.
       c.gateway = {*parse_listen_address("[::1]:1"), "u", false, false, false, 1, 2, 3, {},
                    RemoteExposure::disabled};
     }},
    {"positional gateway of one element leaves the base URL unset", "gateway = [\"127.0.0.1:1\"]\n",
     [](AgentConfig& c) { c.gateway.listen = *parse_listen_address("127.0.0.1:1"); }},
    {"positional gateway with a surplus element",
     "gateway = [\"127.0.0.1:1\", \"u\", false, false, false, 1, 2, 3, [], \"disabled\", \"surplus\"]\n",
     kRefused},
    // A date-time taken as an absent table would serve on the default, wider, address.
    {"a table as a local date", "gateway = 1979-05-27\n", kRefused},
    {"a table as a local time", "mobile = 07:32:00\n", kRefused},
    {"a table as an offset date-time", "relay = 1979-05-27T07:32:00Z\n", kRefused},
    {"a table as a local date-time", "desktop = 1979-05-27T07:32:00\n", kRefused},
    {"a table as a string", "desktop = \"x\"\n", kRefused},
    {"a table as an integer", "mobile = 1\n", kRefused},
    {"a table as a float", "relay = 1.5\n", kRefused},
    {"a table as a boolean", "gateway = true\n", kRefused},
    {"a table as an array of tables", "[[desktop]]\napp_name = \"A\"\n", kRefused},
    {"positional element of the wrong type", "relay = [\"yes\"]\n", kRefused},

    // Text and optional text.
    {"text is kept exactly as written",
     "[desktop]\napp_name = \"  N\\u00f6rvik\\t\"\ndefault_shell = 'C:\\x'\n",
     [](AgentConfig& c) {
       c.desktop.app_name = "  N\xc3\xb6rvik\t";
       // Single quotes make a TOML literal string, in which the backslash is an ordinary
       // character, so \x is not read as an escape.
       c.desktop.default_shell = "C:\\x";
     }},
    {"multi-line text", "[relay]\npassword = \"\"\"\ntwo\nlines\"\"\"\n",
     [](AgentConfig& c) { c.relay.password = "two\nlines"; }},
    {"empty text", "[relay]\nbase_url = \"\"\n", [](AgentConfig& c) { c.relay.base_url.clear(); }},
    {"text as an integer", "[desktop]\napp_name = 1\n", kRefused},
    {"text as a boolean", "[relay]\nemail = true\n", kRefused},
    {"text as a date-time", "[gateway]\nlisten = 07:32:00\n", kRefused},
    {"a listen address without a port", "[gateway]\nlisten = \"0.0.0.0\"\n", kRefused},
    {"a listen address naming a host", "[gateway]\nlisten = \"localhost:48080\"\n", kRefused},
    {"a positional listen address that is none", "gateway = [\"l\"]\n", kRefused},
    {"text as an array of one string", "[mobile]\nios_bundle_id = [\"x\"]\n", kRefused},
    {"text as a table", "[desktop]\ndefault_shell = { program = \"bash\" }\n", kRefused},
    {"optional text set to an empty string is set", "[gateway]\npublic_base_url = \"\"\n",
     [](AgentConfig& c) { c.gateway.public_base_url = ""; }},
    {"optional text as an integer", "[gateway]\npublic_base_url = 0\n", kRefused},

    // Flags.
    {"flag as a boolean", "[relay]\nenabled = false\n", [](AgentConfig& c) { c.relay.enabled = false; }},
    {"flag as the string true", "[relay]\nenabled = \"true\"\n", kRefused},
    {"flag as the integer 1", "[relay]\nenabled = 1\n", kRefused},
    {"flag as the integer 0", "[gateway]\nallow_remote = 0\n", kRefused},
    {"flag in a table that nothing reads", "[mobile]\nrequire_device_binding = \"no\"\n", kRefused},

    // Counts.
    {"counts from zero to the largest TOML integer",
     "[gateway]\npairing_ttl_secs = 0\nsession_ttl_secs = 9223372036854775807\nmax_active_controllers = 5\n",
     [](AgentConfig& c) {
       // Zero is a value in its own right and is not taken for a missing key.
       c.gateway.pairing_ttl_secs = 0;
       // This is 2^63 - 1, the top of TOML's signed 64-bit integers. One more is already a syntax
       // error in toml++, as the row "integer beyond 64 bits" shows further down, so the loader's
       // own check has to deal with the lower end, such as -1.
       c.gateway.session_ttl_secs = 9223372036854775807u;
       c.gateway.max_active_controllers = 5;
     }},
    {"count as a negative integer", "[gateway]\npairing_ttl_secs = -1\n", kRefused},
    {"count as a float", "[gateway]\npairing_ttl_secs = 1.0\n", kRefused},
    {"count as a string", "[gateway]\nsession_ttl_secs = \"120\"\n", kRefused},
    {"count as a date-time", "[gateway]\nmax_active_controllers = 1979-05-27\n", kRefused},
    {"count as a boolean", "[gateway]\nmax_active_controllers = true\n", kRefused},

    // The exposure.
    {"exposure by name", "[gateway]\nexposure = \"public_gateway\"\n",
     [](AgentConfig& c) { c.gateway.exposure = RemoteExposure::public_gateway; }},
    {"exposure as a one-key inline table", "[gateway]\nexposure = { public_gateway = {} }\n",
     [](AgentConfig& c) { c.gateway.exposure = RemoteExposure::public_gateway; }},
    {"exposure as its own table holding an empty array", "[gateway.exposure]\ndisabled = []\n",
     [](AgentConfig& c) { c.gateway.exposure = RemoteExposure::disabled; }},
    {"exposure as a table holding an empty table header", "[gateway.exposure.disabled]\n",
     [](AgentConfig& c) { c.gateway.exposure = RemoteExposure::disabled; }},
    {"exposure name in capitals", "[gateway]\nexposure = \"LAN_ONLY\"\n", kRefused},
    {"exposure one key holding an integer", "[gateway]\nexposure = { lan_only = 1 }\n", kRefused},
    {"exposure one key holding an array of an integer", "[gateway]\nexposure = { lan_only = [1] }\n",
     kRefused},
    {"exposure one key holding a non-empty table", "[gateway]\nexposure = { lan_only = { a = 1 } }\n",
     kRefused},
    {"exposure one key holding an array of tables", "[[gateway.exposure.lan_only]]\n", kRefused},
    {"exposure one unknown key", "[gateway]\nexposure = { open = {} }\n", kRefused},
    {"exposure as an empty inline table", "[gateway]\nexposure = {}\n", kRefused},
    {"exposure as a table of two names", "[gateway]\nexposure = { lan_only = {}, disabled = {} }\n",
     kRefused},
    {"exposure as an integer", "[gateway]\nexposure = 2\n", kRefused},
    {"exposure as an array of its name", "[gateway]\nexposure = [\"lan_only\"]\n", kRefused},
    {"exposure as a date-time", "[gateway]\nexposure = 1979-05-27\n", kRefused},

    // Origin lists.
    {"origin list as an empty array replaces the defaults", "[gateway]\ncors_origins = []\n",
     [](AgentConfig& c) { c.gateway.cors_origins.clear(); }},
    {"origin list mixing the forms keeps element order",
     "[gateway]\ncors_origins = [{ kind = \"exact\", value = \"o1\" }, { kind = \"any\" }, [\"exact\", "
     "\"o2\"]]\n",
     [](AgentConfig& c) {
       // The table form and the array form may be mixed in one list. The result holds the rules in
       // the order of the file and nothing of the default list.
       c.gateway.cors_origins = {OriginRule::exact("o1"), OriginRule::any(), OriginRule::exact("o2")};
     }},
    {"origin list as an array of tables",
     "[[gateway.cors_origins]]\nkind = \"exact\"\nvalue = \"a\"\n[[gateway.cors_origins]]\nkind = \"any\"\n",
     [](AgentConfig& c) {
       // Two [[gateway.cors_origins]] headers append two rules, which gives the same result as an
       // inline array of two tables.
       c.gateway.cors_origins = {OriginRule::exact("a"), OriginRule::any()};
     }},
    {"origin list of a bare origin string", "[gateway]\ncors_origins = [\"http://a\"]\n", kRefused},
    {"origin list as one rule table", "[gateway]\ncors_origins = { kind = \"any\" }\n", kRefused},
    {"origin list as a string", "[gateway]\ncors_origins = \"http://a\"\n", kRefused},

    // Origin rules in table form.
    {"origin rule value before kind", "[gateway]\ncors_origins = [{ value = \"v\", kind = \"exact\" }]\n",
     [](AgentConfig& c) { c.gateway.cors_origins = {OriginRule::exact("v")}; }},
    {"origin rule with another key",
     "[gateway]\ncors_origins = [{ kind = \"exact\", value = \"v\", note = [1, {}] }]\n", kRefused},
    {"origin rule kind as a one-key table",
     "[gateway]\ncors_origins = [{ kind = { exact = {} }, value = \"v\" }]\n",
     [](AgentConfig& c) { c.gateway.cors_origins = {OriginRule::exact("v")}; }},
    {"origin rule any with a value", "[gateway]\ncors_origins = [{ kind = \"any\", value = \"v\" }]\n",
     kRefused},
    {"origin rule exact without a value", "[gateway]\ncors_origins = [{ kind = \"exact\" }]\n", kRefused},
    {"origin rule without kind", "[gateway]\ncors_origins = [{ value = \"v\" }]\n", kRefused},
    {"origin rule kind in capitals", "[gateway]\ncors_origins = [{ kind = \"Exact\", value = \"v\" }]\n",
     kRefused},
    {"origin rule value as an integer", "[gateway]\ncors_origins = [{ kind = \"exact\", value = 1 }]\n",
     kRefused},

    // Origin rules in positional form and other kinds.
    {"positional origin rule does not read a third element",
     "[gateway]\ncors_origins = [[\"exact\", \"o1\", \"o2\"]]\n",
     [](AgentConfig& c) { c.gateway.cors_origins = {OriginRule::exact("o1")}; }},
    {"positional origin rule any alone", "[gateway]\ncors_origins = [[\"any\"]]\n", kRefused},
    {"positional origin rule any with a value", "[gateway]\ncors_origins = [[\"any\", \"v\"]]\n", kRefused},
    {"positional origin rule exact alone", "[gateway]\ncors_origins = [[\"exact\"]]\n", kRefused},
    {"positional origin rule empty", "[gateway]\ncors_origins = [[]]\n", kRefused},
    {"positional origin rule kind as a table", "[gateway]\ncors_origins = [[{ exact = {} }, \"v\"]]\n",
     kRefused},
    {"positional origin rule value as an integer", "[gateway]\ncors_origins = [[\"exact\", 1]]\n", kRefused},
    {"origin rule as a date-time", "[gateway]\ncors_origins = [1979-05-27]\n", kRefused},
    {"origin rule as an integer", "[gateway]\ncors_origins = [1]\n", kRefused},

    // One refused value discards everything else in the file.
    {"a refusal discards the valid tables too",
     "[desktop]\napp_name = \"Studio\"\n[gateway]\npairing_ttl_secs = -1\n", kRefused},
};

// Gives each test a temporary folder of its own and one path in it for the configuration. The file
// does not exist until write is called, which the test for missing files relies on.
class LoadAgentConfigTest : public ::testing::Test {
 protected:
  // Replaces the file's contents and returns its path, so the call can stand as the argument of
  // load_agent_config. Binary mode keeps line ends as given, which the rows with \r\n and the
  // expected columns need. Truncation lets the rows of a table reuse one file. The stream is a
  // temporary that closes at the end of its statement, so the contents are written out before the
  // path is returned.
  std::filesystem::path write(std::string_view contents) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << contents;
    return path_;
  }

  // Must stay above path_: members are initialised in the order of declaration, and path_ is built
  // from this folder.
  test_support::TempDir dir_;
  std::filesystem::path path_ = dir_.path() / "agent.toml";
};

TEST_F(LoadAgentConfigTest, ValueFormsAndRefusals) {
  for (const Case& c : kCases) {
    // Adds the row's name to a failure message; without it a failure in the loop would not tell
    // which snippet caused it.
    SCOPED_TRACE(c.name);
    auto loaded = load_agent_config(write(c.toml));
    // Refused rows have no function to call, so they must be handled here and leave the iteration
    // before c.expected is used below.
    if (c.expected == kRefused) {
      ASSERT_FALSE(loaded.ok());
      // A value refusal names its key in the one message that the start shows; a syntax error in
      // the snippet would be toml++'s "parsing ...".
      const std::string prefix = "failed to parse config at " + path_.string() + ": ";
      const std::string& message = loaded.error().message();
      EXPECT_TRUE(message.starts_with(prefix) && !message.starts_with(prefix + "parsing ")) << message;
      EXPECT_NE(message.find(" for key `"), std::string::npos) << message;
      // The refusal has to fit in a single message. A reason left in the cause would be lost
      // wherever just message() is shown.
      EXPECT_EQ(loaded.error().cause(), nullptr) << loaded.error().chain();
      continue;
    }
    ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
    // Starts from the defaults that the loader itself should start from. Comparing whole
    // configurations afterwards also catches a snippet that changes a field it does not mention.
    AgentConfig expected;
    c.expected(expected);
    EXPECT_EQ(*loaded, expected);
  }
}

// The message that ends the start: what was wrong, the key and where it stands.
TEST_F(LoadAgentConfigTest, RefusalsSayWhatWasExpectedForWhichKeyAndWhere) {
  // For a wrong value the position is where the value starts, and for an unknown key where the key
  // starts. In the row "deep in an origin list" the first 16 characters reach the opening bracket,
  // the first rule and the comma bring it to 34, and nine more lead up to "some", hence column 44.
  // The path counts list elements from zero, so the second rule is cors_origins[1].
  const struct {
    std::string_view name;
    std::string_view toml;
    // What follows the fixed prefix with the file's path, compared to the last character. Adding,
    // renaming or reordering a field of a section changes the list of expected keys in these
    // texts.
    std::string_view cause;
  } refusals[] = {
      {"a string for a count", "[gateway]\nlisten = \"127.0.0.1:48080\"\nmax_active_controllers = \"many\"\n",
       "invalid type: string, expected a non-negative integer for key `gateway.max_active_controllers` at "
       "line 3, column 26"},
      {"deep in an origin list", "[gateway]\ncors_origins = [{ kind = \"any\" }, { kind = \"some\" }]\n",
       "unknown variant `some`, expected one of `any`, `exact` for key `gateway.cors_origins[1].kind` at "
       "line 2, column 44"},
      {"unknown name", "[gateway]\nexposure = \"LAN_ONLY\"\n",
       "unknown variant `LAN_ONLY`, expected one of `disabled`, `lan_only`, `public_gateway` for key "
       "`gateway.exposure` at line 2, column 12"},
      {"unknown name as the table's key", "[gateway]\ncors_origins = [{ kind = { some = [] } }]\n",
       "unknown variant `some`, expected one of `any`, `exact` for key `gateway.cors_origins[0].kind` at "
       "line 2, column 26"},
      {"neither a name nor a table", "[gateway]\nexposure = 2\n",
       "invalid type: integer, expected a variant name for key `gateway.exposure` at line 2, column 12"},
      {"a table of no name", "[gateway]\nexposure = {}\n",
       "expected a table of exactly one variant name for key `gateway.exposure` at line 2, column 12"},
      {"a value under the name", "[gateway]\nexposure = { lan_only = 1 }\n",
       "expected an empty table or array under a variant name for key `gateway.exposure.lan_only` at line 2, "
       "column 25"},
      {"a misspelt key", "[gateway]\nlisen = \"127.0.0.1:48080\"\n",
       "unknown key, expected one of `listen`, `public_base_url`, `allow_lan`, `allow_remote`, "
       "`require_tls_for_remote`, `pairing_ttl_secs`, `session_ttl_secs`, `max_active_controllers`, "
       "`cors_origins`, `exposure` for key `gateway.lisen` at line 2, column 1"},
      {"a misspelt table", "\n[gatway]\nlisten = \"127.0.0.1:48080\"\n",
       "unknown key, expected one of `desktop`, `gateway`, `mobile`, `relay` for key `gatway` at line 2, "
       "column 2"},
      {"a table's key at the root", "listen = \"127.0.0.1:48080\"\n",
       "unknown key, expected one of `desktop`, `gateway`, `mobile`, `relay` for key `listen` at line 1, "
       "column 1"},
      {"enable for enabled", "[relay]\nenable = false\n",
       "unknown key, expected one of `enabled`, `base_url`, `username`, `password`, `email` for key "
       "`relay.enable` at line 2, column 1"},
      {"another key of an origin rule", "[gateway]\ncors_origins = [{ kind = \"any\", note = 1 }]\n",
       "unknown key, expected one of `kind`, `value` for key `gateway.cors_origins[0].note` at line 2, "
       "column 33"},
      // A quoted key may hold control characters: escaped, they cannot act on the terminal.
      {"control characters in a key", "[desktop]\n\"\\u001b[2J\\u0007\\n\" = 1\n",
       "unknown key, expected one of `app_name`, `default_shell`, `restore_last_layout` for key "
       "`desktop.\\x1b[2J\\x07\\n` at line 2, column 1"},
      {"a date for a table", "gateway = 1979-05-27\n",
       "invalid type: date-time, expected a table for key `gateway` at line 1, column 11"},
      {"more elements than the record has fields", "mobile = [\"i\", \"a\", true, \"surplus\"]\n",
       "invalid length 4, expected at most 3 elements for key `mobile` at line 1, column 10"},
      {"a listen address that is none", "[gateway]\nlisten = \"localhost:48080\"\n",
       "invalid listen address localhost:48080: invalid IPv4 address for key `gateway.listen` at line 2, "
       "column 10"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    auto loaded = load_agent_config(write(c.toml));
    ASSERT_FALSE(loaded.ok());
    // For a bad listen address the parser's own reason, "invalid IPv4 address", stands inside this
    // text, before the key and the position.
    EXPECT_EQ(loaded.error().chain(),
              "failed to parse config at " + path_.string() + ": " + std::string(c.cause));
  }
}

// toml++ words what it found; the message adds, on one line, the key whose value holds the fault
// where the line tells it, and the position.
TEST_F(LoadAgentConfigTest, SyntaxErrorsNameTheKeyWhereKnownAndThePosition) {
  // Here the position is where toml++ stopped, not where the value starts: in "restore_last_layout
  // = tru" the word fills columns 23 to 25, and the error is reported at 26. A bare word such as
  // many fails at its first letter, so there the two coincide at column 26.
  const struct {
    std::string_view name;
    std::string_view toml;
    // Compared as the end of the message, which leaves most of toml++'s wording open. An ending
    // that begins with a quote and goes straight on to "at line" also proves that no key was
    // added, since " for key" would stand between them.
    std::string_view ending;
  } syntax_errors[] = {
      {"a misspelt flag", "[desktop]\nrestore_last_layout = tru\n",
       ": parsing boolean: expected 'true', saw 'tru' for key `desktop.restore_last_layout` at line 2, "
       "column 26"},
      {"a bare word", "[gateway]\nlisten = \"127.0.0.1:48080\"\nmax_active_controllers = many\n",
       " for key `gateway.max_active_controllers` at line 3, column 26"},
      {"a dotted key", "relay.enabled = tru\n", " for key `relay.enabled` at line 1, column 20"},
      {"an array of tables",
       "[[gateway.cors_origins]]\nkind = \"any\"\n[[gateway.cors_origins]]\nkind = exact\n",
       " for key `gateway.cors_origins[1].kind` at line 4, column 8"},
      {"unclosed string", "[desktop]\napp_name = \"Norvik\n",
       " for key `desktop.app_name` at line 2, column 19"},
      {"integer beyond 64 bits", "[gateway]\npairing_ttl_secs = 9223372036854775808\n",
       " for key `gateway.pairing_ttl_secs` at line 2, column 39"},
      // Where the line does not tell the key: the position alone.
      {"a later line of a value", "[gateway]\ncors_origins = [\n  { kind = tru },\n]\n",
       "' at line 3, column 15"},
      {"a fault in the key", "[desktop]\nrestore last_layout = true\n", "' at line 2, column 9"},
      {"repeated key", "[gateway]\nlisten = \"a:1\"\nlisten = \"b:2\"\n", "' at line 3, column 10"},
      {"table defined twice", "[desktop]\n[desktop]\n", "' at line 2, column 1"},
      {"dotted keys then a header for the same table", "relay.username = \"a\"\n[relay]\nemail = \"b\"\n",
       "' at line 2, column 1"},
      {"unclosed header", "[gateway\nlisten = \"x\"\n", "saw the end of the line at line 1, column 9"},
  };
  for (const auto& c : syntax_errors) {
    SCOPED_TRACE(c.name);
    auto loaded = load_agent_config(write(c.toml));
    ASSERT_FALSE(loaded.ok());
    const std::string& message = loaded.error().message();
    // The word "parsing" right after the path marks a syntax error; ValueFormsAndRefusals uses the
    // same mark to rule one out.
    EXPECT_TRUE(message.starts_with("failed to parse config at " + path_.string() + ": parsing ")) << message;
    EXPECT_TRUE(message.ends_with(c.ending)) << message;
    // toml++ may quote the line break that ended a word, which would split the message over two
    // lines.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(loaded.error().cause(), nullptr) << loaded.error().chain();
  }
}

// toml++ names a quoted key by what it recorded of it, part of it twice, and quotes what it saw
// with the line break after it: the message names the key as the file writes it, and shows what was
// typed.
TEST_F(LoadAgentConfigTest, SyntaxErrorsNameKeysAsWrittenAndShowWhatWasTyped) {
  const struct {
    std::string_view name;
    std::string_view toml;
    std::string_view cause;
  } syntax_errors[] = {
      {"a quoted key given twice", "[gateway]\n\"listen\" = \"127.0.0.1:1\"\n\"listen\" = \"127.0.0.1:2\"\n",
       "parsing key-value pair: cannot redefine existing string '\"listen\"' at line 3, column 12"},
      {"a dotted quoted key given twice", "\"relay\".username = \"a\"\n\"relay\".username = \"b\"\n",
       "parsing key-value pair: cannot redefine existing string '\"relay\".username' at line 2, column 20"},
      {"a key given twice in an inline table, once with an escape",
       "desktop = { app_name = \"a\", \"app\\u005fname\" = \"b\" }\n",
       "parsing key-value pair: cannot redefine existing string '\"app\\u005fname\"' for key `desktop` at "
       "line 1, "
       "column 47"},
      {"a quoted table header given twice", "[\"desktop\"]\n [ \"desktop\" ]  # again\n",
       "parsing table header: cannot redefine existing table '\"desktop\"' at line 2, column 2"},
      {"an array of tables over a table", "[gateway]\n[[\"gateway\"]]\n",
       "parsing table header: cannot redefine existing table '\"gateway\"' as array-of-tables at line 2, "
       "column 1"},
      {"a table into an inline table", "gateway = { listen = \"127.0.0.1:1\" }\n[gateway.\"exposure\"]\n",
       "parsing table header: cannot insert 'gateway.\"exposure\"' into existing inline table at line 2, "
       "column 22"},
      {"a word cut by a Windows line end", "[desktop]\r\nrestore_last_layout = fals\r\n",
       "parsing boolean: expected 'false', saw 'fals' for key `desktop.restore_last_layout` at line 2, "
       "column 27"},
      {"a word cut by a tab", "[desktop]\nrestore_last_layout = tr\tue\n",
       "parsing boolean: expected 'true', saw 'tr' for key `desktop.restore_last_layout` at line 2, "
       "column 25"},
      {"a number cut by the line's end", "[gateway]\npairing_ttl_secs = 0x\n",
       "parsing hexadecimal integer: expected digit, saw the end of the line for key "
       "`gateway.pairing_ttl_secs` at line 2, column 22"},
  };
  for (const auto& c : syntax_errors) {
    SCOPED_TRACE(c.name);
    auto loaded = load_agent_config(write(c.toml));
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().chain(),
              "failed to parse config at " + path_.string() + ": " + std::string(c.cause));
  }
}

TEST_F(LoadAgentConfigTest, UnreadableFilesAreReadFailures) {
  // Nothing has been written in this test, so the path names a file that does not exist, and the
  // system's own error text ends the message.
  auto missing = load_agent_config(path_);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(),
            "failed to read config at " + path_.string() + ": No such file or directory");

  // A folder does exist, so it needs a check of its own and gets a different reason from the
  // missing file.
  auto folder = load_agent_config(dir_.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message(),
            "failed to read config at " + dir_.path().string() + ": not a regular file");
}

// Refused by its size before a byte is read: a file of a gigabyte would otherwise be held whole.
TEST_F(LoadAgentConfigTest, FilesLargerThanAMebibyteAreRefusedUnread) {
  constexpr std::uintmax_t kMebibyte = 1024 * 1024;
  // The first two sizes stand on either side of the limit: 1048576 bytes still load, 1048577 are
  // refused.
  const struct {
    std::string_view name;
    std::uintmax_t size;
    bool refused;
  } cases[] = {
      {"exactly a mebibyte", kMebibyte, false},
      {"a byte more", kMebibyte + 1, true},
      {"a gibibyte", 1024 * kMebibyte, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One comment line; past a mebibyte and a byte, the rest is a hole that costs no disk.
    const std::uintmax_t written = std::min(c.size, kMebibyte + 1);
    // The hash sign and the line break take two bytes, so the file is exactly as long as written
    // says. A single comment is valid TOML that sets nothing, which leaves the size as the one
    // possible reason for a refusal.
    write("#" + std::string(written - 2, 'x') + "\n");
    // Changes nothing for the two small sizes, which are already complete. The gibibyte is reached
    // by extending the file with zero bytes instead of writing them.
    std::filesystem::resize_file(path_, c.size);
    auto loaded = load_agent_config(path_);
    if (!c.refused) {
      EXPECT_TRUE(loaded.ok()) << loaded.error().chain();
      continue;
    }
    ASSERT_FALSE(loaded.ok());
    // The message gives the real size in bytes, for example 1073741824 for the gibibyte.
    EXPECT_EQ(loaded.error().chain(), "failed to read config at " + path_.string() + ": " +
                                          std::to_string(c.size) +
                                          " bytes, more than the 1 MiB a config may hold");
  }
}

TEST_F(LoadAgentConfigTest, TextMustBeWellFormedUtf8) {
  // The invalid rows cover different faults: a byte that needs followers but has none, a follower
  // without a lead byte, characters encoded longer than necessary, and code points that UTF-8
  // excludes. In the last row e6 announces three bytes, but the closing quote of the TOML string
  // comes where the third should be.
  const struct {
    std::string_view name;
    std::string_view bytes;
    bool valid;
  } cases[] = {
      {"two, three and four byte sequences", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", true},
      {"legacy code page letter before ASCII", "Caf\xe9 x", false},
      {"lone continuation byte", "\x80", false},
      {"overlong encoding of NUL", "\xc0\x80", false},
      {"overlong three byte form", "\xe0\x80\xaf", false},
      {"UTF-16 surrogate", "\xed\xa0\x80", false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
      {"sequence cut short", "\xe6\x97", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bytes sit inside a string in an otherwise correct file, so their encoding alone decides
    // whether it loads.
    auto loaded = load_agent_config(write("[desktop]\napp_name = \"" + std::string(c.bytes) + "\"\n"));
    if (c.valid) {
      ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
      // Valid sequences must come through byte for byte, without being normalised or replaced.
      EXPECT_EQ(loaded->desktop.app_name, c.bytes);
    } else {
      ASSERT_FALSE(loaded.ok());
      // Bad encoding is reported as a failure to read, so it has neither a key nor a position,
      // unlike the parse errors above.
      EXPECT_EQ(loaded.error().message(),
                "failed to read config at " + path_.string() + ": stream did not contain valid UTF-8");
    }
  }
}

}  // namespace
}  // namespace brovanthe
