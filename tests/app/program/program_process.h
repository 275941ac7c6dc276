#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support/eventually.h"

namespace brovanthe::test_support {

// One of our programs run as a user starts it: in `folder`, with the environment changed as
// given (a missing value unsets the variable), its output kept in files of `folder`. The test
// process becomes a subreaper, so whatever the program leaves running comes back to it as a
// child (see stray_children).
class ProgramProcess {
 public:
  using EnvChanges = std::map<std::string, std::optional<std::string>>;
  // Where the program's standard output and error go: files of `folder`, or a pipe whose reader has
  // gone before the program starts (as when it is piped into a reader that quits).
  enum class Output { file, reader_gone };

  ProgramProcess(const std::filesystem::path& program, std::vector<std::string> args,
                 const std::filesystem::path& folder, const EnvChanges& env_changes,
                 Output output = Output::file)
      : out_path_(folder / (program.filename().string() + ".out")),
        err_path_(folder / (program.filename().string() + ".err")) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      if (!env_changes.contains(text.substr(0, text.find('=')))) env.push_back(text);
    }
    for (const auto& [name, value] : env_changes) {
      if (value) env.push_back(name + "=" + *value);
    }
    args.insert(args.begin(), program.string());
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Emptied before the program starts: a reader must not take an earlier run's output in the
    // same folder for this one's.
    for (const auto& path : {out_path_, err_path_}) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      int out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int pipe_ends[2];
      if (output == Output::reader_gone && ::pipe(pipe_ends) == 0) {
        ::close(pipe_ends[0]);
        out = err = pipe_ends[1];
      }
      const int in = ::open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }

  ~ProgramProcess() {
    if (!exit_status_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  void signal(int number) const { ::kill(pid_, number); }

  // The exit status once the program has ended, none when it still runs after `limit`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_status_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (std::chrono::steady_clock::now() >= deadline) {
        return std::nullopt;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return exit_status_;
  }

  std::string standard_output() const { return read_file(out_path_); }
  std::string standard_error() const { return read_file(err_path_); }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
};

// Children of this process other than `expected`, after reaping those that have ended: what a
// program run under it left running.
inline std::vector<pid_t> running_children(const std::vector<pid_t>& expected = {}) {
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  std::vector<pid_t> running;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    const pid_t pid = std::stoi(name);
    if (parent != ::getpid() || std::find(expected.begin(), expected.end(), pid) != expected.end()) continue;
    if (state == 'Z') continue;
    running.push_back(pid);
  }
  return running;
}

// What a program run under this process left behind, once `grace` has passed for children that end
// on their own: one the program killed on its way out may still be ending on a busy machine. Each
// left is killed, so one failing test leaves nothing running.
inline std::vector<pid_t> stray_children(const std::vector<pid_t>& expected = {},
                                         std::chrono::milliseconds grace = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!running_children(expected).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::vector<pid_t> strays = running_children(expected);
  for (const pid_t pid : strays) ::kill(pid, SIGKILL);
  return strays;
}

}  // namespace brovanthe::test_support
