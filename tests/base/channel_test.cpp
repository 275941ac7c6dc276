/*
 * Exercises both kinds of channel through their sender and receiver halves. The unbounded tests
 * cover order across threads and what one half sees once the other is gone; the bounded test
 * covers which queued values give way. Releasing a half is a matter of ownership: it is moved into
 * a scope or thread whose end destroys it.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brovanthe {
namespace {

TEST(Channel, DeliversInOrderThenEndsWhenTheSenderIsReleased) {
  auto [sender, receiver] = make_unbounded_channel<std::string>();
  // The thread owns the sender, which is destroyed with the closure when the thread ends. That
  // release is what lets the receive loop below finish.
  std::thread producer([sender = std::move(sender)]() mutable {
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(sender.send(std::to_string(i)));
  });
  std::vector<std::string> received;
  while (auto value = receiver.receive()) received.push_back(*value);
  producer.join();
  // Asserted, because front and back on an empty vector are undefined.
  ASSERT_EQ(received.size(), 100u);
  EXPECT_EQ(received.front(), "0");
  EXPECT_EQ(received.back(), "99");
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

TEST(Channel, TryReceiveNeverWaitsAndSendingToAReleasedReceiverFails) {
  auto [sender, receiver] = make_unbounded_channel<int>();
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
  EXPECT_TRUE(sender.send(1));
  EXPECT_EQ(receiver.try_receive(), 1);
  { auto released = std::move(receiver); }
  // The receiver was moved into a block that has ended, so nothing can take the value and send
  // reports false.
  EXPECT_FALSE(sender.send(2));
}

// Values are "kind:n": kind "s" supersedes an earlier "s", kinds "s" and "e" are expendable.
TEST(BoundedChannel, SupersededValuesGoAndTheOldestExpendableOneMakesRoom) {
  const auto kind = [](const std::string& value) { return value.substr(0, value.find(':')); };
  // The sender is still alive while this drains, so it uses try_receive, which returns nothing on
  // an empty queue instead of waiting.
  const auto drain = [](ChannelReceiver<std::string>& receiver) {
    std::string all;
    while (auto value = receiver.try_receive()) all += *value + " ";
    return all;
  };
  struct Case {
    const char* name;
    std::vector<std::string> sent;
    std::string received;
  };
  // With capacity 3, k:1 e:1 e:2 is full; e:3 pushes out e:1, the oldest expendable value, and k:1
  // stays. A superseded value gives up its place: s:2 removes s:1 and queues behind k:1.
  const Case cases[] = {
      {"one s is kept, the last, at its place", {"s:1", "k:1", "s:2", "e:1"}, "k:1 s:2 e:1 "},
      {"a full queue drops its oldest expendable value", {"k:1", "e:1", "e:2", "e:3"}, "k:1 e:2 e:3 "},
      {"only kept values: they go past the capacity", {"k:1", "k:2", "k:3", "k:4"}, "k:1 k:2 k:3 k:4 "},
      {"only kept values: an expendable one is dropped", {"k:1", "k:2", "k:3", "e:1"}, "k:1 k:2 k:3 "},
      {"ten thousand expendable values", std::vector<std::string>(10000, "e:x"), "e:x e:x e:x "},
  };
  for (const auto& c : cases) {
    auto [sender, receiver] =
        make_bounded_channel<std::string>({3,
                                           [&](const std::string& queued, const std::string& sent) {
                                             return kind(queued) == "s" && kind(sent) == "s";
                                           },
                                           [&](const std::string& value) { return kind(value) != "k"; }});
    // send returns true even when the value itself is dropped, as e:1 is behind three kept values.
    for (const auto& value : c.sent) EXPECT_TRUE(sender.send(value));
    EXPECT_EQ(drain(receiver), c.received) << c.name;
  }
}

}  // namespace
}  // namespace brovanthe
