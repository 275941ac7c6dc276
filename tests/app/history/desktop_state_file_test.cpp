/*
 * Exercises the desktop state on disk: where its files live, which candidate a load picks, and
 * what a save writes and leaves behind. The upgrade day serves as a marker, so a test can tell
 * from one number which file was loaded or which version a backup holds. Each test works in a
 * temporary folder of its own. Loading tries the main file, its backup, the fallback and its
 * backup in turn; saving moves the previous good version into the backup.
 */
#include "app/history/desktop_state_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/history/desktop_state_toml.h"
#include "protocol/session_id.h"
#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using test_support::folder_entries;
using test_support::read_file;

// The temporary stream closes at the end of the statement, so the text is on disk when this
// returns. The folder must exist already: a failed open goes unnoticed here. Binary mode keeps
// line ends as given, as the tests compare whole texts.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A readable state told apart by its upgrade day.
std::string state_text(std::uint64_t day) { return write_desktop_state_toml({{}, {}, {day}}); }

// Saves an empty history and workspace with this upgrade day.
Result<void> save_day(const fs::path& file, std::uint64_t day) {
  // A reader without conversations, so nothing but the day differs between saves.
  AgentConversations none([](TerminalTarget) { return std::vector<agents::AgentSessionEntry>{}; });
  return save_desktop_state(file, {}, day, {}, none);
}

TEST(DesktopStatePaths, LiveInTheDataFolderWithTheirSiblings) {
  test_support::TempDir dir;
  const fs::path file = dir.path() / "brovanthe" / "desktop-state.toml";
  EXPECT_EQ(desktop_state_path(dir.path() / "brovanthe"), file);
  EXPECT_EQ(fallback_desktop_state_path(dir.path() / "brovanthe"), file);
  // Without a data folder the path is relative, and so depends on the working directory.
  EXPECT_EQ(desktop_state_path(std::nullopt), fs::path("desktop-state.toml"));
  EXPECT_EQ(desktop_state_backup_path(file), dir.path() / "brovanthe" / "desktop-state.toml.bak");
  EXPECT_EQ(desktop_state_temporary_path(file), dir.path() / "brovanthe" / "desktop-state.toml.tmp");
}

TEST(DesktopStateLoadChain, TakesTheFirstCandidateThatLoads) {
  // What is put at a candidate's path. An empty file still counts as loaded and ends the search,
  // while a missing or broken one passes it on.
  enum Content { missing, good, broken, empty };
  struct Case {
    const char* name;
    Content main, main_backup, fallback, fallback_backup;
    std::uint64_t expected_day;  // 0: the empty state
  } cases[] = {
      {"nothing anywhere", missing, missing, missing, missing, 0},
      {"the main file", good, good, good, good, 1},
      {"an empty main file is the empty state", empty, good, good, good, 0},
      {"a broken main file falls back to its backup", broken, good, good, good, 2},
      {"then the fallback", missing, broken, good, good, 3},
      {"then the fallback's backup", missing, missing, broken, good, 4},
      {"all broken", broken, broken, broken, broken, 0},
  };
  for (const auto& c : cases) {
    test_support::TempDir dir;
    fs::create_directories(dir.path() / "main");
    fs::create_directories(dir.path() / "fallback");
    const fs::path main = dir.path() / "main" / "desktop-state.toml";
    const fs::path fallback = dir.path() / "fallback" / "desktop-state.toml";
    const std::pair<fs::path, Content> files[] = {{main, c.main},
                                                  {desktop_state_backup_path(main), c.main_backup},
                                                  {fallback, c.fallback},
                                                  {desktop_state_backup_path(fallback), c.fallback_backup}};
    // The day numbers the candidates in the order they are tried: 1 main, 2 its backup, 3
    // fallback, 4 its backup. It goes up for files that are not written too, so with main missing
    // and its backup broken, a good fallback still reads as 3.
    std::uint64_t day = 1;
    for (const auto& [path, content] : files) {
      if (content == good) write(path, state_text(day));
      // An unclosed table header, which is not valid TOML.
      if (content == broken) write(path, "[workspace\n");
      if (content == empty) write(path, "");
      ++day;
    }
    EXPECT_EQ(load_desktop_state_chain(main, fallback).upgrade.last_prompt_epoch_day, c.expected_day)
        << c.name;
  }
}

TEST(DesktopStateLoadChain, OneFolderServesAsMainAndFallback) {
  test_support::TempDir dir;
  const fs::path file = dir.path() / "desktop-state.toml";
  // The file itself is absent, so the state can come from the backup alone.
  write(desktop_state_backup_path(file), state_text(6));
  EXPECT_EQ(load_desktop_state_chain(file, file).upgrade.last_prompt_epoch_day, 6u);
}

TEST(DesktopStateSave, KeepsThePreviousVersionAsBackupAndLeavesNoTemporaryFile) {
  test_support::TempDir dir;
  const fs::path file = dir.path() / "data" / "desktop-state.toml";

  // The data folder does not exist yet, so the save has to create it. With no earlier version
  // there is no backup, but the lock file stays.
  EXPECT_TRUE(save_day(file, 1).ok());
  EXPECT_EQ(read_file(file), state_text(1));
  EXPECT_EQ(folder_entries(file.parent_path()),
            (std::vector<std::string>{"desktop-state.toml", "desktop-state.toml.lock"}));

  // Two more saves show that the backup moves along: it holds day 1 after the first of them and
  // day 2 after the second.
  EXPECT_TRUE(save_day(file, 2).ok());
  EXPECT_TRUE(save_day(file, 3).ok());
  EXPECT_EQ(read_file(file), state_text(3));
  EXPECT_EQ(read_file(desktop_state_backup_path(file)), state_text(2));
  EXPECT_EQ(
      folder_entries(file.parent_path()),
      (std::vector<std::string>{"desktop-state.toml", "desktop-state.toml.bak", "desktop-state.toml.lock"}));
}

TEST(DesktopStateSave, WritesTheNormalisedHistoryAndTheWorkspaceLayout) {
  test_support::TempDir dir;
  const fs::path file = dir.path() / "desktop-state.toml";
  // Gives the same conversation for whichever target is asked, so the Codex entry without a resume
  // id can be completed with conv-7.
  AgentConversations conversations([](TerminalTarget target) {
    return std::vector<agents::AgentSessionEntry>{{target, "conv-7", "/g/tetra"}};
  });
  // Both ids are out of date, one path has a trailing space, and the older entry comes first. The
  // saved history has ids made from the folders, the trimmed path, and the entry with 9 before the
  // one with 5.
  const PathHistory history{{"stale", "/g/tetra ", 5, TerminalTarget::Codex, ""},
                            {"x", "/g/old", 9, TerminalTarget::Shell, ""}};
  const SessionId first = random_session_id(), second = random_session_id(), third = random_session_id();
  WorkspaceSnapshot view{second,
                         {{first, "a", TerminalTarget::Codex, "/g/tetra", "", true, false},
                          {second, "b", TerminalTarget::Shell, "/g/tetra", "", true, true},
                          {third, "c", TerminalTarget::Shell, "/g/old", "", true, false}}};

  ASSERT_TRUE(save_desktop_state(file, history, 4, view, conversations).ok());

  auto saved = read_desktop_state_toml(read_file(file));
  ASSERT_TRUE(saved.ok()) << saved.error().chain();
  EXPECT_EQ(saved->path_history,
            (PathHistory{{"quenderly:/g/old", "/g/old", 9, TerminalTarget::Shell, ""},
                         {"quenderly:/g/tetra", "/g/tetra", 5, TerminalTarget::Codex, "conv-7"}}));
  // One id per window in window order, so the folder with two windows appears twice.
  EXPECT_EQ(saved->workspace.entry_ids,
            (std::vector<std::string>{"quenderly:/g/tetra", "quenderly:/g/tetra", "quenderly:/g/old"}));
  EXPECT_EQ(saved->workspace.active_entry_id, "quenderly:/g/tetra");
  EXPECT_EQ(saved->upgrade.last_prompt_epoch_day, 4u);

  view.active_session_id = random_session_id();  // no window has it
  ASSERT_TRUE(save_desktop_state(file, history, 4, view, conversations).ok());
  EXPECT_EQ(read_desktop_state_toml(read_file(file))->workspace.active_entry_id, "");
}

TEST(DesktopStateSave, ABrokenMainFileIsKeptAsideAndNeverOverwritesAGoodBackup) {
  test_support::TempDir dir;
  const fs::path file = dir.path() / "desktop-state.toml";
  // Main is unreadable while the backup holds day 8, so a save that blindly copied main to the
  // backup would destroy the last good state.
  write(file, "path_history = [[[");
  write(desktop_state_backup_path(file), state_text(8));

  EXPECT_EQ(load_desktop_state_chain(file, file).upgrade.last_prompt_epoch_day, 8u);
  EXPECT_TRUE(save_day(file, 8).ok());

  EXPECT_EQ(read_file(desktop_state_backup_path(file)), state_text(8));
  std::map<std::string, std::string> corrupt;
  // The rest of the name after the prefix is not fixed here, so the folder is searched for it.
  for (const auto& name : folder_entries(dir.path())) {
    if (name.starts_with("desktop-state.toml.corrupt-")) corrupt[name] = read_file(dir.path() / name);
  }
  // Load and save together keep one copy aside. The assertion also guards the begin() below.
  ASSERT_EQ(corrupt.size(), 1u);
  EXPECT_EQ(corrupt.begin()->second, "path_history = [[[");
}

TEST(DesktopStateSave, AnUnwritablePlaceFailsAndChangesNothing) {
  test_support::TempDir dir;
  // Root may write anywhere, so the places are made impossible rather than forbidden.
  write(dir.path() / "not-a-folder", "x");
  // The parent of the path is a regular file, so the folder cannot be created.
  EXPECT_FALSE(save_day(dir.path() / "not-a-folder" / "desktop-state.toml", 1).ok());
  EXPECT_EQ(read_file(dir.path() / "not-a-folder"), "x");

  const fs::path file = dir.path() / "desktop-state.toml";
  // A folder with something in it takes the place of the state file; the save must fail without
  // clearing it away.
  fs::create_directories(file / "occupied");
  EXPECT_FALSE(save_day(file, 1).ok());
  EXPECT_TRUE(fs::is_directory(file / "occupied"));
}

}  // namespace
}  // namespace brovanthe
