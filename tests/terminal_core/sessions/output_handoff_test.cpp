/*
 * Output bytes pass from a reading thread, which calls put, to a feeding thread, which calls take.
 * A take replaces the batch with all that is pending, and returns false only once the end has been
 * announced and nothing is left. A put blocks while the limit is reached and returns false after
 * close, so each side can be released by the other.
 */
#include "terminal_core/sessions/output_handoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace brovanthe {
namespace {

using namespace std::chrono_literals;

TEST(OutputHandoffTest, BytesArriveWholeAndInOrderUntilTheEnd) {
  OutputHandoff handoff(1024);
  std::string batch = "stale";
  EXPECT_TRUE(handoff.take(batch, 0us)) << "nothing yet, more may come";
  EXPECT_EQ(batch, "");
  EXPECT_TRUE(handoff.take(batch, 1ms)) << "a wait that runs out";
  EXPECT_EQ(batch, "");

  ASSERT_TRUE(handoff.put("ab"));
  ASSERT_TRUE(handoff.put("cd"));
  EXPECT_TRUE(handoff.pending());
  EXPECT_TRUE(handoff.take(batch, std::nullopt));
  EXPECT_EQ(batch, "abcd");
  EXPECT_FALSE(handoff.pending());

  ASSERT_TRUE(handoff.put("ef"));
  handoff.end();
  EXPECT_TRUE(handoff.take(batch, std::nullopt)) << "the output ended, but its last bytes are still taken";
  EXPECT_EQ(batch, "ef");
  EXPECT_FALSE(handoff.take(batch, std::nullopt));
  EXPECT_EQ(batch, "");
}

TEST(OutputHandoffTest, AFullHandoffHoldsTheReaderBackWithoutLosingBytes) {
  constexpr std::size_t kLimit = 16;
  OutputHandoff handoff(kLimit);
  std::string sent;
  for (int i = 0; i < 2000; ++i) sent += std::to_string(i) + ',';
  std::thread reading([&] {
    for (std::size_t at = 0; at < sent.size(); at += 5) EXPECT_TRUE(handoff.put(sent.substr(at, 5)));
    handoff.end();
  });
  std::string received;
  std::string batch;
  while (handoff.take(batch, std::nullopt)) {
    // The limit is checked before a piece is added, not after: with 15 bytes pending a put of 5
    // still goes in and makes 20, the largest batch this bound allows.
    EXPECT_LT(batch.size(), kLimit + 5) << "a put waits while the limit is pending";
    received += batch;
  }
  reading.join();
  EXPECT_EQ(received, sent);
}

TEST(OutputHandoffTest, ClosingReleasesAWaitingReader) {
  OutputHandoff handoff(4);
  ASSERT_TRUE(handoff.put("full"));
  bool accepted = true;
  // Close may come before this put or while it waits; both orders must refuse the bytes.
  std::thread reading([&] { accepted = handoff.put("more"); });
  handoff.close();
  reading.join();
  EXPECT_FALSE(accepted);
  EXPECT_FALSE(handoff.put("after")) << "a closed handoff takes nothing";
}

TEST(OutputHandoffTest, TheEndWakesAWaitingFeeder) {
  OutputHandoff handoff(4);
  std::thread ending([&] { handoff.end(); });
  std::string batch;
  EXPECT_FALSE(handoff.take(batch, std::nullopt));
  ending.join();
}

}  // namespace
}  // namespace brovanthe
