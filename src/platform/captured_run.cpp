/*
 * Runs a program with posix_spawn, collects its two outputs through pipes and reaps it, all
 * against one deadline fixed at the start. run_and_capture spawns the child, gives up its own
 * write ends, drains both read ends and only then waits for the exit. Reading and waiting share
 * the deadline, so time spent on one is lost to the other.
 */
#include "platform/captured_run.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/child_environment.h"
#include "platform/program_lookup.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Result<Pipe> make_pipe() {
  int ends[2];
  // Close-on-exec keeps these descriptors out of other programs this process starts. A stray copy
  // of a write end would keep the reader from seeing the end of the output.
  if (::pipe2(ends, O_CLOEXEC) != 0) return system_error(errno).context("failed to create a pipe");
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// argv/envp views over strings that outlive the spawn.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  // posix_spawn takes no count and finds the end of each list by this null pointer.
  pointers.push_back(nullptr);
  return pointers;
}

// Owns the spawn's attribute and file-action objects.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

Result<pid_t> spawn(const LaunchSpec& launch, const Pipe& output, const Pipe& error) {
  auto environment = overlaid_environment(inherited_environment(), launch.env);
  if (!environment) return std::move(environment).error();
  std::error_code no_folder;
  const auto folder = std::filesystem::current_path(no_folder);
  // PATH is taken from the overlaid environment, so a PATH in launch.env decides which program is
  // found.
  auto program = find_program(launch.program, environment_value(*environment, "PATH"), folder);
  if (!program) return std::move(program).error();

  // The child sees the name as given in argv[0], while posix_spawn gets the path that was found.
  std::vector<std::string> arguments{launch.program};
  arguments.insert(arguments.end(), launch.args.begin(), launch.args.end());
  auto argv = pointers_to(arguments);
  auto envp = pointers_to(*environment);

  // The file actions run in the child in the order added. The copies made by dup2 lack
  // close-on-exec, so they survive into the program while the original pipe ends close.
  SpawnSetup setup;
  ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&setup.actions, output.write.get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&setup.actions, error.write.get(), STDERR_FILENO);
  sigset_t no_signals, default_signals;
  sigemptyset(&no_signals);
  // Ignored signals stay ignored across exec, so all are set back to default. Process group 0
  // makes the child lead a group numbered by its own pid, which the kill on timeout relies on.
  sigfillset(&default_signals);
  ::posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
  ::posix_spawnattr_setsigdefault(&setup.attributes, &default_signals);
  ::posix_spawnattr_setpgroup(&setup.attributes, 0);
  ::posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int failed =
      ::posix_spawn(&pid, program->c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
  // posix_spawn returns the error number itself; errno is not the place to look.
  if (failed != 0) return system_error(failed).context(fmt::format("failed to start {}", *program));
  return pid;
}

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // With 2500 ms left this gives 1000, and the caller's loop asks again; a passed deadline gives
  // 0, so poll returns at once. The cap also keeps the value within an int.
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000));
}

// Reads both outputs until both end or the deadline passes; false on the deadline.
bool drain(std::array<UniqueFd*, 2> ends, std::array<std::string*, 2> into, Clock::time_point deadline) {
  std::array<char, 65536> buffer{};
  while (ends[0]->valid() || ends[1]->valid()) {
    // Checked on every round, so a child that writes without pause cannot hold the loop past the
    // deadline.
    if (Clock::now() >= deadline) return false;
    std::array<pollfd, 2> polled{};
    // poll skips a negative descriptor and reports no events for it, so an output that has ended
    // keeps its slot and the indexes stay aligned.
    for (std::size_t i = 0; i < 2; ++i) polled[i] = {ends[i]->valid() ? ends[i]->get() : -1, POLLIN, 0};
    if (::poll(polled.data(), polled.size(), milliseconds_until(deadline)) < 0 && errno != EINTR)
      return false;
    for (std::size_t i = 0; i < 2; ++i) {
      // Hang-up and error events also lead to a read, which tells remaining data from the end.
      if (!ends[i]->valid() || polled[i].revents == 0) continue;
      const ssize_t got = ::read(ends[i]->get(), buffer.data(), buffer.size());
      if (got > 0) {
        into[i]->append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of file or a real error finishes this output; an interrupted read leaves it open for
        // the next round.
        ends[i]->reset();
      }
    }
  }
  return true;
}

constexpr int kStatusLost = -1;

// Waits for the child until the deadline; the status when it ended
// (kStatusLost when something else reaped it).
std::optional<int> wait_until(pid_t pid, Clock::time_point deadline) {
  while (true) {
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) return status;
    if (reaped < 0 && errno != EINTR) return kStatusLost;
    if (Clock::now() >= deadline) return std::nullopt;
    // WNOHANG returns at once, so the pause keeps this loop from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

Result<CapturedRun> run_and_capture(const LaunchSpec& launch, std::chrono::milliseconds time_limit) {
  const auto deadline = Clock::now() + time_limit;
  auto output = make_pipe();
  if (!output) return std::move(output).error();
  auto error = make_pipe();
  if (!error) return std::move(error).error();
  auto pid = spawn(launch, *output, *error);
  if (!pid) return std::move(pid).error();
  // While this process holds the write ends, the pipes never report their end and drain would run
  // to the deadline.
  output->write.reset();
  error->write.reset();

  CapturedRun run;
  // Reading comes before waiting because a child blocked on a full pipe cannot exit. An output
  // ends when its last writer closes it, so a descendant that keeps it open can use up the time
  // limit after the child itself has exited.
  const bool drained =
      drain({&output->read, &error->read}, {&run.standard_output, &run.standard_error}, deadline);
  const auto status = drained ? wait_until(*pid, deadline) : std::nullopt;
  if (!status) {
    // The child leads its group, so this ends whatever it started as well.
    ::kill(-*pid, SIGKILL);
    int ignored = 0;
    // Reaps the killed child so that no zombie stays behind; a signal that interrupts the wait
    // restarts it.
    while (::waitpid(*pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    // The cast drops fractions: a limit of 2500 ms is reported as "2 s".
    return Error(fmt::format("timed out after {} s",
                             std::chrono::duration_cast<std::chrono::seconds>(time_limit).count()));
  }
  if (*status != kStatusLost && WIFEXITED(*status)) run.exit_code = WEXITSTATUS(*status);
  return run;
}

}  // namespace brovanthe::platform
