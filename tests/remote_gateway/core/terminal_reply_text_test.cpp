#include "remote_gateway/core/terminal_reply_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote_gateway/peer_inflate.h"
#include "test_support/snapshot_cells.h"

namespace brovanthe {
namespace {

TerminalSnapshot snapshot_of(const std::vector<std::string>& rows) {
  TerminalSnapshot snapshot;
  snapshot.title = "replies";
  snapshot.columns = 80;
  snapshot.rows = rows.size();
  for (const std::string& row : rows) {
    std::vector<SnapshotCell> cells;
    for (const char letter : row) cells.push_back({std::string(1, letter), {200, 200, 200}, {0, 0, 0}});
    snapshot.lines.push_back(line_of_cells(cells));
    snapshot.plain_text += row + "\n";
  }
  return snapshot;
}

// One thread makes replies one after another, a long one before short ones:
// each compressed form reads back as its own text and nothing of another's.
TEST(TerminalReplyTextTest, EachCompressedReplyIsItsOwnText) {
  const std::vector<TerminalSnapshot> snapshots = {
      snapshot_of(std::vector<std::string>(40, std::string(80, 'x'))),
      snapshot_of({"short"}),
      snapshot_of({}),
      snapshot_of({"two", "lines"}),
  };
  for (const TerminalSnapshot& snapshot : snapshots) {
    const std::string text = terminal_message_text(snapshot);
    EXPECT_EQ(test_support::inflate_as_peer(deflated_terminal_message_text(snapshot)), text);
    EXPECT_TRUE(text.starts_with(R"({"type":"terminal","terminal":{)")) << text.substr(0, 40);
    EXPECT_EQ(snapshot_json_in(text).front(), '{');
    EXPECT_EQ(snapshot_json_in(text).back(), '}');
  }
}

}  // namespace
}  // namespace brovanthe
