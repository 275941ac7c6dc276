#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "remote_gateway/ws_test_client.h"

namespace brovanthe::bench {

// What the benches of clients that watch windows of their own share: today's build beside this
// one, the gateway's resident set sampled while clients come and go, and sessions with a long
// history to watch windows of.

struct Build {
  std::string name;
  std::string server;
};

// The reference build's gateway server (argv[first], else build/reference beside this bench's
// build folder) when it is there, then this build's (argv[first + 1], else beside this bench).
std::vector<Build> builds_to_measure(int argc, char** argv, int first);

// A scene stops once the gateway holds this much, so that today's build does not take the machine.
inline constexpr std::size_t kResidentCeiling = std::size_t{1536} * 1024 * 1024;

double megabytes(std::size_t bytes);

// Reads a process's resident set every 50 ms on a thread of its own, keeping the highest since
// the last restart().
class ResidentSampler {
 public:
  explicit ResidentSampler(pid_t pid);
  ~ResidentSampler();
  ResidentSampler(const ResidentSampler&) = delete;
  ResidentSampler& operator=(const ResidentSampler&) = delete;

  std::size_t now() const { return now_; }
  std::size_t highest() const { return highest_; }
  void restart() { highest_ = now_.load(); }
  bool over_ceiling() const { return now_ > kResidentCeiling; }

 private:
  std::atomic<std::size_t> now_ = 0;
  std::atomic<std::size_t> highest_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread sampling_;
};

// A new `sh` session, 100 columns wide, that runs `command`; returns its id.
std::string start_shell(test_support::WsTestClient& control, const std::string& command);
// Waits (up to a minute) until the session keeps at least `lines` lines; false if it never does.
bool wait_for_history(test_support::WsTestClient& control, const std::string& id, std::uint64_t lines);
// Ends the session's program with Ctrl+C.
void interrupt(test_support::WsTestClient& control, const std::string& id);

nlohmann::json watch_lines(const std::string& id, std::uint64_t start, std::uint64_t count);

}  // namespace brovanthe::bench
