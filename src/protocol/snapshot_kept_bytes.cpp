#include "protocol/snapshot_kept_bytes.h"

#include <string>

namespace brovanthe {
namespace {

const std::size_t kInPlace = std::string().capacity();

}  // namespace

std::size_t kept_bytes(const TerminalSnapshot& snapshot) {
  std::size_t bytes = sizeof(snapshot) + snapshot.plain_text.capacity() + snapshot.title.capacity() +
                      snapshot.cwd.capacity() + snapshot.command.capacity() +
                      snapshot.lines.capacity() * sizeof(SnapshotLine);
  for (const SnapshotLine& line : snapshot.lines) {
    bytes += line.cells.capacity() * sizeof(SnapshotCell);
    // A cell's text beyond the string's own room (a cluster of many code points).
    for (const SnapshotCell& cell : line.cells) {
      if (cell.text.capacity() > kInPlace) bytes += cell.text.capacity();
    }
  }
  return bytes;
}

}  // namespace brovanthe
