#include "base/unbounded_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brovanthe {
namespace {

TEST(UnboundedChannel, DeliversInOrderThenEndsWhenTheSenderIsReleased) {
  auto [sender, receiver] = make_unbounded_channel<std::string>();
  std::thread producer([sender = std::move(sender)]() mutable {
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(sender.send(std::to_string(i)));
  });
  std::vector<std::string> received;
  while (auto value = receiver.receive()) received.push_back(*value);
  producer.join();
  ASSERT_EQ(received.size(), 100u);
  EXPECT_EQ(received.front(), "0");
  EXPECT_EQ(received.back(), "99");
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

TEST(UnboundedChannel, TryReceiveNeverWaitsAndSendingToAReleasedReceiverFails) {
  auto [sender, receiver] = make_unbounded_channel<int>();
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
  EXPECT_TRUE(sender.send(1));
  EXPECT_EQ(receiver.try_receive(), 1);
  { auto released = std::move(receiver); }
  EXPECT_FALSE(sender.send(2));
}

}  // namespace
}  // namespace brovanthe
