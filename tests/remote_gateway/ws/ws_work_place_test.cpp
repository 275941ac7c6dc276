/*
 * Checks which of three places a client message is worked on: the I/O thread, the blocking pool or
 * the input queue. Every case is parsed from its JSON text first, so the choice is made on a real
 * message.
 */
#include "remote_gateway/ws/ws_work_place.h"

#include <gtest/gtest.h>

#include <string>

namespace brovanthe {
namespace {

// What may take milliseconds, or wait, leaves the I/O thread: every other
// connection of that thread would wait meanwhile.
TEST(WsWorkPlaceTest, OnlyQuickAnswersStayOnTheIoThread) {
  const std::string id = "3da7169d-bba0-4750-82d8-a2b9bba97134";
  // For snapshots the window decides: a tail of 160 lines stays on the I/O thread and one of 500
  // leaves it. A start_line sends even 20 lines to the pool.
  const struct {
    std::string message;
    WsWorkPlace place;
  } cases[] = {
      {R"({"type":"ping"})", WsWorkPlace::io_thread},
      {R"({"type":"workspace"})", WsWorkPlace::io_thread},
      {R"({"type":"snapshot","session_id":")" + id + R"(","line_count":160})", WsWorkPlace::io_thread},
      {R"({"type":"snapshot","session_id":")" + id + R"(","line_count":500})", WsWorkPlace::blocking_pool},
      {R"({"type":"snapshot","session_id":")" + id + R"("})", WsWorkPlace::blocking_pool},
      {R"({"type":"snapshot","session_id":")" + id + R"(","start_line":0,"line_count":20})",
       WsWorkPlace::blocking_pool},
      {R"({"type":"list_sessions"})", WsWorkPlace::blocking_pool},
      {R"({"type":"create_session","target":"shell"})", WsWorkPlace::blocking_pool},
      {R"({"type":"input","session_id":")" + id + R"(","data":"x"})", WsWorkPlace::input_queue},
  };
  for (const auto& c : cases) {
    const auto message = WsClientMessage::deserialize(c.message);
    ASSERT_TRUE(message) << c.message;
    EXPECT_EQ(work_place_of(message.value()), c.place) << c.message;
  }
}

}  // namespace
}  // namespace brovanthe
