#include "service_in_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace brovanthe::bench {

ServiceInChild::ServiceInChild(const std::function<void(const Ready&)>& serve) {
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
    serve([&](const std::string& started) {
      if (::write(ready[1], started.data(), started.size()) != static_cast<ssize_t>(started.size()))
        std::_Exit(1);
      ::close(ready[1]);
      // Serves until the parent closes its end.
      char ignored;
      while (::read(done[0], &ignored, 1) > 0) {
      }
    });
    std::_Exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  done_ = done[1];
  if (child_ > 0) {
    char buffer[4096];
    for (ssize_t got; (got = ::read(ready[0], buffer, sizeof buffer)) > 0;) {
      started_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(ready[0]);
}

ServiceInChild::~ServiceInChild() {
  if (done_ >= 0) ::close(done_);
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
}

}  // namespace brovanthe::bench
