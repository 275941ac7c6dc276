/*
 * Starts a server program with its standard input and output on pipes, and reads its port from the
 * first line it prints. The input pipe's write end stays open here for as long as the program is
 * to serve. It ends by a signal through end_with, or by the closing of that pipe in the
 * destructor.
 */
#include "gateway_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "process_cpu.h"

namespace brovanthe::bench {

GatewayProgram::GatewayProgram(const std::string& path) {
  int input[2];
  int output[2];
  if (::pipe(input) != 0) return;
  if (::pipe(output) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::setsid();
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    // The child drops its copy of input[1] too: holding a write end of its own standard input, it
    // would never see end of file.
    for (const int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  input_ = input[1];
  std::string line;
  char byte = 0;
  while (child_ > 0 && ::read(output[0], &byte, 1) == 1 && byte != '\n') line += byte;
  // Later lines (its log) go nowhere: the pipe is closed, and the server ignores SIGPIPE.
  ::close(output[0]);
  const int port = std::atoi(line.c_str());
  if (port > 0 && port < 65536) port_ = static_cast<std::uint16_t>(port);
}

GatewayProgram::~GatewayProgram() {
  // Closing comes before the wait, which has no limit and would otherwise block on a server still
  // serving.
  if (input_ >= 0) ::close(input_);
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
}

bool GatewayProgram::end_with(int signal, std::chrono::milliseconds limit) {
  if (child_ <= 0) return false;
  ::kill(child_, signal);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::waitpid(child_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
      child_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The child is reaped, so its pid may be reused: -1 keeps the destructor from waiting on it and
  // a second end_with from signalling it.
  child_ = -1;
  return true;
}

double GatewayProgram::cpu_seconds() const { return process_cpu_seconds(child_); }

}  // namespace brovanthe::bench
