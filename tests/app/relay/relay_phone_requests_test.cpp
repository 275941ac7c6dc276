#include "app/relay/relay_phone_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brovanthe {
namespace {

// What the phone's requests become, taken one at a time as each is answered: a payload's number, or
// "refused".
std::vector<std::string> taken_in_turn(RelayPhoneRequests& requests, const std::string& phone) {
  std::vector<std::string> taken;
  while (auto request = requests.take(phone)) {
    taken.push_back(request->refused ? "refused" : request->payload.dump());
    requests.answered(phone, request->number);
  }
  return taken;
}

TEST(RelayPhoneRequestsTest, AFloodingPhoneIsRefusedInItsTurnAndOthersWaitAsBefore) {
  RelayPhoneRequests requests;
  // The first request awaits its reply (an input whose write stalls) while the phone floods.
  requests.add("flood", 0, 10);
  const auto first = requests.take("flood");
  ASSERT_TRUE(first);
  const std::size_t sent = RelayPhoneRequests::kMaxWaiting + 3;
  for (std::size_t n = 1; n <= sent; ++n) requests.add("flood", n, 10);
  requests.add("quiet", "q", 10);

  requests.answered("flood", first->number);
  const auto taken = taken_in_turn(requests, "flood");
  ASSERT_EQ(taken.size(), sent) << "one answer a request, in the order sent";
  EXPECT_EQ(taken[RelayPhoneRequests::kMaxWaiting - 1], std::to_string(RelayPhoneRequests::kMaxWaiting));
  for (std::size_t n = RelayPhoneRequests::kMaxWaiting; n < sent; ++n) EXPECT_EQ(taken[n], "refused") << n;
  EXPECT_EQ(taken_in_turn(requests, "quiet"), std::vector<std::string>{"\"q\""});

  // Drained, the phone is answered as before; a request larger than the bound is kept when it waits alone.
  requests.add("flood", "again", RelayPhoneRequests::kMaxWaitingBytes + 1);
  EXPECT_EQ(taken_in_turn(requests, "flood"), std::vector<std::string>{"\"again\""});
}

TEST(RelayPhoneRequestsTest, BytesBoundTheWaitAsWellAsCount) {
  RelayPhoneRequests requests;
  const auto awaiting = (requests.add("p", 0, 1), requests.take("p"));
  const std::size_t half = RelayPhoneRequests::kMaxWaitingBytes / 2;
  for (int n = 1; n <= 4; ++n) requests.add("p", n, half);
  requests.answered("p", awaiting->number);
  EXPECT_EQ(taken_in_turn(requests, "p"), (std::vector<std::string>{"1", "2", "refused", "refused"}));
}

}  // namespace
}  // namespace brovanthe
