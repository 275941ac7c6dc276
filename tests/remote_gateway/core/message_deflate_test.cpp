#include "remote_gateway/core/message_deflate.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "remote_gateway/peer_inflate.h"

namespace brovanthe {
namespace {

using test_support::inflate_as_peer;

// A snapshot's cells as the protocol writes them, in runs of one colour.
std::string cell_json(int lines) {
  std::mt19937 random(7);
  std::string text = R"({"type":"terminal","terminal":{"lines":[)";
  for (int line = 0; line < lines; ++line) {
    text += line == 0 ? R"({"cells":[)" : R"(,{"cells":[)";
    for (int cell = 0; cell < 80; ++cell) {
      const int shade = 40 + 20 * (cell / 10);
      text += (cell == 0 ? "" : ",") + std::string(R"({"text":")") + char('a' + random() % 26) +
              R"(","fg":{"r":)" + std::to_string(shade) + R"(,"g":229,"b":)" +
              std::to_string(shade * 3 % 256) +
              R"(},"bg":{"r":0,"g":0,"b":0},"bold":false,"italic":false,"underlined":false})";
    }
    text += "]}";
  }
  return text + "]}}";
}

std::string random_bytes(std::size_t size) {
  std::mt19937 random(11);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Text that repeats only from farther back than the window: a reference to
// it would be refused by the peer's inflater.
std::string repeats_beyond_window() {
  const std::string block = random_bytes(kMessageDeflateWindow + 1);
  return block + block + block;
}

TEST(MessageDeflateTest, PeersReadBackEveryMessage) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"one byte", "x"},
      {"shorter than a match", "abcab"},
      {"every byte value",
       [] {
         std::string all;
         for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
         return all + all;
       }()},
      {"one byte repeated past the longest match", std::string(100000, 'z')},
      {"a repeat exactly at the window's edge",
       [] {
         const std::string block = random_bytes(kMessageDeflateWindow);
         return block + block;
       }()},
      {"repeats only beyond the window", repeats_beyond_window()},
      {"random bytes", random_bytes(200000)},
      {"snapshot cells", cell_json(160)},
      {"text", std::string(3000, ' ') + "a line of text\nanother line of text\n" + std::string(9, '\t')},
  };
  for (const auto& c : cases) EXPECT_EQ(inflate_as_peer(deflate_message(c.text)), c.text) << c.name;
}

TEST(MessageDeflateTest, SnapshotCellsShrinkFarBelowTheirJson) {
  const std::string json = cell_json(160);
  // Fixed codes give up some of what zlib would reach; the cells' repeats still dominate.
  EXPECT_LT(deflate_message(json).size() * 12, json.size());
}

}  // namespace
}  // namespace brovanthe
