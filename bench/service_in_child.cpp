/*
 * Runs a service in a forked child joined to this process by two pipes: one brings the child's
 * first line up, the other tells the child to end by being closed. Both constructors go through
 * start, which returns once that line is read or the child's end of the pipe has closed.
 */
#include "service_in_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

namespace brovanthe::bench {

ServiceInChild::ServiceInChild(const std::function<void(const Ready&)>& serve) {
  start([&serve](int ready, int done) {
    serve([&](const std::string& started) {
      if (::write(ready, started.data(), started.size()) != static_cast<ssize_t>(started.size()))
        std::_Exit(1);
      ::close(ready);
      // Serves until the parent closes its end.
      char ignored;
      while (::read(done, &ignored, 1) > 0) {
      }
    });
    // Skips the exit handlers and unflushed output that the fork copied from the parent.
    std::_Exit(0);
  });
}

ServiceInChild::ServiceInChild(const std::string& program) {
  start([&program](int ready, int done) {
    ::setsid();
    ::dup2(done, STDIN_FILENO);
    ::dup2(ready, STDOUT_FILENO);
    ::close(done);
    ::close(ready);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; the pipe then closes without a line, and started() stays
    // empty.
    std::_Exit(127);
  });
}

void ServiceInChild::start(const std::function<void(int ready, int done)>& in_child) {
  int ready[2];
  int done[2];
  if (::pipe(ready) != 0) return;
  if (::pipe(done) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    in_child(ready[1], done[0]);
    std::_Exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  done_ = done[1];
  // The first line: a program goes on writing its log on the same pipe, closed here.
  char byte = 0;
  while (child_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte != '\n') started_ += byte;
  ::close(ready[0]);
}

ServiceInChild::~ServiceInChild() {
  // The close must come before the wait, as the child serves until it sees it.
  if (done_ >= 0) ::close(done_);
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
}

bool ServiceInChild::end_with(int signal, std::chrono::milliseconds limit) {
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
  // The child is reaped and its pid may be reused, so the destructor must not wait for it.
  child_ = -1;
  return true;
}

}  // namespace brovanthe::bench
