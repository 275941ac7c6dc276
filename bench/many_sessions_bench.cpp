// Many flooding sessions, today's build beside this one in the same run: each build's gateway
// server program (tests/gateway_test_server) runs in a child process in a session of its own, with
// 120 `sh` sessions printing stamped lines as fast as `python3` can write them, each watched by 4
// WebSocket clients (threads of the bench, reading every push), and one quiet session running
// `cat`, watched by one more. Keys are typed into the quiet session one at a time; each is timed
// from the `input` sent to the pushed view that shows it. Then the program gets SIGTERM: timed to
// its exit, and to the end of every program its sessions ran (each session's shell and what it
// started). Prints per build the echo's p50 and p95 and the two stop times.
// Usage: many_sessions_bench [keys typed (100)] [reference gateway_test_server
// (build/reference/tests/gateway_test_server)] [this build's (beside this bench's build folder)]

#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gateway_in_child.h"
#include "loopback_gateway.h"
#include "remote_gateway/ws_test_client.h"
#include "watch_clients.h"
#include "ws_frame_poller.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kFloodingSessions = 120;
constexpr int kWatchersEach = 4;
// Enter after this many keys keeps the typed line short of a wrap.
constexpr int kLineLength = 40;
constexpr auto kStopLimit = std::chrono::seconds(120);

struct Row {
  std::string build;
  std::vector<double> echoes;
  double exit_seconds = -1;
  double all_gone_seconds = -1;
  int programs = 0;
  int left_running = 0;
  // Why the run ended early; empty when it went through.
  std::string failure;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every process, as its parent's pid to its own.
std::multimap<pid_t, pid_t> process_tree() {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    children.emplace(parent, static_cast<pid_t>(std::stoi(name)));
  }
  return children;
}

std::set<pid_t> descendants_of(pid_t root) {
  const auto children = process_tree();
  std::set<pid_t> found;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
      if (found.insert(it->second).second) todo.push_back(it->second);
    }
  }
  return found;
}

// A zombie's program has ended; its parent has not reaped it yet.
bool running(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  return line.substr(line.rfind(')') + 2, 1) != "Z";
}

int count_running(const std::set<pid_t>& processes) {
  int count = 0;
  for (const pid_t process : processes) count += running(process) ? 1 : 0;
  return count;
}

// Clients that read every push of their session until the program ends.
class Watchers {
 public:
  Watchers(std::uint16_t port, const std::vector<std::string>& ids, int each) {
    for (const auto& id : ids) {
      for (int i = 0; i < each; ++i) threads_.emplace_back([this, port, id] { watch(port, id); });
    }
  }
  ~Watchers() {
    {
      std::lock_guard lock(lock_);
      stopping_ = true;
      for (auto* client : clients_) client->cut();
    }
    for (auto& thread : threads_) thread.join();
  }

 private:
  void watch(std::uint16_t port, const std::string& id) {
    try {
      bench::WsFramePoller client(port);
      {
        std::lock_guard lock(lock_);
        if (stopping_) return;
        clients_.push_back(&client);
      }
      client.send_text(json{{"type", "watch"},
                            {"session_id", id},
                            {"start_line", nullptr},
                            {"line_count", bench::kWatchedLines}}
                           .dump());
      try {
        while (true) client.next_message();
      } catch (const std::exception&) {
        std::lock_guard lock(lock_);
        std::erase(clients_, &client);
      }
    } catch (const std::exception&) {
      // the program ended
    }
  }

  std::mutex lock_;
  bool stopping_ = false;
  std::vector<bench::WsFramePoller*> clients_;
  std::vector<std::thread> threads_;
};

// The quiet session: a shell at its prompt, whose terminal echoes each key, watched as the page
// watches its active pane. Its keys go over a connection of its own, opened once its watcher is: a
// connection left unread through the set-up answers none of the gateway's pings, and the gateway
// drops it after its idle time (two minutes), which a loaded machine's set-up may outlast.
class QuietSession {
 public:
  QuietSession(std::uint16_t port, std::string id) : watcher_(port), typist_(port), id_(std::move(id)) {
    typist_.read_json();
    watcher_.read_json();
    // The first view may come before the reply: both are read by wait_for.
    watcher_.send_text(json{
        {"type", "watch"}, {"session_id", id_}, {"start_line", nullptr}, {"line_count", bench::kWatchedLines}}
                           .dump());
    // Typed at once: the terminal keeps it until the shell reads it.
    type("echo re''ady\r");
    wait_for("ready");
  }

  // Milliseconds from the key sent to the push that shows the line typed so far.
  double echo(char key) {
    line_ += key;
    const auto start = Clock::now();
    type(std::string(1, key));
    wait_for(line_);
    const double milliseconds = 1000 * seconds_since(start);
    if (line_.size() == kLineLength) {
      // The shell runs the line and finds no such command; the next line starts after that.
      type("\r");
      wait_for("not found");
      line_.clear();
    }
    return milliseconds;
  }

 private:
  void type(const std::string& data) {
    typist_.ask({{"type", "input"}, {"session_id", id_}, {"data", data}});
  }

  // A pushed view's plain_text holds the lines that changed: `shown` is looked for there.
  void wait_for(const std::string& shown) {
    while (true) {
      const json message = watcher_.read_json();
      if (!message.contains("view")) continue;
      const auto& text = message["view"]["plain_text"];
      if (text.is_string() && text.get<std::string>().find(shown) != std::string::npos) return;
    }
  }

  test_support::WsTestClient watcher_;
  test_support::WsTestClient typist_;
  std::string id_;
  std::string line_;
};

void run(Row& row, const std::string& program, int keys) {
  const std::string& build = row.build;
  bench::GatewayInChild gateway(program);
  if (gateway.port() == 0) throw std::runtime_error(program + " did not start");
  test_support::WsTestClient control(gateway.port());
  control.read_json();
  const auto create = [&] {
    return control.ask({{"type", "create_session"}, {"target", "shell"}})["workspace"]["active_session_id"]
        .get<std::string>();
  };
  std::vector<std::string> floods;
  for (int i = 0; i < kFloodingSessions; ++i) floods.push_back(create());
  const std::string quiet_id = create();
  for (const auto& id : floods)
    control.ask({{"type", "input"}, {"session_id", id}, {"data", bench::flood_command()}});
  std::optional<Watchers> watchers(std::in_place, gateway.port(), floods, kWatchersEach);
  QuietSession quiet(gateway.port(), quiet_id);
  fmt::print(stderr, "{}: sessions flooding, watched\n", build);
  // The floods and their watchers under way.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  for (int i = 0; i < keys; ++i) row.echoes.push_back(quiet.echo(static_cast<char>('a' + i % 26)));

  fmt::print(stderr, "{}: keys typed, stopping\n", build);
  const std::set<pid_t> programs = descendants_of(gateway.pid());
  row.programs = static_cast<int>(programs.size());
  const auto start = Clock::now();
  if (!gateway.end_with(SIGTERM, kStopLimit)) {
    fmt::print(stderr, "{}: no exit within {} s of SIGTERM\n", build, kStopLimit.count());
  } else {
    row.exit_seconds = seconds_since(start);
  }
  while (count_running(programs) > 0 && Clock::now() - start < kStopLimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  row.left_running = count_running(programs);
  if (row.left_running == 0) row.all_gone_seconds = seconds_since(start);
  watchers.reset();
}

// A run that fails (the gateway dropped a connection the run needs) is reported with its cause,
// and the next build is measured all the same.
Row measure(const std::string& build, const std::string& program, int keys) {
  Row row;
  row.build = build;
  try {
    run(row, program, keys);
  } catch (const std::exception& error) {
    row.failure = error.what();
    fmt::print(stderr, "{}: the run failed: {}\n", build, row.failure);
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = argc > 1 ? std::atoi(argv[1]) : 100;
  // This bench is build/<kind>/bench/many_sessions_bench.
  const std::filesystem::path build =
      std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
  const std::string reference =
      argc > 2 ? argv[2] : (build.parent_path() / "reference" / "tests" / "gateway_test_server").string();
  const std::string ours = argc > 3 ? argv[3] : (build / "tests" / "gateway_test_server").string();

  std::vector<Row> rows;
  rows.push_back(measure("this", ours, keys));
  if (std::filesystem::exists(reference)) {
    rows.push_back(measure("today", reference, keys));
  } else {
    fmt::print(stderr, "no reference server at {}: this build alone\n", reference);
  }

  fmt::print("{} flooding sessions, {} watchers each; {} keys typed into a quiet session\n",
             kFloodingSessions, kWatchersEach, keys);
  fmt::print("{:<6} {:>12} {:>12} {:>8} {:>11} {:>9} {:>5}\n", "build", "echo p50 ms", "echo p95 ms",
             "exit s", "all gone s", "programs", "left");
  for (const Row& row : rows) {
    if (!row.failure.empty()) {
      fmt::print("{:<6} failed: {}\n", row.build, row.failure);
      continue;
    }
    fmt::print("{:<6} {:>12.0f} {:>12.0f} {:>8.2f} {:>11.2f} {:>9} {:>5}\n", row.build,
               bench::percentile(row.echoes, 0.5), bench::percentile(row.echoes, 0.95), row.exit_seconds,
               row.all_gone_seconds, row.programs, row.left_running);
  }
  fmt::print("goal: every program gone within 5 s of SIGTERM; echo p95 <= 100 ms\n");
}
