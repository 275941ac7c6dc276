#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "terminal_core/sessions/terminal_registry.h"
#include "terminal_core/sessions/terminal_session.h"
#include "test_support/eventually.h"
#include "test_support/scratch_home.h"
#include "test_support/shell_prompt.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using test_support::eventually;

constexpr std::chrono::seconds kClosePatience{10};

// Live processes whose command line is exactly `sleep <seconds>`; a zombie's command line is empty.
std::vector<pid_t> sleeps_for(const std::string& seconds) {
  const std::string wanted = std::string("sleep") + '\0' + seconds + '\0';
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    try {
      std::ifstream file(entry.path() / "cmdline");
      const std::string command_line{std::istreambuf_iterator<char>(file), {}};
      if (command_line == wanted) found.push_back(static_cast<pid_t>(std::stol(name)));
    } catch (const std::ios_base::failure&) {
      // The process ended while it was read.
    }
  }
  return found;
}

// Kills the sleeps a case leaves behind, whatever its outcome.
struct SleepsKilledAtEnd {
  std::vector<std::string> arguments;
  ~SleepsKilledAtEnd() {
    for (const std::string& seconds : arguments) {
      for (pid_t pid : sleeps_for(seconds)) ::kill(pid, SIGKILL);
    }
  }
};

struct BashSession {
  test_support::ScratchHome home;
  TerminalRegistry registry{"bash"};
  test_support::TempDir folder;
  SessionId id;

  BashSession() {
    CreateSessionOptions options;
    options.cwd = folder.path();
    auto created = registry.create_session(options);
    EXPECT_TRUE(created.ok()) << (created ? "" : created.error().chain());
    if (created) id = created->id;
  }

  // The shell's entry under /proc, read from the line that runs `first` and then prints its pid.
  std::filesystem::path process_after(const std::string& first = "") {
    EXPECT_TRUE(registry.write_input(id, first + "echo sh''ell=$$\n").ok());
    EXPECT_TRUE(shows("shell="));
    std::smatch match;
    const std::string text = plain_text_of(*registry.shared_snapshot(id, ReplyWindow{}));
    if (!std::regex_search(text, match, std::regex("shell=(\\d+)"))) return {};
    return "/proc/" + match[1].str();
  }

  bool shows(const std::string& text) {
    return eventually(
        [&] {
          auto snapshot = registry.shared_snapshot(id, ReplyWindow{});
          return snapshot && plain_text_of(*snapshot).find(text) != std::string::npos;
        },
        kClosePatience);
  }
};

TEST(TerminalRegistryClose, HangsUpBackgroundJobsAndSparesThoseThatIgnoreIt) {
  struct Case {
    const char* name;
    std::function<Result<void>(TerminalRegistry&, const SessionId&)> close;
  };
  const Case cases[] = {
      {"close_session",
       [](TerminalRegistry& registry, const SessionId& id) { return registry.close_session(id); }},
      {"close_all_sessions",
       [](TerminalRegistry& registry, const SessionId&) { return registry.close_all_sessions(); }},
  };
  int case_number = 0;
  for (const Case& c : cases) {
    // Arguments no other process has: these jobs are found by them in /proc.
    const std::string tag = "." + std::to_string(::getpid()) + std::to_string(++case_number);
    const std::string job = "4242" + tag;
    const std::string nohup_job = "4243" + tag;
    const SleepsKilledAtEnd cleanup{{job, nohup_job}};
    BashSession session;
    ASSERT_TRUE(session.registry
                    .write_input(session.id, "sleep " + job + " & nohup sleep " + nohup_job +
                                                 " >/dev/null 2>&1 & echo star''ted\n")
                    .ok());
    ASSERT_TRUE(session.shows("started")) << c.name;
    ASSERT_TRUE(eventually([&] { return !sleeps_for(job).empty() && !sleeps_for(nohup_job).empty(); },
                           kClosePatience))
        << c.name;

    ASSERT_TRUE(c.close(session.registry, session.id).ok()) << c.name;
    EXPECT_TRUE(session.registry.list_sessions().empty()) << c.name;
    EXPECT_TRUE(eventually([&] { return sleeps_for(job).empty(); }, kClosePatience))
        << c.name << ": the job outlived it";
    EXPECT_EQ(sleeps_for(nohup_job).size(), 1u) << c.name << ": the nohup job was ended";
  }
}

// The program's stop ends every session at once: what each session's shell left running beyond
// its hang-up (a disowned job, in a process group of its own) is hung up too, in each session.
TEST(TerminalRegistryClose, ClosingAllEndsWhatEverySessionLeftRunning) {
  test_support::ScratchHome home;
  TerminalRegistry registry("bash");
  test_support::TempDir folder;
  CreateSessionOptions options;
  options.cwd = folder.path();
  const std::string tag = "." + std::to_string(::getpid());
  std::vector<std::string> jobs;
  for (int i = 0; i < 3; ++i) jobs.push_back("4250" + std::to_string(i) + tag);
  const SleepsKilledAtEnd cleanup{jobs};
  for (const std::string& job : jobs) {
    auto created = registry.create_session(options);
    ASSERT_TRUE(created.ok()) << created.error().chain();
    ASSERT_TRUE(test_support::shows_prompt(registry, created->id, kClosePatience)) << "bash's prompt";
    ASSERT_TRUE(registry.write_input(created->id, "sleep " + job + " & disown; echo star''ted\n").ok());
    ASSERT_TRUE(eventually(
        [&] {
          return plain_text_of(*registry.shared_snapshot(created->id, ReplyWindow{})).find("started") !=
                 std::string::npos;
        },
        kClosePatience));
  }
  for (const std::string& job : jobs) {
    ASSERT_TRUE(eventually([&] { return !sleeps_for(job).empty(); }, kClosePatience)) << job;
  }

  ASSERT_TRUE(registry.close_all_sessions().ok());
  for (const std::string& job : jobs) {
    EXPECT_TRUE(eventually([&] { return sleeps_for(job).empty(); }, kClosePatience))
        << job << " outlived the close";
  }
}

// Shells that ignore the hang-up are killed once the grace has passed. Each notes, as its hang-up
// comes, whether every shell is still there: one grace period after another would kill the first
// before the second is hung up.
TEST(TerminalRegistryClose, ClosingAllGivesEverySessionTheSameGracePeriod) {
  TerminalRegistry registry("/bin/sh");
  test_support::TempDir folder;
  CreateSessionOptions options;
  options.cwd = folder.path();
  std::vector<SessionId> ids;
  for (int i = 0; i < 4; ++i) {
    auto created = registry.create_session(options);
    ASSERT_TRUE(created.ok()) << created.error().chain();
    ASSERT_TRUE(registry.write_input(created->id, "echo $$ >> pids\n").ok());
    ids.push_back(created->id);
  }
  const auto lines_of = [](const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  ASSERT_TRUE(eventually([&] { return lines_of(folder.path() / "pids").size() == 4; }, kClosePatience));
  for (const SessionId& id : ids) {
    // The hang-up ends the sleep; the shell notes it and goes on.
    ASSERT_TRUE(
        registry
            .write_input(id,
                         "trap 'if kill -0 $(cat pids) 2>/dev/null; then echo all-there; else echo "
                         "one-gone; fi >> hang-ups' HUP; echo igno''ring; while :; do sleep 0.1; done\n")
            .ok());
    ASSERT_TRUE(eventually(
        [&] {
          return plain_text_of(*registry.shared_snapshot(id, ReplyWindow{})).find("ignoring") !=
                 std::string::npos;
        },
        kClosePatience));
  }

  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(registry.close_all_sessions().ok());
  // Waited for their grace: a busy machine may only make it longer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, TerminalSession::kHangUpGrace);
  EXPECT_TRUE(registry.list_sessions().empty());
  // A shell whose note came too late for its grace wrote none.
  for (const std::string& note : lines_of(folder.path() / "hang-ups")) {
    EXPECT_EQ(note, "all-there") << "one grace period each, not one for all";
  }
}

// A repeated stop request closes all while the first close gives the shells their grace; once
// it returns the process ends, so a shell that ignores the hang-up must be gone by then.
TEST(TerminalRegistryClose, ASecondCloseOfAllReturnsOnceTheFirstHasEndedItsSessions) {
  BashSession session;
  const std::filesystem::path shell_process = session.process_after("trap '' HUP; ");
  ASSERT_FALSE(shell_process.empty());

  auto first = std::async(std::launch::async, [&] { return session.registry.close_all_sessions(); });
  // The first close has taken the sessions once none is listed.
  ASSERT_TRUE(eventually([&] { return session.registry.list_sessions().empty(); }, kClosePatience));
  EXPECT_TRUE(session.registry.close_all_sessions().ok());
  EXPECT_FALSE(std::filesystem::exists(shell_process)) << "the shell outlived the second close";
  EXPECT_TRUE(first.get().ok());
}

// The stop comes while the last run's windows reopen: a session that starts while every session is
// being ended must not outlive the close, which the program's end follows at once.
TEST(TerminalRegistryClose, ASessionStartedWhileAllAreBeingEndedIsEndedToo) {
  TerminalRegistry registry("/bin/sh", 100000);
  CreateSessionOptions options;
  options.cwd = std::filesystem::path("/");
  // One shell that ignores the hang-up holds the close for its grace period.
  auto holding = registry.create_session(options);
  ASSERT_TRUE(holding.ok()) << holding.error().chain();
  ASSERT_TRUE(registry.write_input(holding->id, "trap '' HUP; echo igno''ring\n").ok());
  ASSERT_TRUE(eventually(
      [&] {
        return plain_text_of(*registry.shared_snapshot(holding->id, ReplyWindow{})).find("ignoring") !=
               std::string::npos;
      },
      kClosePatience));
  // Sessions are being started all along, before the close and while it runs, until one is refused.
  std::atomic<int> created{0};
  std::atomic<int> refused{0};
  // Stopped and joined however the test ends, a failed assertion included.
  std::jthread creating([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      auto session = registry.create_session(options);
      if (session) ++created;
      if (!session && session.error().message() == "every session is being ended") ++refused;
    }
  });
  // Each start forks a shell and its threads: slow under sanitizers on a loaded machine.
  ASSERT_TRUE(eventually([&] { return created >= 3; }, 6 * kClosePatience)) << created << " started";
  auto closing = std::async(std::launch::async, [&] { return registry.close_all_sessions(); });
  // The hang-up-proof shell holds the close for its grace: the starts stop well before it ends.
  const bool refusing = eventually([&] { return refused > 0; }, kClosePatience);
  creating.request_stop();
  creating.join();
  EXPECT_TRUE(refusing) << "no start was refused while the sessions were being ended";
  EXPECT_TRUE(closing.get().ok());
  EXPECT_EQ(registry.list_sessions().size(), 0u) << "of " << created << " sessions started";
  EXPECT_TRUE(registry.close_all_sessions().ok());
}

TEST(TerminalRegistryClose, AnExitedShellIsReapedAndStaysListedDisconnected) {
  BashSession session;
  const std::filesystem::path shell_process = session.process_after();
  ASSERT_FALSE(shell_process.empty());
  ASSERT_TRUE(std::filesystem::exists(shell_process));

  ASSERT_TRUE(session.registry.write_input(session.id, "exit\n").ok());
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(shell_process); }, kClosePatience))
      << "the shell was left a zombie";
  EXPECT_TRUE(
      eventually([&] { return !session.registry.session_info(session.id)->connected; }, kClosePatience));
  EXPECT_EQ(session.registry.list_sessions().size(), 1u);
  EXPECT_TRUE(session.registry.close_session(session.id).ok());
}

}  // namespace
}  // namespace brovanthe
