// Bytes on the wire for the control page's poll: a `sh` session prints 400
// lines of build-log-like output in eight colour runs a line (the control page
// bench's lines), then one client that offers permessage-deflate and one that
// does not each ask for the last 160 lines, as the page's poll does. Prints the
// snapshot's plain text, the JSON reply, and the reply as the gateway sends it
// compressed (deflate_message), then as each setting of zlib's deflate (Beast's
// port) would send it, for reference; each as a multiple of the plain text,
// with the time one compression takes and the deflate state it keeps.
// Usage: ws_compression_bench [repetitions (20)]

#include <fmt/format.h>

#include <algorithm>
#include <boost/beast/zlib/deflate_stream.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "loopback_gateway.h"
#include "remote_gateway/core/message_deflate.h"
#include "remote_gateway/ws_test_client.h"
#include "test_support/eventually.h"

namespace {

using namespace brovanthe;
namespace zlib = boost::beast::zlib;
using Clock = std::chrono::steady_clock;

constexpr int kPrintedLines = 400;
constexpr int kPolledLines = 160;

const std::string kPrintCommand =
    "i=0; while [ $i -lt " + std::to_string(kPrintedLines) +
    " ]; do printf '\\033[2m%05d\\033[0m \\033[1;32muser@host\\033[0m:\\033[34m~/src/module_%d\\033[0m$ "
    "\\033[3%dmmake target_%d\\033[0m \\033[4%d;30m warn \\033[0m \\033[4mnote\\033[0m compiled without "
    "errors\\n' $i $((i % 7)) $((i % 6 + 1)) $i $((i % 6 + 1)); i=$((i + 1)); done; echo DO''NE\r";

struct Setting {
  int level;
  int window_bits;
  int memory_level;
};

// As Beast sends a message: one deflate with a sync flush, the final empty
// block's four bytes dropped. `stream` keeps its context between calls.
std::size_t deflated_size(zlib::deflate_stream& stream, const std::string& text) {
  std::string out(text.size() + 1024, '\0');
  zlib::z_params params;
  params.next_in = text.data();
  params.avail_in = text.size();
  params.next_out = out.data();
  params.avail_out = out.size();
  boost::system::error_code error;
  stream.write(params, zlib::Flush::sync, error);
  if (error || params.avail_in != 0) throw std::runtime_error("deflate failed");
  return params.total_out - 4;
}

// zlib's own figure for a deflate stream's memory.
std::size_t deflate_state_bytes(const Setting& setting) {
  return (std::size_t{1} << (setting.window_bits + 2)) + (std::size_t{1} << (setting.memory_level + 9));
}

std::string poll_reply(test_support::WsTestClient& client, const std::string& id, std::uint64_t total) {
  const nlohmann::json ask = {{"type", "snapshot"},
                              {"session_id", id},
                              {"start_line", total - kPolledLines},
                              {"line_count", kPolledLines}};
  client.send_text(ask.dump());
  return client.read_text();
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 20;
  bench::LoopbackGateway gateway;
  test_support::WsTestClient compressed(gateway.port(), {}, test_support::WsCompression::offered);
  test_support::WsTestClient plain(gateway.port(), {}, test_support::WsCompression::not_offered);
  compressed.read_text();
  plain.read_text();
  const auto created = plain.ask({{"type", "create_session"},
                                  {"target", "shell"},
                                  {"cwd", std::filesystem::temp_directory_path().string()}});
  const std::string id = created["workspace"]["active_session_id"];
  plain.ask({{"type", "input"}, {"session_id", id}, {"data", kPrintCommand}});
  std::uint64_t total = 0;
  const bool printed = test_support::eventually(
      [&] {
        const auto tail = plain.ask({{"type", "snapshot"}, {"session_id", id}, {"line_count", 4}});
        total = tail["terminal"]["total_lines"];
        return tail["terminal"]["plain_text"].get<std::string>().find("\nDONE") != std::string::npos;
      },
      std::chrono::seconds(60));
  if (!printed) throw std::runtime_error("the session did not print its lines");

  const std::string reply = poll_reply(plain, id, total);
  if (poll_reply(compressed, id, total) != reply)
    throw std::runtime_error("the two clients got different replies");
  const std::size_t plain_text =
      nlohmann::json::parse(reply)["terminal"]["plain_text"].get<std::string>().size();
  fmt::print("gateway compression agreed: {}\n", compressed.extensions());
  fmt::print("{}-line poll: plain text {} B, JSON reply {} B ({:.0f}x)\n", kPolledLines, plain_text,
             reply.size(), double(reply.size()) / plain_text);
  fmt::print("{:>5} {:>6} {:>6} | {:>9} {:>6} {:>9} | {:>9} {:>6} | {:>10}\n", "level", "window", "memory",
             "bytes", "x text", "us/reply", "next", "x text", "state KiB");
  std::vector<double> own_times;
  std::size_t own_bytes = 0;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = Clock::now();
    own_bytes = deflate_message(reply).size();
    own_times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(own_times.begin(), own_times.end());
  fmt::print("{:>20} | {:>9} {:>6.1f} {:>9.0f} | {:>9} {:>6} | {:>10}\n", "gateway", own_bytes,
             double(own_bytes) / plain_text, own_times[own_times.size() / 2], "-", "-", 0);
  const std::vector<int> levels = {1, 2, 4, 6, 9};
  const std::vector<int> windows = {9, 10, 12, 15};
  const std::vector<int> memory_levels = {1, 4, 8};
  for (const int level : levels) {
    for (const int window_bits : windows) {
      for (const int memory_level : memory_levels) {
        const Setting setting{level, window_bits, memory_level};
        zlib::deflate_stream stream;
        stream.reset(level, window_bits, memory_level, zlib::Strategy::normal);
        std::vector<double> times;
        std::size_t bytes = 0;
        for (int i = 0; i < repetitions; ++i) {
          stream.reset();  // no context takeover: each reply alone
          const auto start = Clock::now();
          bytes = deflated_size(stream, reply);
          times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        // With context takeover: the same reply again after the first.
        stream.reset();
        deflated_size(stream, reply);
        const std::size_t next = deflated_size(stream, reply);
        std::sort(times.begin(), times.end());
        fmt::print("{:>5} {:>6} {:>6} | {:>9} {:>6.1f} {:>9.0f} | {:>9} {:>6.2f} | {:>10.0f}\n", level,
                   window_bits, memory_level, bytes, double(bytes) / plain_text, times[times.size() / 2],
                   next, double(next) / plain_text, deflate_state_bytes(setting) / 1024.0);
      }
    }
  }
  return 0;
}
