#pragma once

#include <memory>
#include <string>

#include "fakes/test_certificates.h"

namespace brovanthe::fakes {

// An HTTPS server on 127.0.0.1 that shows `identity` and answers every request 200 "ok", one
// connection at a time: for tests of the client's certificate checks.
class LoopbackTlsServer {
 public:
  explicit LoopbackTlsServer(const TestCertificate& identity);
  ~LoopbackTlsServer();
  LoopbackTlsServer(const LoopbackTlsServer&) = delete;
  LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

  // "https://127.0.0.1:{port}"
  std::string base_url() const;
  // Requests read after a completed handshake.
  int requests_answered() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brovanthe::fakes
