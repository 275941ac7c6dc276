#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brovanthe::fakes {

// One request as a fake received it.
struct ReceivedRequest {
  std::string method;
  std::string target;
  // In the order sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of a header, matched without regard to case; empty when it was not sent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct HttpReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  // The body is sent a byte at a time with this pause before each byte: a peer that trickles.
  std::chrono::milliseconds trickle{0};
};

// A blocking HTTP/1.1 server on 127.0.0.1 for the fakes of outside services: one thread per
// connection, every request recorded and answered by the handler, one request at a time.
class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpReply(const ReceivedRequest&)>;

  // Port 0 takes any free port. Throws when the port cannot be had.
  LoopbackHttpServer(std::uint16_t port, Handler handler);
  // Stops serving: connections are closed, held replies released.
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // "http://127.0.0.1:{port}"
  std::string base_url() const;
  // Every reply waits this long before it is sent; a shorter delay given later also lets go of
  // the replies held longer.
  void delay_replies(std::chrono::milliseconds delay);

  std::vector<ReceivedRequest> requests() const;
  std::vector<ReceivedRequest> requests_for(std::string_view target) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brovanthe::fakes
