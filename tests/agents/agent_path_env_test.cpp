/*
 * Checks the PATH that agent_path_env builds: the agent's own runtime folders found under the
 * base, then the inherited value. Each row creates its folders in a fresh base, fills {base} into
 * the expected text and compares; nullopt means there is no PATH to set.
 */
#include "agents/agent_path_env.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace brovanthe::agents {
namespace {

using test_support::TempDir;

std::string with_base(std::string text, const std::string& base) {
  for (auto at = text.find("{base}"); at != std::string::npos; at = text.find("{base}", at + base.size())) {
    // 6 is the length of "{base}"; the loop then steps over the inserted text, so it is not
    // searched again.
    text.replace(at, 6, base);
  }
  return text;
}

TEST(AgentPathEnvTest, OwnFoldersFirstThenInherited) {
  // A missing inherited PATH and an empty one are separate inputs, though both must yield the own
  // folder with no separator after it.
  struct Case {
    const char* name;
    TerminalTarget target;
    std::vector<std::string> folders;  // created under the base folder
    std::optional<std::string> inherited;
    std::optional<std::string> expected;
  };
  // Creating quenderly's .bin folder also creates its parents, hence three entries from two listed
  // folders. An empty PATH entry means the current folder, so ":/a::/b:" must keep its empty
  // entries, and an empty inherited value must not add one.
  const Case cases[] = {
      {"nothing installed", TerminalTarget::Codex, {}, "/usr/bin", std::nullopt},
      {"only node",
       TerminalTarget::Claude,
       {"runtime/node/bin"},
       "/usr/bin:/bin",
       "{base}/runtime/node/bin:/usr/bin:/bin"},
      {"game agent with all three",
       TerminalTarget::Quenderly,
       {"runtime/node/bin", "runtime/quenderly/node_modules/.bin"},
       "/usr/bin",
       "{base}/runtime/node/bin:{base}/runtime/quenderly:{base}/runtime/quenderly/node_modules/.bin:/usr/"
       "bin"},
      {"codex folder alone is not on the PATH",
       TerminalTarget::Codex,
       {"runtime/codex"},
       "/usr/bin",
       std::nullopt},
      {"brindaq folder itself",
       TerminalTarget::Brindaq,
       {"runtime/brindaq"},
       "/usr/bin",
       "{base}/runtime/brindaq:/usr/bin"},
      {"node folder without bin", TerminalTarget::Claude, {"runtime/node"}, "/usr/bin", std::nullopt},
      {"empty inherited entries kept",
       TerminalTarget::Codex,
       {"runtime/codex/node_modules/.bin"},
       ":/a::/b:",
       "{base}/runtime/codex/node_modules/.bin::/a::/b:"},
      {"no inherited PATH",
       TerminalTarget::Codex,
       {"runtime/codex/node_modules/.bin"},
       std::nullopt,
       "{base}/runtime/codex/node_modules/.bin"},
      {"empty inherited PATH",
       TerminalTarget::Codex,
       {"runtime/codex/node_modules/.bin"},
       "",
       "{base}/runtime/codex/node_modules/.bin"},
      {"shell", TerminalTarget::Shell, {"runtime/node/bin"}, "/usr/bin", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir base;
    for (const auto& folder : c.folders) std::filesystem::create_directories(base.path() / folder);
    auto expected = c.expected ? std::optional(with_base(*c.expected, base.path().string())) : std::nullopt;
    EXPECT_EQ(agent_path_env(c.target, c.inherited, base.path()), expected);
  }
}

// The separator can't be escaped: ".../odd:name/runtime/node/bin" would be read as ".../odd" and
// "name/runtime/node/bin", so no PATH is given at all.
TEST(AgentPathEnvTest, FolderHoldingTheSeparatorGivesNoPath) {
  TempDir temp;
  auto base = temp.path() / "odd:name";
  std::filesystem::create_directories(base / "runtime/node/bin");
  EXPECT_EQ(agent_path_env(TerminalTarget::Claude, "/usr/bin", base), std::nullopt);
}

}  // namespace
}  // namespace brovanthe::agents
