#include "terminal_core/sessions/terminal_registry.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "protocol/session_id.h"
#include "test_support/eventually.h"
#include "test_support/scratch_home.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using test_support::eventually;

// Upper bound for a session to show what it was sent; reached only when a test fails.
constexpr std::chrono::seconds kPatience{10};

CreateSessionOptions in_folder(const std::filesystem::path& cwd,
                               std::optional<std::string> title = std::nullopt) {
  CreateSessionOptions options;
  options.cwd = cwd;
  options.title = std::move(title);
  return options;
}

class TerminalRegistryTest : public ::testing::Test {
 protected:
  TerminalRegistry registry{"/bin/sh"};
  test_support::TempDir folder;

  SessionInfo create(std::optional<std::string> title = std::nullopt) {
    auto created = registry.create_session(in_folder(folder.path(), std::move(title)));
    EXPECT_TRUE(created.ok()) << (created ? "" : created.error().chain());
    return created.ok() ? *created : SessionInfo{};
  }

  bool output_contains(const SessionId& id, std::string_view text,
                       std::chrono::seconds patience = kPatience) {
    return eventually(
        [&] {
          auto snapshot = registry.shared_snapshot(id, ReplyWindow{});
          return snapshot && plain_text_of(*snapshot).find(text) != std::string::npos;
        },
        patience);
  }

  void TearDown() override {
    for (const auto& session : registry.list_sessions()) (void)registry.close_session(session.id);
  }
};

TEST_F(TerminalRegistryTest, NewSessionIsListedWithItsFirstSnapshot) {
  auto info = create();
  EXPECT_EQ(info.title, "Shell");
  EXPECT_EQ(info.command, "/bin/sh");
  EXPECT_EQ(info.cwd, std::filesystem::canonical(folder.path()).string());
  EXPECT_TRUE(info.connected);

  auto snapshot = registry.shared_snapshot(info.id, ReplyWindow{});
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->columns, 120u);
  EXPECT_EQ(snapshot->rows, 32u);
  EXPECT_EQ(snapshot->title, "Shell");
  ASSERT_EQ(registry.list_sessions().size(), 1u);
}

TEST_F(TerminalRegistryTest, OutputReachesTheCachedSnapshotAndTheSessionInfo) {
  auto info = create();
  ASSERT_TRUE(registry.write_input(info.id, "echo hel''lo\n").ok());
  ASSERT_TRUE(output_contains(info.id, "hello"));
  const SessionInfo listed = *registry.session_info(info.id);
  EXPECT_NE(listed.output.find("hello"), std::string::npos);
  // Listed by field, the session is the same but for its output.
  SessionInfo without_output = listed;
  without_output.output.clear();
  EXPECT_EQ(registry.list_session_fields(), std::vector<SessionInfo>{without_output});
  auto tail = registry.shared_snapshot(info.id, ReplyWindow{std::nullopt, 5});
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->lines.size(), 5u);
}

TEST_F(TerminalRegistryTest, ExitedChildStaysListedDisconnectedUntilClosed) {
  auto info = create();
  ASSERT_TRUE(registry.write_input(info.id, "exit\n").ok());
  ASSERT_TRUE(eventually([&] { return !registry.session_info(info.id)->connected; }, kPatience));
  EXPECT_FALSE(registry.shared_snapshot(info.id, ReplyWindow{})->connected);
  // Input to the ended program fails rather than vanishing.
  ASSERT_TRUE(eventually([&] { return !registry.write_input(info.id, "x").ok(); }, kPatience));
  EXPECT_EQ(registry.write_input(info.id, "y").error().message(), "failed to write to pty");
  ASSERT_EQ(registry.list_sessions().size(), 1u);
  EXPECT_TRUE(registry.close_session(info.id).ok());
  EXPECT_TRUE(registry.list_sessions().empty());
}

// The ids of this process's threads.
std::set<std::string> thread_ids() {
  std::set<std::string> ids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ids.insert(task.path().filename().string());
  }
  return ids;
}

TEST_F(TerminalRegistryTest, ClosingEndsTheReaderEvenWhenABackgroundJobKeepsThePtyOpen) {
  // The session's own threads: those of an earlier test's session may still be ending.
  const std::set<std::string> before = thread_ids();
  auto info = create();
  // The job outlives the wait by far, so only the close can end the reader, however loaded the machine.
  ASSERT_TRUE(registry.write_input(info.id, "sleep 60 & echo bac''kground\n").ok());
  ASSERT_TRUE(output_contains(info.id, "background"));
  std::set<std::string> started;
  std::ranges::set_difference(thread_ids(), before, std::inserter(started, started.end()));
  ASSERT_FALSE(started.empty());
  ASSERT_TRUE(registry.close_session(info.id).ok());
  const auto still_running = [&] {
    std::set<std::string> running;
    std::ranges::set_intersection(thread_ids(), started, std::inserter(running, running.end()));
    return running;
  };
  EXPECT_TRUE(eventually([&] { return still_running().empty(); }, std::chrono::seconds(30)))
      << fmt::format("{}", fmt::join(still_running(), " "));
}

TEST_F(TerminalRegistryTest, UnknownIdsGiveNoneOrNotFound) {
  auto id = random_session_id();
  const std::string not_found = "session " + id.to_string() + " not found";
  EXPECT_EQ(registry.shared_snapshot(id, ReplyWindow{std::nullopt, 10}), nullptr);
  EXPECT_EQ(registry.shared_snapshot(id, ReplyWindow{0, 10}), nullptr);
  EXPECT_EQ(registry.shared_snapshot(id, ReplyWindow{}), nullptr);
  EXPECT_FALSE(
      registry.snapshot_reply(id, ReplyWindow{}, [](const TerminalSnapshot&) { return std::string(); }));
  EXPECT_FALSE(registry.session_info(id).has_value());
  EXPECT_EQ(registry.write_input(id, "x").error().message(), not_found);
  EXPECT_EQ(registry.resize_session(id, 80, 24).error().message(), not_found);
  EXPECT_EQ(registry.rename_session(id, "x").error().message(), not_found);
  EXPECT_EQ(registry.close_session(id).error().message(), not_found);
}

TEST_F(TerminalRegistryTest, WorkingFolderErrors) {
  auto file = folder.path() / "file.txt";
  std::ofstream(file) << "x";
  struct Case {
    std::filesystem::path cwd;
    std::string message;
  } cases[] = {
      {file, "cwd " + file.string() + " does not exist"},
      {folder.path() / "missing", "cwd " + (folder.path() / "missing").string() + " does not exist"},
  };
  for (const auto& c : cases) {
    auto created = registry.create_session(in_folder(c.cwd));
    ASSERT_FALSE(created.ok()) << c.cwd;
    EXPECT_EQ(created.error().message(), c.message);
  }
  EXPECT_TRUE(registry.list_sessions().empty());
}

TEST_F(TerminalRegistryTest, MissingProgramIsASpawnErrorNamingTheProgram) {
  TerminalRegistry broken("no-such-shell-here");
  auto created = broken.create_session(in_folder(folder.path()));
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error().message(), "failed to spawn command `no-such-shell-here`");
  EXPECT_TRUE(broken.list_sessions().empty());
}

TEST_F(TerminalRegistryTest, TitleAndRenameRules) {
  EXPECT_EQ(create("   ").title, "Shell");
  auto spaced = create("  work  ");
  EXPECT_EQ(spaced.title, "  work  ");
  EXPECT_EQ(registry.rename_session(spaced.id, "  build  ")->title, "build");
  EXPECT_EQ(registry.shared_snapshot(spaced.id, ReplyWindow{})->title, "build");
  EXPECT_EQ(registry.rename_session(spaced.id, " \t ")->title, "untitled");
}

TEST_F(TerminalRegistryTest, ResizeIsClampedToSaneBounds) {
  auto info = create();
  struct Case {
    std::uint64_t columns, rows, expected_columns, expected_rows;
  } cases[] = {
      {0, 0, 2, 1},
      {80, 24, 80, 24},
      {UINT64_MAX, UINT64_MAX, 1000, 500},
      {65536 + 80, 65536 + 24, 1000, 500},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(registry.resize_session(info.id, c.columns, c.rows).ok());
    auto snapshot = registry.shared_snapshot(info.id, ReplyWindow{});
    EXPECT_EQ(snapshot->columns, c.expected_columns) << c.columns;
    EXPECT_EQ(snapshot->rows, c.expected_rows) << c.rows;
  }
}

// The answers reach the program through its terminal, as a real terminal's do.
TEST_F(TerminalRegistryTest, AProgramReadsTheAnswersToItsQueries) {
  auto info = create();
  // 15 bytes: ESC[5;7R and ESC[?62;22c. ESC is shown as ^ so the answers land on the screen as text.
  ASSERT_TRUE(registry
                  .write_input(info.id,
                               "stty raw -echo; printf '\\033[5;7H\\033[6n\\033[c'; "
                               "answer=$(dd bs=1 count=15 2>/dev/null | tr '\\033' '^'); "
                               "stty sane; echo \"answer:$answer\"\n")
                  .ok());
  ASSERT_TRUE(output_contains(info.id, "answer:^"))
      << plain_text_of(*registry.shared_snapshot(info.id, ReplyWindow{}));
  EXPECT_TRUE(std::regex_search(plain_text_of(*registry.shared_snapshot(info.id, ReplyWindow{})),
                                std::regex(R"(answer:\^\[5;7R\^\[\?[0-9;]+c)")))
      << plain_text_of(*registry.shared_snapshot(info.id, ReplyWindow{}));
}

std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char byte : bytes) out += fmt::format("{:02x}", byte);
  return out;
}

// Each query reads its exact answer through the pty, also inside a
// synchronized update that ends only after the program has read it.
TEST_F(TerminalRegistryTest, EveryQueryGetsItsExactAnswer) {
  struct Case {
    const char* query;  // as printf writes it
    std::string_view answer;
  };
  const Case cases[] = {
      {"\\033[5n", "\x1b[0n"},
      {"\\033[5;7H\\033[6n", "\x1b[5;7R"},
      {"\\033[3;4H\\033[?6n", "\x1b[?3;4R"},
      {"\\033[c", "\x1b[?62;22c"},
      {"\\033[>c", "\x1b[>0;1;0c"},
      {"\\033[?2004h\\033[?2004$p", "\x1b[?2004;1$y"},
      {"\\033[?1049$p", "\x1b[?1049;2$y"},
      {"\\033]10;?\\007", "\x1b]10;rgb:e1e1/e8e8/f0f0\x07"},
      {"\\033]11;?\\007", "\x1b]11;rgb:0c0c/1212/1818\x07"},
      {"\\033]12;?\\033\\\\", "\x1b]12;rgb:4c4c/c2c2/ffff\x1b\\"},
      {"\\033]4;1;?\\033\\\\", "\x1b]4;1;rgb:ffff/6b6b/6b6b\x1b\\"},
      {"\\033[?2026h\\033[2;2H\\033[6n", "\x1b[2;2R"},
      {"\\033[?2026h\\033]4;196;?\\007", "\x1b]4;196;rgb:ffff/0000/0000\x07"},
  };
  auto info = create();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string command = fmt::format(
        "stty raw -echo; printf '{}'; a=$(dd bs=1 count={} 2>/dev/null | od -An -tx1 | tr -d ' \\n'); "
        "printf '\\033[?2026l'; stty sane; echo \"an\"\"swer{}:$a\"\n",
        c.query, c.answer.size(), i);
    ASSERT_TRUE(registry.write_input(info.id, command).ok());
    EXPECT_TRUE(output_contains(info.id, fmt::format("answer{}:{}", i, hex(c.answer))))
        << c.query << "\n"
        << plain_text_of(*registry.shared_snapshot(info.id, ReplyWindow{}));
  }
}

// The program sleeps in raw mode: its answers pile up unread until they are
// dropped, and the session keeps showing its output all the while.
TEST_F(TerminalRegistryTest, AFloodOfQueriesToAProgramThatReadsNothingNeverHoldsItsOutput) {
  auto info = create();
  ASSERT_TRUE(registry
                  .write_input(info.id,
                               "stty raw -echo; printf '\\033[6n%.0s' $(seq 20000); "
                               "echo fl''ooded; sleep 100\n")
                  .ok());
  // Twenty thousand answers take a while on a loaded machine; a held output never comes at all.
  EXPECT_TRUE(output_contains(info.id, "flooded", std::chrono::seconds(60)))
      << plain_text_of(*registry.shared_snapshot(info.id, ReplyWindow{}));
}

TEST(TerminalRegistryBash, QueriesAreAnsweredAndTitlesAreIgnored) {
  const test_support::ScratchHome home;
  TerminalRegistry registry("bash");
  auto created = registry.create_session({});
  ASSERT_TRUE(created.ok()) << created.error().chain();
  const auto id = created->id;
  // `read` takes the answer up to its final R; the markers are split so the
  // echoed command line never matches them.
  ASSERT_TRUE(registry
                  .write_input(id,
                               "printf '\\033]0;Changed\\007\\033[6n'; "
                               "if read -rs -n 32 -d R -t 5 reply; then echo \"GO\"\"T ${reply#?}R\"; "
                               "else echo NO''NE; fi\n")
                  .ok());
  ASSERT_TRUE(eventually(
      [&] {
        auto text = plain_text_of(*registry.shared_snapshot(id, ReplyWindow{}));
        return text.find("GOT") != std::string::npos || text.find("NONE") != std::string::npos;
      },
      kPatience));
  EXPECT_TRUE(std::regex_search(plain_text_of(*registry.shared_snapshot(id, ReplyWindow{})),
                                std::regex(R"(GOT \[[0-9]+;1R)")))
      << plain_text_of(*registry.shared_snapshot(id, ReplyWindow{}));
  EXPECT_EQ(registry.session_info(id)->title, "Shell");
  ASSERT_TRUE(registry.close_session(id).ok());
}

// Bash and zsh at their prompts have the terminal's foreground; a program they start takes it. zsh's
// line editor turns on application cursor keys at its prompt, which says nothing of who has the keys.
TEST(TerminalRegistryShells, TheSnapshotSaysWhileTheShellIsAtItsPrompt) {
  for (const char* shell : {"bash", "zsh"}) {
    SCOPED_TRACE(shell);
    const test_support::ScratchHome home;
    TerminalRegistry registry(shell);
    auto created = registry.create_session({});
    ASSERT_TRUE(created.ok()) << created.error().chain();
    const auto id = created->id;
    auto snapshot = [&] { return registry.shared_snapshot(id, ReplyWindow{}); };
    ASSERT_TRUE(eventually([&] { return snapshot()->input_modes.at_shell_prompt; }, kPatience));
    // The program prints once it has the terminal; the marker is split so the echoed command never matches.
    ASSERT_TRUE(registry.write_input(id, "sh -c 'echo in''side; exec cat'\r").ok());
    ASSERT_TRUE(eventually(
        [&] {
          auto shown = snapshot();
          return plain_text_of(*shown).find("inside") != std::string::npos &&
                 !shown->input_modes.at_shell_prompt;
        },
        kPatience))
        << plain_text_of(*snapshot());
    ASSERT_TRUE(registry.write_input(id, "\x04").ok());
    EXPECT_TRUE(eventually([&] { return snapshot()->input_modes.at_shell_prompt; }, kPatience))
        << plain_text_of(*snapshot());
    ASSERT_TRUE(registry.close_session(id).ok());
  }
}

}  // namespace
}  // namespace brovanthe
