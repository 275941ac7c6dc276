/*
 * Runs groups of WebSocket clients against a gateway, one thread each, and turns what they receive
 * into rates and latencies. run_scene starts the threads, opens the counting window, then sets
 * `stop` and cuts the connections. Each run_client fills a tally of its own, which sum_group reads
 * only after the join. The threads share just the two flags and the locked list of live clients.
 */
#include "watch_clients.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "flood_stamps.h"
#include "ws_frame_poller.h"

namespace brovanthe::bench {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct ClientTally {
  std::size_t bytes = 0;
  std::size_t messages = 0;
  std::vector<double> latencies;
};

// One client until `stop`; a watcher is cut from outside, as it may wait long for a push.
// Counts only while `counting`.
ClientTally run_client(std::uint16_t port, const std::string& id, Road road,
                       const std::atomic<bool>& counting, const std::atomic<bool>& stop,
                       std::mutex& clients_lock, std::vector<WsFramePoller*>& clients) {
  // Declared outside the try, so a cut connection still returns what it had counted.
  ClientTally tally;
  try {
    WsFramePoller client(port);
    {
      std::lock_guard lock(clients_lock);
      clients.push_back(&client);
    }
    // Declared after `client` and so destroyed before it, also on an exception: the pointer leaves
    // the list while the poller still exists, and run_scene cannot cut a dead one.
    struct Unlisted {
      std::mutex& lock;
      std::vector<WsFramePoller*>& clients;
      WsFramePoller* client;
      ~Unlisted() {
        std::lock_guard guard(lock);
        std::erase(clients, client);
      }
    } unlisted{clients_lock, clients, &client};
    const auto take = [&](const WsFramePoller::Received& received) {
      // Taken before parsing, so the parse time stays out of the latency.
      const long long arrived = now_ms();
      if (!counting) return;
      tally.bytes += received.wire_bytes;
      ++tally.messages;
      const json message = json::parse(received.text);
      const json* view = nullptr;
      if (message["type"] == "terminal") view = &message["terminal"];
      if (message["type"] == "view" || message["type"] == "view_changes") view = &message["view"];
      if (view) {
        // A zero stamp adds no latency, so there can be fewer latencies than messages.
        if (const long long stamp = newest_stamp(*view))
          tally.latencies.push_back(static_cast<double>(arrived - stamp));
      }
    };
    // A client listed only after run_scene's cutting loop would never be cut; `stop` was set
    // before that loop, so it leaves here.
    if (stop) return tally;
    if (road == Road::poll) {
      const std::string ask =
          json{{"type", "snapshot"}, {"session_id", id}, {"line_count", kWatchedLines}}.dump();
      // The schedule runs from the planned time, not from the reply: after a 300 ms reply the wait
      // is 1300 ms. It sleeps in short steps to notice `stop`.
      auto next = Clock::now();
      while (!stop) {
        client.send_text(ask);
        take(client.next_message());
        next += kPollPeriod;
        while (!stop && Clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else {
      client.send_text(
          json{{"type", "watch"}, {"session_id", id}, {"start_line", nullptr}, {"line_count", kWatchedLines}}
              .dump());
      while (!stop) take(client.next_message());
    }
  } catch (const std::exception&) {
    // cut at the end of the scene
  }
  return tally;
}

GroupResult sum_group(const std::vector<ClientTally>& tallies, double elapsed) {
  GroupResult out;
  if (tallies.empty()) return out;
  std::size_t bytes = 0, messages = 0;
  for (const auto& tally : tallies) {
    bytes += tally.bytes;
    messages += tally.messages;
    out.latencies.insert(out.latencies.end(), tally.latencies.begin(), tally.latencies.end());
  }
  // 4 clients over 10 s make 40 client-seconds, so 2000 bytes give 50 per client-second.
  const double clients_seconds = static_cast<double>(tallies.size()) * elapsed;
  out.bytes_per_client_second = static_cast<double>(bytes) / clients_seconds;
  out.messages_per_client_second = static_cast<double>(messages) / clients_seconds;
  return out;
}

}  // namespace

// The single \n are real line breaks in the quoted script, \\n is left for Python to read, and \r
// presses Enter.
std::string flood_command() {
  return "python3 -c 'import sys,time\nw=sys.stdout.write\nwhile True: w(\"%d flood "
         "........................................\\n\" % (time.time_ns()//1000000))'\r";
}

SceneResult run_scene(std::uint16_t port, const std::function<double()>& cpu_seconds,
                      const std::vector<ClientGroup>& groups, Road road, int seconds) {
  std::atomic<bool> counting = false;
  std::atomic<bool> stop = false;
  std::mutex lock;
  std::vector<WsFramePoller*> clients;
  std::vector<std::vector<ClientTally>> tallies;
  // Sized in full before any thread starts, as the threads keep references to the elements.
  for (const ClientGroup& group : groups) tallies.emplace_back(static_cast<std::size_t>(group.clients));
  std::vector<std::thread> threads;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (auto& tally : tallies[g]) {
      threads.emplace_back([&, id = groups[g].session_id] {
        tally = run_client(port, id, road, counting, stop, lock, clients);
      });
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  counting = true;
  const auto start = Clock::now();
  const double cpu_before = cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  // Measured, since a sleep may overrun.
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  SceneResult result;
  result.cpu_per_second = (cpu_seconds() - cpu_before) / elapsed;
  counting = false;
  stop = true;
  {
    std::lock_guard guard(lock);
    for (auto* client : clients) client->cut();
  }
  for (auto& thread : threads) thread.join();
  for (const auto& group : tallies) result.groups.push_back(sum_group(group, elapsed));
  return result;
}

}  // namespace brovanthe::bench
