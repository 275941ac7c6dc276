#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brovanthe::bench {

// WebSocket clients that watch (or poll) a session's 40-line tail, as the pages do, each on a
// thread of its own, counting what arrives. A flooding session prints lines that start with a
// millisecond stamp and " flood" (flood_command()): each view's newest stamp gives the
// stamp-to-client latency. The clients offer permessage-deflate as browsers do; bytes are
// counted as on the wire.

inline constexpr int kWatchedLines = 40;
// Polling clients ask this often, as the desktop page asked for its active pane.
inline constexpr std::chrono::milliseconds kPollPeriod{1600};

// Typed into a shell: prints stamped lines as fast as python3 can write them, until Ctrl+C.
std::string flood_command();

enum class Road { poll, push };

struct GroupResult {
  double bytes_per_client_second = 0;
  double messages_per_client_second = 0;
  std::vector<double> latencies;
};

// One group of clients of one session.
struct ClientGroup {
  std::string session_id;
  int clients = 0;
};

struct SceneResult {
  // The gateway's CPU seconds per second.
  double cpu_per_second = 0;
  std::vector<GroupResult> groups;
};

// Connects every group's clients to the gateway on `port` by `road`, lets them settle for 2 s
// (the first views come whole as they connect), then counts for `seconds`. `cpu_seconds` gives
// the gateway's CPU time so far.
SceneResult run_scene(std::uint16_t port, const std::function<double()>& cpu_seconds,
                      const std::vector<ClientGroup>& groups, Road road, int seconds);

}  // namespace brovanthe::bench
