#pragma once

#include <cstdint>
#include <string>

#include "remote_gateway/ws_test_client.h"

namespace brovanthe::bench {

// A /ws client standing in for a phone: offers permessage-deflate as a
// browser does, but reads each reply's frames without inflating them, as a
// device elsewhere costs the gateway's machine nothing for that. Only a
// reply's first bytes are inflated, to tell what it is.
class WsFramePoller {
 public:
  // Connects and reads the workspace message the gateway greets with.
  explicit WsFramePoller(std::uint16_t port);

  // Sends `text` and reads the whole reply; gives its first `prefix` bytes.
  std::string ask_for_prefix(const std::string& text, std::size_t prefix);

  // A message as it came: its payload's bytes on the wire, and its text inflated.
  struct Received {
    std::size_t wire_bytes = 0;
    std::string text;
  };
  void send_text(const std::string& text) { send_masked_text(text); }
  Received next_message();
  // Ends the connection under a read blocked on another thread, which then throws.
  void cut();

 private:
  void send_masked_text(const std::string& text);
  // Reads frames up to the end of the next data message.
  void read_message();

  test_support::WsTestClient client_;
  std::string payload_;
  std::string first_frame_;
  bool compressed_ = false;
};

}  // namespace brovanthe::bench
