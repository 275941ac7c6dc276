/*
 * Checks two stages that sit in a terminal's byte stream and must cope with reads that break at
 * arbitrary points. One holds back the body of a synchronized update until its end sequence
 * arrives; the other hands an OSC command on in one piece. Both take bytes through feed and pass
 * them to a sink, so one helper can cut a stream in two for either stage. Neither may lose or
 * reorder bytes, and past its size limit each gives up holding and passes on what it has.
 */
#include "terminal_core/emulator/synchronized_update_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal_core/emulator/osc_split_joiner.h"

namespace brovanthe {
namespace {

// Feeds `stream` in two reads split at `split` and records what comes out and
// how much had come out when each read returned.
struct Delivery {
  std::string output;
  std::size_t after_first_read = 0;
};

// Works for either stage, as both offer the same feed. With pieces_seen set, each sink call ends
// in "|", so a command split over two calls can no longer be found whole.
template <typename Stage>
Delivery feed_split(Stage& stage, const std::string& stream, std::size_t split,
                    std::string* pieces_seen = nullptr) {
  Delivery delivery;
  const ByteSink sink = [&](std::string_view bytes) {
    delivery.output += bytes;
    if (pieces_seen) *pieces_seen += std::string(bytes) + "|";
  };
  stage.feed(std::string_view(stream).substr(0, split), sink);
  // Must be taken between the two feeds, as it shows what the stage let through before the rest
  // arrived.
  delivery.after_first_read = delivery.output.size();
  stage.feed(std::string_view(stream).substr(split), sink);
  return delivery;
}

TEST(SynchronizedUpdateFilterTest, HoldsTheUpdateWhereverTheReadsSplit) {
  const std::string before = "ab\x1b[31m";
  const std::string update = "\x1b[?2026hframe\x1b[?2026l";
  const std::string stream = before + update + "tail";
  const std::size_t update_body = before.size() + 8;  // just after the begin sequence
  const std::size_t update_end = before.size() + update.size();
  // Both ends are included, so one of the two reads is empty at the first and last split.
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    SynchronizedUpdateFilter filter(1024);
    const Delivery delivery = feed_split(filter, stream, split);
    EXPECT_EQ(delivery.output, stream) << "split at " << split;
    // The lengths are 7 bytes before the update, 21 in it and 4 after. A split at 10, inside the
    // begin sequence, lets all 10 bytes out; at 20 just the first 15 are out, up to the end of the
    // begin sequence; at 28 the update is complete and all 28 are out.
    EXPECT_FALSE(filter.holding()) << "split at " << split;
    // Nothing of the frame shows before its end sequence has arrived.
    const std::size_t expected = split < update_body ? split : split < update_end ? update_body : split;
    EXPECT_EQ(delivery.after_first_read, expected) << "split at " << split;
  }
}

TEST(SynchronizedUpdateFilterTest, ReleasesTheHeldBytesPastItsLimit) {
  // The begin sequence passes at once and does not count towards the 8 bytes. "0123" is held, and
  // the next six digits make ten, which releases them all.
  SynchronizedUpdateFilter filter(8);
  std::string output;
  const ByteSink sink = [&](std::string_view bytes) { output += bytes; };
  filter.feed("\x1b[?2026h0123", sink);
  EXPECT_TRUE(filter.holding());
  filter.feed("456789", sink);
  EXPECT_FALSE(filter.holding());
  EXPECT_EQ(output, "\x1b[?2026h0123456789");
  // The late end sequence is passed on like other bytes, although nothing is held any more.
  filter.feed("x\x1b[?2026l", sink);
  EXPECT_EQ(output, "\x1b[?2026h0123456789x\x1b[?2026l");
}

TEST(OscSplitJoinerTest, HandsEveryCommandOnWhole) {
  // The two commands cover both endings of an OSC command: BEL, and ESC with a backslash.
  const std::string commands[] = {"\x1b]4;1;rgb:ff/00/00\x07", "\x1b]10;#123\x1b\\"};
  const std::string stream = "a" + commands[0] + "b\x1b[1m" + commands[1] + "c";
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    OscSplitJoiner joiner(1024);
    std::string pieces;
    const Delivery delivery = feed_split(joiner, stream, split, &pieces);
    EXPECT_EQ(delivery.output, stream) << "split at " << split;
    for (const std::string& command : commands) {
      EXPECT_NE(pieces.find(command), std::string::npos) << "split at " << split << ": " << pieces;
    }
  }
}

TEST(OscSplitJoinerTest, PassesAnOverlongCommandOn) {
  OscSplitJoiner joiner(8);
  std::string output;
  const ByteSink sink = [&](std::string_view bytes) { output += bytes; };
  joiner.feed("x\x1b]4;1;", sink);
  // The open command had 6 bytes, within the limit of 8; these 12 make 18, so it goes out without
  // waiting for an ending.
  joiner.feed("rgb:ff/00/00", sink);
  EXPECT_EQ(output, "x\x1b]4;1;rgb:ff/00/00");
}

}  // namespace
}  // namespace brovanthe
