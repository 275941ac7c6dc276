/*
 * Checks the program, arguments and environment that agent_launch_spec gives for an agent. One
 * parameterized test walks a table of cases: it writes the files a case asks for under a temporary
 * base folder, makes the call, fills the {base} and {api} placeholders in the expected strings and
 * compares the three parts. The environment is a list of pairs, so its order is part of what is
 * checked. Two plain tests cover the proxy exceptions and the target that has no launch profile.
 */
#include "agents/agent_launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "config/pallastro_api_base.h"
#include "test_support/temp_dir.h"

namespace brovanthe::agents {
namespace {

using test_support::TempDir;
using Env = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kCodexFlag = "--dangerously-bypass-approvals-and-sandbox";
constexpr const char* kClaudeFlag = "--dangerously-skip-permissions";
// The test hands agent_default_flags(target) to the call, so these literals pin both the default
// flags and their place ahead of any resume words.
const std::vector<std::string> kBrindaqFlags = {"--model", "deepseek-v4-pro", "--approval-policy",
                                                "never",   "--sandbox-mode",  "danger-full-access"};
const std::vector<std::string> kQuenderlyFlags = {"--auth-type",   "openai",          "--model",
                                                  "deepseek-chat", "--approval-mode", "yolo"};

// Expected whether or not the agent is installed under the base folder; a PATH entry goes before
// this list and the TUI entries after it.
const Env kBrindaqEnv = {{"DEEPSEEK_MODEL", "deepseek-v4-pro"},
                         {"DEEPSEEK_DEFAULT_TEXT_MODEL", "deepseek-v4-pro"},
                         {"DEEPSEEK_ALLOW_SHELL", "true"},
                         {"DEEPSEEK_APPROVAL_POLICY", "never"},
                         {"DEEPSEEK_SANDBOX_MODE", "danger-full-access"}};
// The two folders are expected even in cases that create neither of them, so these entries do not
// depend on what is on disk.
const Env kQuenderlyEnv = {{"GAME_TEMPLATES_DIR", "{base}/runtime/quenderly/templates"},
                           {"GAME_DOCS_DIR", "{base}/runtime/quenderly/docs"},
                           {"OPENAI_BASE_URL", "{api}"},
                           {"OPENAI_MODEL", "deepseek-chat"},
                           {"TRELLITH_REASONING_PROVIDER", "openai-compat"},
                           {"TRELLITH_REASONING_BASE_URL", "{api}"},
                           {"TRELLITH_REASONING_MODEL", "deepseek-chat"}};

// Takes the first list by value and returns the changed copy, which leaves the shared flag lists
// as they are for the next case.
std::vector<std::string> plus(std::vector<std::string> words, const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}
// Appends without looking for a name already present: a repeated name would stay twice and fail
// the comparison.
Env plus(Env env, const Env& more) {
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// Placeholders work in program and in the values of env; args are compared exactly as written. An
// identity left at nullopt means that no such file is written, which differs from a file with
// unusable content.
struct Case {
  const char* name;
  TerminalTarget target;
  std::optional<std::string> resume_id;
  std::vector<std::string> files;  // created under the base folder
  std::optional<std::string> identity_beside_executable;
  std::optional<std::string> identity_in_data_folder;
  std::string program;
  std::vector<std::string> args;
  Env env;
};

// Copies the flag and environment lists above, which are initialized in order of declaration, so
// they must stay ahead of this table. An id is trimmed, and a blank one or one that looks like an
// option adds no resume words. PATH is expected only when a runtime folder exists: with the
// fennick TUI alone the folder is there, so PATH is set, but the program stays the bare
// "deepseek". With both TUIs, both variables name deepseek-tui. A blank token beside the
// executable falls through to the data folder; trailing text, a number or bad UTF-8 yields no key.
const Case kCases[] = {
    {"codex, nothing installed", TerminalTarget::Codex, std::nullopt, {}, {}, {}, "codex", {kCodexFlag}, {}},
    {"codex installed, resume id trimmed",
     TerminalTarget::Codex,
     "  019a-77c1:b.x_y  ",
     {"runtime/node/bin/node", "runtime/codex/node_modules/.bin/codex"},
     {},
     {},
     "{base}/runtime/codex/node_modules/.bin/codex",
     {kCodexFlag, "resume", "019a-77c1:b.x_y"},
     {{"PATH", "{base}/runtime/node/bin:{base}/runtime/codex/node_modules/.bin:/usr/bin"}}},
    {"claude, blank resume id", TerminalTarget::Claude, "   ", {}, {}, {}, "claude", {kClaudeFlag}, {}},
    {"claude resumes with -r",
     TerminalTarget::Claude,
     "abc",
     {},
     {},
     {},
     "claude",
     {kClaudeFlag, "-r", "abc"},
     {}},
    {"claude, option as id refused",
     TerminalTarget::Claude,
     "--dangerously-load",
     {},
     {},
     {},
     "claude",
     {kClaudeFlag},
     {}},
    {"brindaq ignores resume ids",
     TerminalTarget::Brindaq,
     "abc",
     {},
     {},
     {},
     "deepseek",
     kBrindaqFlags,
     kBrindaqEnv},
    {"brindaq installed with both TUIs",
     TerminalTarget::Brindaq,
     std::nullopt,
     {"runtime/brindaq/deepseek", "runtime/brindaq/deepseek-tui", "runtime/brindaq/fennick-tui"},
     {},
     {},
     "{base}/runtime/brindaq/deepseek",
     kBrindaqFlags,
     plus({{"PATH", "{base}/runtime/brindaq:/usr/bin"}},
          plus(kBrindaqEnv, {{"DEEPSEEK_TUI_BIN", "{base}/runtime/brindaq/deepseek-tui"},
                             {"FENNICK_TUI_BIN", "{base}/runtime/brindaq/deepseek-tui"}}))},
    {"brindaq with the fennick TUI only",
     TerminalTarget::Brindaq,
     std::nullopt,
     {"runtime/brindaq/fennick-tui"},
     {},
     {},
     "deepseek",
     kBrindaqFlags,
     plus({{"PATH", "{base}/runtime/brindaq:/usr/bin"}},
          plus(kBrindaqEnv, {{"DEEPSEEK_TUI_BIN", "{base}/runtime/brindaq/fennick-tui"},
                             {"FENNICK_TUI_BIN", "{base}/runtime/brindaq/fennick-tui"}}))},
    {"quenderly without identity",
     TerminalTarget::Quenderly,
     "s-1",
     {},
     {},
     {},
     "quenderly",
     plus(kQuenderlyFlags, {"--resume", "s-1"}),
     kQuenderlyEnv},
    {"quenderly: blank token beside, real token in data folder",
     TerminalTarget::Quenderly,
     std::nullopt,
     {},
     R"({"token": "   "})",
     R"({"machine_id": "m", "token": "  tok-data \n"})",
     "quenderly",
     kQuenderlyFlags,
     plus(kQuenderlyEnv, {{"OPENAI_API_KEY", "tok-data"}, {"TRELLITH_REASONING_API_KEY", "tok-data"}})},
    {"quenderly: the copy beside the executable first",
     TerminalTarget::Quenderly,
     std::nullopt,
     {"runtime/quenderly/node_modules/.bin/quenderly"},
     R"({"token": "tok-beside"})",
     R"({"token": "tok-data"})",
     "{base}/runtime/quenderly/node_modules/.bin/quenderly",
     kQuenderlyFlags,
     plus({{"PATH", "{base}/runtime/quenderly:{base}/runtime/quenderly/node_modules/.bin:/usr/bin"}},
          plus(kQuenderlyEnv,
               {{"OPENAI_API_KEY", "tok-beside"}, {"TRELLITH_REASONING_API_KEY", "tok-beside"}}))},
    {"quenderly: unusable identity files give no key",
     TerminalTarget::Quenderly,
     std::nullopt,
     {},
     R"({"token": "tok"} trailing)",
     R"({"token": 42})",
     "quenderly",
     kQuenderlyFlags,
     kQuenderlyEnv},
    {"quenderly: identity file not UTF-8",
     TerminalTarget::Quenderly,
     std::nullopt,
     {},
     "{\"token\": \"t\xFF\"}",
     std::nullopt,
     "quenderly",
     kQuenderlyFlags,
     kQuenderlyEnv},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case; without
// it a failure would print the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The instances register under the prefix Targets/, so the plain TEST with this same name further
// down makes a suite of its own.
class AgentLaunchTest : public ::testing::TestWithParam<Case> {};

std::string expand(std::string text, const std::string& base) {
  auto replace_all = [&](std::string_view placeholder, const std::string& value) {
    // The search goes on behind the inserted value, so a value that itself held the placeholder
    // could not make the loop run forever. With base "/t", "{base}/a:{base}/b" becomes
    // "/t/a:/t/b".
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  };
  replace_all("{base}", base);
  // The address comes from the config header and not from a literal, so a new default there needs
  // no edit in the table.
  replace_all("{api}", pallastro_api_base_from(nullptr) + "/v1");
  return text;
}

// An ofstream does not create folders, so the parents come first. The temporary stream is closed
// at the end of its statement, which puts the content on disk before the caller goes on.
void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

TEST_P(AgentLaunchTest, ProgramArgumentsAndEnvironment) {
  const Case& c = GetParam();
  TempDir temp;
  // The data folder lies next to the base and not in it, so the two identity files can't be
  // mistaken for each other.
  auto base = temp.path() / "app";
  auto app_data = temp.path() / "appdata";
  // Needed for cases that list no files, where nothing else would create the base folder.
  std::filesystem::create_directories(base);
  // The files get no execute bit, and the installed cases expect them to be found all the same.
  for (const auto& file : c.files) write_file(base / file, "#!/bin/sh\n");
  if (c.identity_beside_executable)
    write_file(base / "pallastro_identity.json", *c.identity_beside_executable);
  // Must be the same folder as settings.data_folder below, or the second identity file would go
  // unseen.
  if (c.identity_in_data_folder) {
    write_file(app_data / "brovanthe" / "pallastro_identity.json", *c.identity_in_data_folder);
  }
  LaunchSettings settings;
  // The inherited PATH, which the expected values carry as their last entry.
  settings.path = "/usr/bin";
  settings.data_folder = app_data / "brovanthe";

  // The view points into the case, which outlives the call. A missing id stays nullopt, apart from
  // a blank one, because the table covers both.
  std::optional<std::string_view> resume;
  if (c.resume_id) resume = *c.resume_id;
  auto launch_spec = agent_launch_spec(c.target, resume, agent_default_flags(c.target), settings, base);

  LaunchSpec expected{expand(c.program, base.string()), c.args, {}};
  // Only values are expanded; the names are taken as they are.
  for (const auto& [name, value] : c.env) expected.env.emplace_back(name, expand(value, base.string()));
  // Compared part by part, so a failure shows which of the three differs.
  EXPECT_EQ(launch_spec.program, expected.program);
  EXPECT_EQ(launch_spec.args, expected.args);
  EXPECT_EQ(launch_spec.env, expected.env);
}

INSTANTIATE_TEST_SUITE_P(Targets, AgentLaunchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // gtest accepts only letters, digits and underscores here and wants
                           // each name once: "codex, nothing installed" becomes
                           // "codex__nothing_installed". Two case names that differ only in
                           // punctuation would clash.
                           std::string name;
                           for (char ch : std::string_view(info.param.name)) {
                             // The cast matters because isalnum is undefined for a negative char.
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// Its token travels with every call to the model API: to a plain-http one on this machine, never
// through a proxy. The exceptions are given whole (the user's among them) in both spellings.
TEST(AgentLaunchTest, OnlyTheGameAgentGetsTheProxyExceptions) {
  TempDir temp;
  LaunchSettings settings;
  // Already holds a loopback address; the test wants the text back unchanged, with nothing added
  // or removed.
  settings.game_agent_no_proxy = "corp.example,127.0.0.1";
  for (const TerminalTarget target :
       {TerminalTarget::Quenderly, TerminalTarget::Codex, TerminalTarget::Brindaq}) {
    const auto env = agent_launch_spec(target, std::nullopt, {}, settings, temp.path()).env;
    const bool game_agent = target == TerminalTarget::Quenderly;
    for (const char* name : {"NO_PROXY", "no_proxy"}) {
      const auto found =
          std::find_if(env.begin(), env.end(), [&](const auto& entry) { return entry.first == name; });
      // Has to be an ASSERT: it ends the test before a missing entry could be dereferenced below.
      ASSERT_EQ(found != env.end(), game_agent) << name << " for " << target_value_name(target);
      if (game_agent) {
        EXPECT_EQ(found->second, "corp.example,127.0.0.1") << name;
      }
    }
  }
}

// The empty pattern matches whatever is printed, so only the death of the process is checked.
// gtest runs suites whose names end in DeathTest ahead of the others.
TEST(AgentLaunchDeathTest, ShellHasNoProfile) {
  EXPECT_DEATH((void)agent_launch_spec(TerminalTarget::Shell, std::nullopt, {}, LaunchSettings{}), "");
}

}  // namespace
}  // namespace brovanthe::agents
