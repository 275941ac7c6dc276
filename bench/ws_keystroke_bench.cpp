// Keystroke to screen over /ws: one character typed into a session running
// `cat`, then `snapshot` (tail 32) asked back to back until the character
// shows. Beside it, in the same run, the same character written to a raw pty
// running `cat` and read back: the physical floor. Prints p50 and p99 of both
// and the bench client's polling period: the mean round trip of a snapshot ask
// answered from the reply cache, timed once after each keystroke showed, so
// that it is measured on the screen the keystrokes see.
// Then a traced pass splits a keystroke into its stages: the `input` answered
// (the gateway has written it to the pty), the echo in the session's emulator
// (seen from inside the gateway's process: the program's echo and the reader
// thread), and one snapshot that shows it (render, reply, the client's parse).
// Usage: ws_keystroke_bench [keystrokes (500)]

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "loopback_gateway.h"
#include "platform/child_process.h"
#include "platform/pty.h"
#include "remote_gateway/ws_test_client.h"
#include "terminal_core/views/session_views.h"

namespace {

using namespace brovanthe;
using Clock = std::chrono::steady_clock;

// Enter after this many characters keeps the typed line short of a wrap.
constexpr int kLineLength = 40;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

char keystroke(int index) { return static_cast<char>('a' + index % 26); }

template <typename T>
T checked(Result<T> result) {
  if (!result) throw std::runtime_error(result.error().chain());
  return std::move(result).value();
}

// `cat` on a pty of its own, driven directly: write, then read until it shows.
class RawPtyCat {
 public:
  RawPtyCat()
      : pty_(checked(platform::Pty::open({120, 32}))),
        reader_(checked(pty_.clone_reader())),
        writer_(checked(pty_.take_writer())),
        child_(checked(platform::ChildProcess::spawn({"cat", {}, {}}, std::filesystem::current_path(),
                                                     pty_.take_slave()))) {}

  // Writes `bytes` and reads until `expected` has come back whole.
  void round_trip(std::string_view bytes, std::string_view expected) {
    if (auto written = writer_.write_all(bytes); !written) throw std::runtime_error(written.error().chain());
    std::string seen;
    std::array<char, 4096> buffer;
    while (seen.find(expected) == std::string::npos) {
      const auto got = checked(reader_.read(buffer));
      if (got == 0) throw std::runtime_error("cat ended");
      seen.append(buffer.data(), got);
    }
  }

 private:
  platform::Pty pty_;
  platform::PtyReader reader_;
  platform::PtyWriter writer_;
  platform::ChildProcess child_;
};

// The last two written lines of the screen.
std::pair<std::string, std::string> last_two_lines(const std::string& plain_text) {
  const auto last = bench::last_written_line(plain_text);
  const auto end = plain_text.find_last_not_of(" \n");
  const auto before = plain_text.rfind('\n', end);
  if (before == std::string::npos) return {"", last};
  return {bench::last_written_line(plain_text.substr(0, before)), last};
}

const std::string kReady = "ready";

class WsCat {
 public:
  explicit WsCat(std::uint16_t port) : client_(port) {
    client_.read_json();
    const auto created = client_.ask({{"type", "create_session"}, {"target", "shell"}});
    id_ = created["workspace"]["active_session_id"];
    type("exec cat\r");
    // Only cat answers a line with the same line; until it runs, the shell
    // would take the typed line as a command.
    while (!poll_until(
        [](const std::string& text) {
          return last_two_lines(text) == std::pair{kReady, kReady};
        },
        std::chrono::seconds(2))) {
      type(kReady + "\r");
    }
  }

  void type(const std::string& data) {
    client_.ask({{"type", "input"}, {"session_id", id_}, {"data", data}});
  }

  // Asks for the tail until `done` holds for its text or `limit` passes; times the asks.
  template <typename Done>
  bool poll_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      const auto start = Clock::now();
      const auto reply = client_.ask({{"type", "snapshot"}, {"session_id", id_}, {"line_count", 32}});
      poll_milliseconds_ += milliseconds_since(start);
      ++polls_;
      if (done(reply["terminal"]["plain_text"].get<std::string>())) return true;
    }
    return false;
  }

  // Untimed: cat echoes the line; waits for both copies, so that no keystroke
  // of the next line lands inside cat's copy.
  void end_line(const std::string& typed) {
    type("\r");
    if (!poll_until([&](const std::string& text) {
          return last_two_lines(text) == std::pair{typed, typed};
        })) {
      throw std::runtime_error("line never echoed: " + typed);
    }
  }

  // One more ask of an unchanged screen, whose reply is made already: the
  // client's polling period at the screen's size now. Timed apart from the polls.
  void time_cached_poll() {
    const auto start = Clock::now();
    client_.ask({{"type", "snapshot"}, {"session_id", id_}, {"line_count", 32}});
    cached_milliseconds_ += milliseconds_since(start);
    ++cached_polls_;
  }

  // The mean round trip of one snapshot ask, reply parsing included.
  double mean_poll() const { return poll_milliseconds_ / static_cast<double>(polls_); }
  // The same over the cached asks of time_cached_poll.
  double polling_period() const { return cached_milliseconds_ / static_cast<double>(cached_polls_); }

  const std::string& id() const { return id_; }

 private:
  test_support::WsTestClient client_;
  std::string id_;
  long polls_ = 0;
  double poll_milliseconds_ = 0;
  long cached_polls_ = 0;
  double cached_milliseconds_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int keystrokes = argc > 1 ? std::atoi(argv[1]) : 500;
  bench::LoopbackGateway gateway;
  WsCat ws(gateway.port());
  RawPtyCat raw;

  std::vector<double> ws_latency;
  std::vector<double> raw_latency;
  std::string typed;
  for (int i = 0; i < keystrokes; ++i) {
    const std::string key(1, keystroke(i));
    typed += key;
    const auto start = Clock::now();
    ws.type(key);
    if (!ws.poll_until([&](const std::string& text) { return bench::last_written_line(text) == typed; })) {
      throw std::runtime_error("keystroke never showed: " + typed);
    }
    ws_latency.push_back(milliseconds_since(start));
    ws.time_cached_poll();

    const auto raw_start = Clock::now();
    raw.round_trip(key, key);
    raw_latency.push_back(milliseconds_since(raw_start));

    if (typed.size() == kLineLength) {
      ws.end_line(typed);
      raw.round_trip("\r", typed + "\r\n");
      typed.clear();
    }
  }

  const double poll_period = ws.polling_period();
  const double mean_poll = ws.mean_poll();
  // The traced pass, on a line of its own.
  if (!typed.empty()) ws.end_line(typed);
  typed.clear();
  std::vector<double> acked;
  std::vector<double> echoed;
  std::vector<double> refreshed;
  std::vector<double> shown;
  const auto session_id = *SessionId::parse(ws.id());
  const auto emulator_shows = [&] {
    // Longer than the cached render holds, so drawn from the emulator now.
    const auto tail = gateway.registry().shared_snapshot(
        session_id, ReplyWindow{std::nullopt, SessionViews::kCachedLines + 1});
    return tail && bench::last_written_line(plain_text_of(*tail)) == typed;
  };
  for (int i = 0; i < std::min(keystrokes, kLineLength - 1); ++i) {
    typed += keystroke(i);
    const auto start = Clock::now();
    ws.type(typed.substr(typed.size() - 1));
    acked.push_back(milliseconds_since(start));
    const auto ack = Clock::now();
    while (!emulator_shows()) {
    }
    echoed.push_back(milliseconds_since(ack));
    const auto echo = Clock::now();
    while (bench::last_written_line(
               plain_text_of(*gateway.registry().shared_snapshot(session_id, ReplyWindow{}))) != typed) {
    }
    refreshed.push_back(milliseconds_since(echo));
    const auto refresh = Clock::now();
    if (!ws.poll_until([&](const std::string& text) { return bench::last_written_line(text) == typed; })) {
      throw std::runtime_error("keystroke never showed: " + typed);
    }
    shown.push_back(milliseconds_since(refresh));
  }
  fmt::print("traced stages, p50 / p99 over {} keystrokes:\n", acked.size());
  fmt::print("  input answered (written to the pty): {:.3f} / {:.3f} ms\n", bench::percentile(acked, 0.5),
             bench::percentile(acked, 0.99));
  fmt::print("  echo in the emulator after that:     {:.3f} / {:.3f} ms\n", bench::percentile(echoed, 0.5),
             bench::percentile(echoed, 0.99));
  fmt::print("  in the refreshed view after that:    {:.3f} / {:.3f} ms\n", bench::percentile(refreshed, 0.5),
             bench::percentile(refreshed, 0.99));
  fmt::print("  a snapshot showing it after that:    {:.3f} / {:.3f} ms\n", bench::percentile(shown, 0.5),
             bench::percentile(shown, 0.99));
  const double ws_p50 = bench::percentile(ws_latency, 0.5);
  const double ws_p99 = bench::percentile(ws_latency, 0.99);
  const double raw_p50 = bench::percentile(raw_latency, 0.5);
  const double raw_p99 = bench::percentile(raw_latency, 0.99);
  fmt::print("keystrokes: {}\n", keystrokes);
  fmt::print("over /ws (input + snapshot polls): p50 {:.3f} ms  p99 {:.3f} ms\n", ws_p50, ws_p99);
  fmt::print("raw pty round trip:                p50 {:.3f} ms  p99 {:.3f} ms\n", raw_p50, raw_p99);
  fmt::print("bench client polling period (mean cached snapshot round trip): {:.3f} ms\n", poll_period);
  fmt::print("mean round trip of every snapshot ask (setup included): {:.3f} ms\n", mean_poll);
  fmt::print("goal p50 <= 5 x raw p50 + one polling period ({:.3f} ms): {}\n", 5 * raw_p50 + poll_period,
             ws_p50 <= 5 * raw_p50 + poll_period ? "met" : "NOT met");
  fmt::print("goal p99 <= 10 x raw p99 + one polling period ({:.3f} ms): {}\n", 10 * raw_p99 + poll_period,
             ws_p99 <= 10 * raw_p99 + poll_period ? "met" : "NOT met");
}
