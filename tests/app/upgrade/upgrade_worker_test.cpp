/*
 * Runs the upgrade worker on a thread of its own and checks the event with which it answers each
 * command. PATH leads to a fake npm script, so a test chooses what npm prints, how it exits and
 * how long it runs. ask() starts a worker if there is none, sends one command and waits for one
 * event; stop() releases the command sender, which ends the worker, and joins it. A worker gets
 * its settings when it starts, so a test that changes settings_ in between has to call stop()
 * first.
 */
#include "app/upgrade/upgrade_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "test_support/eventually.h"
#include "test_support/folder_contents.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace brovanthe {

// GoogleTest finds this function through the namespace of its argument, so it has to stand in
// brovanthe itself and not in the unnamed namespace below.
void PrintTo(const UpgradeEvent& event, std::ostream* out) {
  std::visit(
      [out](const auto& value) {
        using Variant = std::decay_t<decltype(value)>;
        // The alternatives have different members, so if constexpr is needed to compile only the
        // branch that fits. The last branch takes whatever is left and needs items and error.
        if constexpr (std::is_same_v<Variant, UpgradeEvent::CheckFinished>) {
          *out << "CheckFinished(" << value.candidates.size() << ")";
        } else if constexpr (std::is_same_v<Variant, UpgradeEvent::CheckFailed>) {
          *out << "CheckFailed(" << value.error << ")";
        } else if constexpr (std::is_same_v<Variant, UpgradeEvent::Installed>) {
          *out << "Installed(" << value.items.size() << ", " << value.message << ")";
        } else {
          *out << "InstallFailed(" << value.items.size() << ", " << value.error << ")";
        }
      },
      event.value);
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::read_file;

// A worker thread with a fake `npm` first on PATH and the UI log in a temporary data folder.
class UpgradeWorkerTest : public ::testing::Test {
 protected:
  UpgradeWorkerTest() : env_({{"PATH", (dir_.path() / "bin").string()}}) {
    fs::create_directories(dir_.path() / "bin");
    settings_.runtime_dir = dir_.path() / "runtime" / "quenderly";
    settings_.ui_log = dir_.path() / "brovanthe" / "desktop-ui.log";
  }
  // Destroying a std::thread that is still joinable ends the program, so the worker is joined here
  // even when an assertion has left the test early.
  ~UpgradeWorkerTest() override { stop(); }

  // Can be called again to replace the script, as opening the stream empties the file. The stream
  // is closed at the end of its statement, so the script is complete before it becomes executable.
  void fake_npm(const std::string& body) {
    const fs::path script = dir_.path() / "bin" / "npm";
    // The worker finds only this npm; the script itself finds the system's tools.
    std::ofstream(script) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  void start() {
    // Each worker gets new channels, so no event of an earlier one can be taken for its answer.
    // The thread receives its own copy of settings_.
    auto [commands, commands_in] = make_unbounded_channel<UpgradeCommand>();
    auto [events_out, events] = make_unbounded_channel<UpgradeEvent>();
    commands_.emplace(std::move(commands));
    events_.emplace(std::move(events));
    thread_ = std::thread(run_upgrade_worker, std::move(commands_in), std::move(events_out), settings_);
  }

  UpgradeEvent ask(UpgradeCommand command) {
    if (!thread_.joinable()) start();
    EXPECT_TRUE(commands_->send(std::move(command)));
    std::optional<UpgradeEvent> event;
    // The condition stores the event as it tests for it, because try_receive takes it out of the
    // queue. The wait ends after 20 s at the latest.
    EXPECT_TRUE(test_support::eventually([&] { return (event = events_->try_receive()).has_value(); }, 20s));
    // With no event the test has already been marked as failed; this value lets the caller go on
    // without reading an empty optional.
    return event.value_or(UpgradeEvent{UpgradeEvent::CheckFailed{"no answer"}});
  }

  UpgradeEvent install(std::size_t components) {
    return ask({UpgradeCommand::Install{std::vector<UpgradeComponent>(components)}});
  }

  void stop() {
    // The sender has to go first: the worker returns once it is released, so joining before that
    // would wait for ever.
    commands_.reset();
    if (thread_.joinable()) thread_.join();
  }

  std::string ui_log() { return read_file(dir_.path() / "brovanthe" / "desktop-ui.log"); }
  fs::path record() const { return dir_.path() / "record"; }

  // The order of these members matters: env_ is built from the path of dir_, so dir_ has to be
  // declared before it.
  test_support::TempDir dir_;
  test_support::ScopedEnv env_;
  UpgradeInstallSettings settings_;
  std::optional<ChannelSender<UpgradeCommand>> commands_;
  std::optional<ChannelReceiver<UpgradeEvent>> events_;
  std::thread thread_;
};

// Alive and not a zombie waiting for whoever adopted it to reap it.
bool running(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself contain ") ", so the last one is taken.
  // In "12 (sleep) Z 1" the letter after it is Z, a zombie. Text without the marker counts as not
  // running.
  const auto state = stat.rfind(") ");
  return state != std::string::npos && stat.compare(state + 2, 1, "Z") != 0;
}

UpgradeEvent install_failed(std::size_t components, std::string error) {
  return {UpgradeEvent::InstallFailed{std::vector<UpgradeComponent>(components), std::move(error)}};
}

TEST_F(UpgradeWorkerTest, ChecksFindNothingAndEmptyInstallsRunNoNpm) {
  // Any run of npm would leave the record file, so its absence shows that neither command started
  // one.
  fake_npm("touch " + record().string());
  EXPECT_EQ(ask({UpgradeCommand::Check{}}), (UpgradeEvent{UpgradeEvent::CheckFinished{}}));
  EXPECT_EQ(install(0), (UpgradeEvent{UpgradeEvent::Installed{{}, "当前没有可升级项"}}));
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_NE(ui_log().find("] upgrade check skipped for Velmora game shell\n"), std::string::npos);
}

TEST_F(UpgradeWorkerTest, InstallsEachComponentWithNpmIntoTheRuntimeFolder) {
  // Appends one line for each run, with the arguments and the two variables that npm reads from
  // its environment. The file thus shows both how often and how npm was called.
  fake_npm("echo \"$* $NPM_CONFIG_UPDATE_NOTIFIER $NPM_CONFIG_FUND\" >> " + record().string());
  EXPECT_EQ(install(2), (UpgradeEvent{UpgradeEvent::Installed{std::vector<UpgradeComponent>(2),
                                                              "已完成升级：Velmora Game、Velmora Game"}}));
  const std::string call =
      "install --prefix " + settings_.runtime_dir->string() + " quenderly@latest false false\n";
  EXPECT_EQ(read_file(record()), call + call);
  // Neither the fixture nor the fake npm creates this folder, so the worker must have done it.
  EXPECT_TRUE(fs::is_directory(*settings_.runtime_dir));
  const std::string log = ui_log();
  EXPECT_NE(log.find("] upgrade install started Velmora Game\n"), std::string::npos);
  EXPECT_NE(log.find("] upgrade install finished Velmora Game\n"), std::string::npos);
}

TEST_F(UpgradeWorkerTest, AFailedRunReportsItsFirstLinesAndStopsTheInstall) {
  // The reported text comes from the error output, from standard output when that is blank, and is
  // a fixed one when both are. Its ends are trimmed and its first four lines joined with spaces,
  // so e5 is left out. "o1  o2" has two spaces: one written after o1 and one from the joined line.
  struct Case {
    const char* name;
    std::string script;
    std::string error;
  } cases[] = {
      {"error output, CRLF lines collapsed",
       "printf 'out\\n'; printf 'e1\\r\\ne2\\ne3\\ne4\\ne5\\n' >&2; exit 1",
       "Velmora Game 升级失败: e1 e2 e3 e4"},
      {"blank error output: standard output", "printf '  \\n' >&2; printf '\\n o1 \\no2\\n'; exit 2",
       "Velmora Game 升级失败: o1  o2"},
      {"nothing written", "printf ' \\n'; exit 1", "Velmora Game 升级失败: 未知错误"},
      {"ended by a signal", "kill -9 $$", "Velmora Game 升级失败: 未知错误"},
      {"bytes that are not UTF-8", "printf 'bad \\377 byte' >&2; exit 1",
       "Velmora Game 升级失败: bad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) {
    // Each run appends to the record, so it is removed to count the runs of one row only. The same
    // worker serves all the rows, so a failed install must not end it.
    fs::remove(record());
    fake_npm("echo run >> " + record().string() + "\n" + c.script);
    EXPECT_EQ(install(2), install_failed(2, c.error)) << c.name;
    EXPECT_EQ(read_file(record()), "run\n") << c.name << ": the second component is not tried";
  }
}

TEST_F(UpgradeWorkerTest, MegabytesOnBothOutputsDoNotStallTheRun) {
  // Each stream carries 1 MiB, more than a pipe holds by default. The error output is written
  // first, so a reader that waited for the end of standard output before reading it would block
  // the script.
  fake_npm("head -c 1048576 /dev/zero | tr '\\0' 'e' >&2; head -c 1048576 /dev/zero | tr '\\0' 'o'; exit 3");
  const auto event = install(1);
  const auto* failed = std::get_if<UpgradeEvent::InstallFailed>(&event.value);
  ASSERT_NE(failed, nullptr);
  // The whole output is one line, so the limit of four lines does not shorten it.
  EXPECT_EQ(failed->error, "Velmora Game 升级失败: " + std::string(1048576, 'e'));
}

TEST_F(UpgradeWorkerTest, AHungNpmIsKilledWithEverythingItStarted) {
  // The sleeper's pid is recorded whole or not at all. A busy machine may kill the run before it is
  // recorded, which shows nothing: the next run has twice the time.
  const std::string part = record().string() + ".part";
  fake_npm("sleep 600 & echo $! > " + part + " && mv " + part + " " + record().string() + "\nwait");
  // The limit goes from 300 ms to 600 ms, 1.2 s and so on up to 19.2 s, which stays below the 20 s
  // that ask() waits for an event.
  for (settings_.npm_time_limit = 300ms; !fs::exists(record()) && settings_.npm_time_limit < 20s;
       settings_.npm_time_limit *= 2) {
    EXPECT_EQ(install(1), install_failed(1, "failed to install Velmora Game"));
    // The running worker holds the old limit; the next install has to start a new one to get the
    // doubled value.
    stop();
  }
  ASSERT_TRUE(fs::exists(record()));
  const pid_t sleeper = std::stoi(read_file(record()));
  // The sleeper is a child of the script, so killing the script alone would leave it running for
  // 600 s.
  EXPECT_TRUE(test_support::eventually([&] { return !running(sleeper); }, 10s));
}

TEST_F(UpgradeWorkerTest, FolderAndProgramFailures) {
  // No script has been written yet, so the only folder on PATH is empty.
  EXPECT_EQ(install(1), install_failed(1, "failed to install Velmora Game")) << "no npm on PATH";
  stop();

  std::ofstream(dir_.path() / "file") << "x";
  // A regular file stands where a parent folder is needed, so creating the runtime folder fails
  // whatever the user's rights are.
  settings_.runtime_dir = dir_.path() / "file" / "quenderly";
  EXPECT_EQ(install(1), install_failed(1, "failed to create Velmora Game runtime directory " +
                                              settings_.runtime_dir->string() + ": Not a directory"));
  stop();

  settings_.runtime_dir.reset();
  EXPECT_EQ(install(1), install_failed(1, "missing runtime directory for Velmora Game"));
}

TEST_F(UpgradeWorkerTest, ReleasingTheCommandSenderEndsTheWorker) {
  start();
  stop();  // joins: the worker has returned
  SUCCEED();
}

TEST(CollapseOutputLines, JoinsTheFirstFourLines) {
  // A line ends with \n or \r\n, and a lone \r stays in the text. Empty lines count too: "a\n\nb"
  // gets two spaces, and the final \n of "a\rb\n" leaves an empty last line and thus a trailing
  // space.
  EXPECT_EQ(collapse_output_lines("a\r\nb\nc\r\nd\ne\nf"), "a b c d");
  EXPECT_EQ(collapse_output_lines("one"), "one");
  EXPECT_EQ(collapse_output_lines("a\n\nb"), "a  b");
  EXPECT_EQ(collapse_output_lines("a\rb\n"), "a\rb ");
}

}  // namespace
}  // namespace brovanthe
