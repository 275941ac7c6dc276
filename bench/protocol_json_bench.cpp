// Writes a 500-line x 120-column coloured terminal view in both JSON forms, its lines as runs (and in
// the compact one also as cells, as replies write them, and with its styles in runs, as terminals
// mostly show them) and reads a stream of
// client messages, each against nlohmann-json doing the same; prints MB/s and messages/s. Then
// reads single client messages that carry a large member nobody reads.
#include <fmt/format.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "json/compact_json_writer.h"
#include "json/document_json_writer.h"
#include "json/sorted_json_writer.h"
#include "protocol/session_id.h"
#include "protocol/terminal_views_json.h"
#include "protocol/ws_client_message.h"
#include "test_support/snapshot_cells.h"

namespace brovanthe {
namespace {

using Clock = std::chrono::steady_clock;

// Each cell's style differs from its neighbour's, or runs of `style_run` cells share one.
TerminalSnapshot make_snapshot(int style_run = 1) {
  TerminalSnapshot snapshot;
  snapshot.id = random_session_id();
  snapshot.title = "codex";
  snapshot.target = TerminalTarget::Codex;
  snapshot.cwd = "C:\\work\\project";
  snapshot.command = "cmd.exe /c codex";
  snapshot.columns = 120;
  snapshot.rows = 500;
  snapshot.total_lines = 500;
  for (int row = 0; row < 500; ++row) {
    std::vector<SnapshotCell> cells;
    for (int column = 0; column < 120; ++column) {
      // At the default of 1 every column is a run of its own; at 10, columns 0 to 9 are run 0, and
      // a line has 12 runs.
      const int run = column / style_run;
      // Neighbouring runs differ in shade, as a step of 13 never wraps to the same value: row 1
      // gives 7 + 26 = 33 for run 2 and 46 for run 3.
      const auto shade = static_cast<std::uint8_t>((row * 7 + run * 13) % 256);
      cells.push_back({column % 9 == 0 ? "中" : std::string(1, static_cast<char>('a' + column % 26)),
                       Rgb{225, shade, 240}, Rgb{12, 18, shade}, run % 5 == 0, false, run % 7 == 0});
    }
    snapshot.lines.push_back(line_of_cells(cells));
  }
  return snapshot;
}

// The fastest of `rounds` runs, in seconds: the machine may be busy with other work.
template <typename Work>
double seconds_for(int rounds, Work&& work) {
  double best = 0.0;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    work();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The first round must set `best`, as its starting 0.0 would beat every real time.
    if (i == 0 || seconds < best) best = seconds;
  }
  return best;
}

// `bytes` is the output of one round, as `seconds` is the time of one, and a MB is a million
// bytes: 3,000,000 bytes in 0.01 s print as 300.0 MB/s.
void report(const char* what, std::size_t bytes, double seconds) {
  fmt::print("{:<40} {:>9.1f} MB/s\n", what, static_cast<double>(bytes) / seconds / 1e6);
}

// The same snapshot goes through each writer, and what the last round leaves in the string gives
// the size to report. The order matters for `text`: the runs form must be the last written to it
// before it is parsed for the nlohmann dump.
void bench_writing() {
  const TerminalSnapshot snapshot = make_snapshot();
  constexpr int kRounds = 20;
  std::string text;
  const double compact_cells = seconds_for(kRounds, [&] {
    // Clearing the string usually keeps its memory, so later rounds time the writing and not the
    // growth.
    text.clear();
    CompactJsonWriter writer(text);
    write_json(writer, snapshot, LineForm::cells);
  });
  report("compact writer, lines as cells", text.size(), compact_cells);
  const double compact = seconds_for(kRounds, [&] {
    text.clear();
    CompactJsonWriter writer(text);
    write_json(writer, snapshot, LineForm::runs);
  });
  report("compact writer", text.size(), compact);

  std::string sorted;
  const double document = seconds_for(kRounds, [&] {
    DocumentJsonWriter writer;
    write_json(writer, snapshot, LineForm::runs);
    sorted = to_compact_text(writer.take_document());
  });
  report("document writer, then its text", sorted.size(), document);

  std::string straight;
  const double sorted_text = seconds_for(kRounds, [&] {
    straight.clear();
    SortedJsonWriter writer(straight);
    write_json(writer, snapshot, LineForm::runs);
  });
  // Both ways must agree byte for byte, or their speeds would not be for the same result; nothing
  // catches this exception, so it ends the benchmark.
  if (straight != sorted) throw std::runtime_error("the sorted writer and the document differ");
  report("sorted writer, straight to text", straight.size(), sorted_text);

  // Parsed outside the timed work, so that only the dump counts.
  const nlohmann::json value = nlohmann::json::parse(text);
  std::string dumped;
  const double dump = seconds_for(kRounds, [&] { dumped = value.dump(); });
  report("nlohmann dump of the same document", dumped.size(), dump);
  // Above 1 the compact writer is the faster: a 30 ms dump against 10 ms prints 3.00x.
  fmt::print("compact writer vs nlohmann dump: {:.2f}x\n", dump / compact);
  fmt::print("sorted writer vs nlohmann dump: {:.2f}x (the document writer: {:.2f}x)\n", dump / sorted_text,
             dump / document);

  const TerminalSnapshot runs = make_snapshot(10);
  const double compact_runs = seconds_for(kRounds, [&] {
    text.clear();
    CompactJsonWriter writer(text);
    write_json(writer, runs, LineForm::runs);
  });
  report("compact writer, styles in runs of 10", text.size(), compact_runs);
  const nlohmann::json runs_value = nlohmann::json::parse(text);
  const double dump_runs = seconds_for(kRounds, [&] { dumped = runs_value.dump(); });
  fmt::print("compact writer vs nlohmann dump, styles in runs: {:.2f}x\n", dump_runs / compact_runs);
}

void bench_reading() {
  std::vector<std::string> messages;
  std::size_t bytes = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::string id = random_session_id().to_string();
    // Doubled braces come out as one. In the raw string `\r` stays a backslash and an r, which
    // JSON reads as a carriage return.
    messages.push_back(
        i % 2 == 0 ? fmt::format(R"({{"type":"snapshot","session_id":"{}","line_count":{}}})", id, i)
                   : fmt::format(R"({{"type":"input","session_id":"{}","data":"echo {} \r"}})", id, i));
    bytes += messages.back().size();
  }
  constexpr int kRounds = 10;
  std::size_t read = 0;
  const double ours = seconds_for(kRounds, [&] {
    // The count adds up over the rounds: with every message accepted, 10 rounds of 10,000 print
    // 100000 read, and a lower figure means refusals.
    for (const std::string& message : messages) read += WsClientMessage::deserialize(message).ok() ? 1 : 0;
  });
  std::size_t parsed = 0;
  const double theirs = seconds_for(kRounds, [&] {
    // Both message shapes have three members, so this adds up to 300000.
    for (const std::string& message : messages) parsed += nlohmann::json::parse(message).size();
  });
  const auto count = static_cast<double>(messages.size());
  fmt::print("{:<40} {:>9.0f} messages/s {:>7.1f} MB/s ({} read)\n", "client message reader", count / ours,
             static_cast<double>(bytes) / ours / 1e6, read);
  fmt::print("{:<40} {:>9.0f} messages/s {:>7.1f} MB/s ({} members)\n", "nlohmann parse", count / theirs,
             static_cast<double>(bytes) / theirs / 1e6, parsed);
}

// A ping with a 10 MB member that the reader must check and drop: a long string, a wide array.
void bench_unread_members() {
  constexpr std::size_t kSize = 10'000'000;
  // The first zero has no comma, so each `,0` keeps the array valid: growing from 2 bytes by 2, it
  // reaches exactly 10,000,000 bytes, or 5,000,000 zeros, before the bracket closes it.
  std::string wide_array = "[0";
  while (wide_array.size() < kSize) wide_array += ",0";
  wide_array += ']';
  const std::pair<const char*, std::string> members[] = {
      {"10 MB unread string", '"' + std::string(kSize, 'x') + '"'},
      {"10 MB unread array", wide_array},
  };
  for (const auto& [what, member] : members) {
    const std::string message = R"({"type":"ping","junk":)" + member + "}";
    bool read = false;
    // `read` keeps the last round's answer, which tells whether the time is that of accepting the
    // message or of refusing it.
    const double seconds = seconds_for(5, [&] { read = WsClientMessage::deserialize(message).ok(); });
    fmt::print("{:<40} {:>9.1f} ms {:>7.1f} MB/s ({})\n", what, seconds * 1e3,
               static_cast<double>(message.size()) / seconds / 1e6, read ? "read" : "refused");
  }
}

}  // namespace
}  // namespace brovanthe

int main() {
  brovanthe::bench_writing();
  brovanthe::bench_reading();
  brovanthe::bench_unread_members();
}
