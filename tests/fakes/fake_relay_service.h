#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brovanthe::test_support {

// Our own stand-in for the relay service on loopback: its HTTP API with scripted replies and every
// request recorded, and its WebSocket, whose frames the test pushes and whose received frames it
// reads. One I/O thread; every method may be called from the test's thread.
class FakeRelayService {
 public:
  struct Request {
    std::string method;
    std::string target;  // path and query
    std::map<std::string, std::string> headers;
    std::string body;
  };

  FakeRelayService();
  ~FakeRelayService();
  FakeRelayService(const FakeRelayService&) = delete;
  FakeRelayService& operator=(const FakeRelayService&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:{port}"
  std::string base_url() const;
  // The `ws_url` the default relay token reply points at.
  std::string ws_url() const;

  // The reply to every later request for `path` (the target without its query). Without one, the
  // token call answers a token for ws_url() and any other path status 404 with an empty body.
  void reply(const std::string& path, int status, std::string body);
  std::vector<Request> requests() const;
  // The requests for `path`.
  std::vector<Request> requests_for(const std::string& path) const;

  // WebSocket. The handshake requests, accepted or not.
  std::vector<Request> socket_handshakes() const;
  std::size_t socket_count() const;
  // Upgrade requests are read and then never answered.
  void stall_handshakes();
  // Each socket is closed (a close frame) as soon as it is open.
  void close_sockets_on_open();
  // To the newest socket.
  void push_text(std::string text);
  void push_binary(std::string bytes);
  void push_ping();
  void close_socket();
  // The TCP connection ends without a close frame.
  void drop_socket();
  // Text frames received on every socket, in order.
  std::vector<std::string> received_frames() const;
  // The same from the `from`th on, for a reader that keeps up with many.
  std::vector<std::string> received_frames(std::size_t from) const;
  // From now on text frames are counted and not kept, for a long run that reads none of them.
  void drop_received_frames();
  // Text frames received on every socket, kept or not.
  std::size_t frames_received_count() const;
  // Close frames received from the client.
  std::size_t close_frames_received() const;

  bool wait_for_sockets(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  bool wait_for_frames(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Until `count` text and binary frames pushed are written to their sockets.
  bool wait_for_pushed(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  bool wait_for_requests(const std::string& path, std::size_t count,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace brovanthe::test_support
