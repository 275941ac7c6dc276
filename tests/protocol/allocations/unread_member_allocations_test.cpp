// Reading a message must not cost memory in proportion to the members it does not read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "allocation_counter.h"
#include "protocol/desktop_requests.h"
#include "protocol/large_members.h"
#include "protocol/relay_envelope.h"
#include "protocol/ws_client_message.h"

namespace brovanthe {
namespace {

#define ID "67e55044-10b1-426f-9247-bb680e5fe0c8"

// Whatever the text, reading takes a few small blocks: keys, the fields read, an error's text.
constexpr std::size_t kFewAllocations = 64;
constexpr std::size_t kFewBytes = 64 * 1024;

using Reader = std::function<bool(const std::string&)>;

bool read_client_message(const std::string& text) { return WsClientMessage::deserialize(text).ok(); }
bool read_relay_envelope(const std::string& text) { return RelayEnvelope::deserialize(text).ok(); }
bool read_open_history(const std::string& text) { return DesktopOpenHistoryRequest::deserialize(text).ok(); }

TEST(UnreadMemberAllocationsTest, UnreadMembersCostNoMemoryOfTheirSize) {
  const std::string huge = long_string(10'000'000);
  const std::string wide = wide_array(1'000'000);
  struct Case {
    std::string text;
    Reader read;
    bool accepted;
  };
  const Case cases[] = {
      {R"({"type":"ping","junk":)" + huge + "}", read_client_message, true},
      {R"({"data":)" + huge + R"(,"type":"ping"})", read_client_message, true},
      {R"({"type":"input","session_id":")" ID R"(","data":"x","junk":)" + wide + "}", read_client_message,
       true},
      {R"({"session_id":)" + wide + R"(,"type":"ping","title":)" + huge + "}", read_client_message, true},
      {R"(["focus",")" ID R"(",)" + huge + "," + wide + "]", read_client_message, false},
      {R"({"type":"ping","junk":)" + huge.substr(0, huge.size() - 1) + "\\q\"}", read_client_message, false},
      {R"({"type":"relay","junk":)" + huge + "}", read_relay_envelope, true},
      {R"({"junk":)" + wide + R"(,"type":"relay","payload":{"type":"ping"}})", read_relay_envelope, true},
      {R"({"junk":)" + wide + R"(,"entry_id":"e"})", read_open_history, true},
  };
  for (const Case& c : cases) {
    bool accepted = false;
    const Allocations taken = allocations_during([&] { accepted = c.read(c.text); });
    EXPECT_EQ(accepted, c.accepted) << c.text.substr(0, 60);
    EXPECT_LT(taken.count, kFewAllocations) << c.text.substr(0, 60);
    EXPECT_LT(taken.bytes, kFewBytes) << c.text.substr(0, 60);
  }
}

// The count sees what is read: without this the bounds above would hold for a counter that is not
// called at all.
TEST(UnreadMemberAllocationsTest, AMemberThatIsReadIsCounted) {
  const std::string text =
      R"({"type":"input","session_id":")" ID R"(","data":)" + long_string(1'000'000) + "}";
  const Allocations taken = allocations_during([&] { ASSERT_TRUE(read_client_message(text)); });
  EXPECT_GE(taken.bytes, 1'000'000u);
}

}  // namespace
}  // namespace brovanthe
