// What a kept view costs: a 4000-line window of a 120-column session, rendered
// as a watch's base of changes, a cached reply or a queued render hold it,
// beside the same lines in the form views were kept in before, a cell object
// with its own string a cell (built from the same screen in the same run).
// Measured as the heap the view takes, for ordinary coloured output (`ls -lR`)
// and for lines full to the last column in changing colours.
// Usage: kept_view_memory_bench

#include <fmt/format.h>
#include <malloc.h>

#include <optional>
#include <string>
#include <vector>

#include "terminal_core/emulator_model/terminal_emulator.h"
#include "terminal_core/emulator_render/terminal_render.h"
#include "terminal_output_samples.h"
#include "test_support/snapshot_cells.h"

namespace {

using namespace brovanthe;

constexpr std::size_t kColumns = 120;
constexpr std::size_t kWindowLines = 4000;
constexpr double kMiB = 1 << 20;

// A line as views were kept before: an object a cell.
struct CellLine {
  std::vector<SnapshotCell> cells;
  bool continues_above = false;
  bool wraps_early = false;
};

struct CellView {
  std::vector<CellLine> lines;
  std::string plain_text;
};

std::size_t heap_in_use() { return mallinfo2().uordblks; }

// The heap that `make` leaves held by what it returns.
template <typename Make>
std::size_t held_by(Make&& make) {
  const std::size_t before = heap_in_use();
  auto kept = make();
  const std::size_t held = heap_in_use() - before;
  static_cast<void>(kept);
  return held;
}

void measure(const char* what, const std::string& output) {
  TerminalEmulator emulator(kColumns, 40, 100'000);
  emulator.feed(bench::as_pty_delivers(output));
  const RenderedTerminal rendered = render_terminal(emulator, std::nullopt, kWindowLines);
  std::size_t text_bytes = 0;
  for (const SnapshotLine& line : rendered.lines) text_bytes += line.text().size();

  // A render leaves the text joined nowhere: its lines hold it.
  const std::size_t runs = held_by([&] {
    TerminalSnapshot kept;
    kept.lines = rendered.lines;
    return kept;
  });
  // The form before kept the text joined beside the cells.
  const std::string text = joined_plain_text(rendered.lines);
  const std::size_t cells = held_by([&] {
    CellView kept;
    kept.lines.reserve(rendered.lines.size());
    for (const SnapshotLine& line : rendered.lines) {
      kept.lines.push_back(CellLine{line_cells(line), line.continues_above, line.wraps_early});
      kept.lines.back().cells.shrink_to_fit();
    }
    kept.plain_text = text;
    return kept;
  });
  TerminalSnapshot counted;
  counted.lines = rendered.lines;
  fmt::print("{}: {} lines, {:.0f} characters a line\n", what, rendered.lines.size(),
             static_cast<double>(text_bytes) / static_cast<double>(rendered.lines.size()));
  fmt::print("  kept as runs   {:>7.2f} MiB (snapshot_bytes says {:.2f} MiB; goal under 1 MB)\n", runs / kMiB,
             snapshot_bytes(counted) / kMiB);
  fmt::print("  kept as cells  {:>7.2f} MiB (the form before)\n", cells / kMiB);
  fmt::print("  cells / runs   {:>7.1f}x\n", static_cast<double>(cells) / static_cast<double>(runs));
}

}  // namespace

int main() {
  measure("ordinary output (coloured ls -lR)", bench::ls_listing_output(2'000'000));
  measure("full lines in changing colours", bench::coloured_text_lines(kWindowLines + 100, kColumns));
}
