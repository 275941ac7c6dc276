#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gateway_in_child.h"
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

// A build's gateway server program with a control client and sessions that have printed a history
// to watch windows of: the stage each of these benches starts from. Its sessions' programs are
// ended with Ctrl+C when it ends.
class OwnWindowsStage {
 public:
  // Starts the server and a `sh` session, 100 columns wide, for each command typed into it, and
  // waits (up to a minute each) until every session keeps at least `history_lines` lines. When the
  // server does not start or a session never gets there, says so on stderr and is not ready().
  OwnWindowsStage(const Build& build, const std::vector<std::string>& commands, std::uint64_t history_lines);
  ~OwnWindowsStage();
  OwnWindowsStage(const OwnWindowsStage&) = delete;
  OwnWindowsStage& operator=(const OwnWindowsStage&) = delete;

  bool ready() const { return resident_ != nullptr; }
  std::uint16_t port() const { return gateway_.port(); }
  // The sessions' ids, in the order of their commands.
  const std::vector<std::string>& sessions() const { return sessions_; }
  // The server's resident set, sampled from when the stage was ready.
  ResidentSampler& resident() { return *resident_; }

 private:
  GatewayInChild gateway_;
  std::unique_ptr<test_support::WsTestClient> control_;
  std::vector<std::string> sessions_;
  std::unique_ptr<ResidentSampler> resident_;
};

nlohmann::json watch_lines(const std::string& id, std::uint64_t start, std::uint64_t count);

}  // namespace brovanthe::bench
