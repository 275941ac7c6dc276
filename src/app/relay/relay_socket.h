#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "app/relay/relay_messages.h"
#include "app/relay/relay_outbound.h"
#include "base/result.h"

namespace brovanthe {

// What the relay socket gave: a text frame, or the end of the connection. Binary frames are
// dropped and pings answered below this.
struct RelaySocketEvent {
  enum class Kind { text, closed, ended, failed };
  Kind kind = Kind::text;
  // The frame's text, or the WebSocket client's error text for `failed`.
  std::string text;
  // When it was read off the socket, which may be well before it is handed on.
  std::chrono::steady_clock::time_point arrived{};
};

// The relay WebSocket of one connection, driven from the relay thread alone. Opening it is bounded
// as a whole (resolve, TCP, TLS, handshake); after that nothing is sent unasked: no greeting, no
// keep-alive. Every wait and every send also reads the frames that have come meanwhile, up to
// kReadAheadBytes ahead of the thread, so that each is stamped near its arrival however busy the
// thread is. TLS verifies the peer and its host name against the system's certificate store, or
// against the certificates of one file when given one (tests trust their own authority alone).
class RelaySocket {
 public:
  static constexpr std::size_t kReadAheadBytes = 8 * 1024 * 1024;

  virtual ~RelaySocket() = default;

  // Opens the socket at `ws_url` (ws or wss; ws only on loopback). The error's text is shown to the
  // user and never holds the URL: it carries the relay's credentials. `trusted_certificates`, a PEM
  // file, replaces the system's store when not empty.
  static Result<std::unique_ptr<RelaySocket>> open(std::string_view ws_url,
                                                   std::chrono::milliseconds time_limit,
                                                   const std::filesystem::path& trusted_certificates = {});

  // Waits for whichever comes first: a command on `commands` (or its closing), a reply or a view due
  // on `outbound`, the oldest socket event not yet given, or `until` when given. When both kinds are
  // ready, either may be chosen. Gives the socket event, or none for a command, an outbound item or
  // the time.
  virtual std::optional<RelaySocketEvent> wait(
      RelayCommandReceiver& commands, RelayOutboundReceiver& outbound,
      std::optional<std::chrono::steady_clock::time_point> until) = 0;
  // Sends one text frame and waits until it is written; the error is the WebSocket client's text.
  virtual Result<void> send_text(std::string_view text) = 0;
  // Sends a close frame without code or reason, waits (bounded) until it is written; failures ignored.
  virtual void close() = 0;
};

}  // namespace brovanthe
