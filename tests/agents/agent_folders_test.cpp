/*
 * Checks where each agent's runtime folder and program are looked for, and what is returned when
 * nothing is installed. The tests build small folder trees under temporary base folders and ask
 * the same functions before and after a program file appears. Shell is the exception, with no
 * runtime folder and no program at all.
 */
#include "agents/agent_folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/app_paths.h"
#include "test_support/temp_dir.h"

namespace brovanthe::agents {
namespace {

using test_support::TempDir;

// The parent folders are made first, as an ofstream creates only the file itself.
void create_file(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
}

TEST(AgentFoldersTest, BaseFolderIsTheExecutablesFolder) {
  EXPECT_EQ(app_base_dir(), platform::executable_dir());
}

TEST(AgentFoldersTest, FoldersProgramsAndBareNames) {
  struct Case {
    TerminalTarget target;
    std::string folder;
    std::string installed_program;  // relative to the base folder
    std::string bare_name;
  };
  const Case cases[] = {
      {TerminalTarget::Codex, "runtime/codex", "runtime/codex/node_modules/.bin/codex", "codex"},
      {TerminalTarget::Claude, "runtime/claude", "runtime/claude/node_modules/.bin/claude", "claude"},
      {TerminalTarget::Brindaq, "runtime/brindaq", "runtime/brindaq/deepseek", "deepseek"},
      {TerminalTarget::Quenderly, "runtime/quenderly", "runtime/quenderly/node_modules/.bin/quenderly",
       "quenderly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(target_name(c.target));
    // A fresh base for each case, so that one agent's installed file cannot affect the next.
    TempDir base;
    EXPECT_EQ(agent_runtime_dir(c.target, base.path()), base.path() / c.folder);
    // Asked before the file exists: there is no path yet, and the program falls back to the bare
    // name for a lookup elsewhere.
    EXPECT_EQ(agent_program_path(c.target, base.path()), std::nullopt);
    EXPECT_EQ(agent_program(c.target, base.path()), c.bare_name);

    create_file(base.path() / c.installed_program);
    EXPECT_EQ(agent_program_path(c.target, base.path()), base.path() / c.installed_program);
    EXPECT_EQ(agent_program(c.target, base.path()), (base.path() / c.installed_program).string());
  }
}

TEST(AgentFoldersTest, NpmLauncherLinksCountByTheirTarget) {
  TempDir base;
  auto bin = base.path() / "runtime/codex/node_modules/.bin";
  std::filesystem::create_directories(bin);
  // A relative link is resolved from the folder it lies in, so ".." here is node_modules, and the
  // target is the file created further down.
  std::filesystem::create_symlink("../@openai/codex/bin/codex.js", bin / "codex");
  EXPECT_EQ(agent_program(TerminalTarget::Codex, base.path()), "codex") << "dangling link";

  create_file(base.path() / "runtime/codex/node_modules/@openai/codex/bin/codex.js");
  // The same link now counts because its target exists, and the result is the link's own path, not
  // the script it points to.
  EXPECT_EQ(agent_program(TerminalTarget::Codex, base.path()), (bin / "codex").string());
}

TEST(AgentFoldersTest, ShellHasNoRuntime) {
  TempDir base;
  EXPECT_EQ(node_runtime_dir(base.path()), base.path() / "runtime" / "node");
  EXPECT_EQ(agent_runtime_dir(TerminalTarget::Shell, base.path()), std::nullopt);
  EXPECT_EQ(agent_program_path(TerminalTarget::Shell, base.path()), std::nullopt);
  // Unlike an agent that is not installed, Shell gives not even a bare name.
  EXPECT_EQ(agent_program(TerminalTarget::Shell, base.path()), std::nullopt);
}

}  // namespace
}  // namespace brovanthe::agents
