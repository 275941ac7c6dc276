/*
 * Finds a local address by letting the system choose it: the remote text is parsed, a UDP socket
 * is connected to that address, and the socket is then asked for its own. Each failed step returns
 * none.
 */
#include "platform/local_network_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "platform/unique_fd.h"

namespace brovanthe::platform {
namespace {

// Any port serves: only the route is looked up.
constexpr std::uint16_t kProbePort = 80;

}  // namespace

std::optional<std::string> local_ipv4_towards(const std::string& remote_ipv4) {
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(kProbePort);
  if (::inet_pton(AF_INET, remote_ipv4.c_str(), &remote.sin_addr) != 1) return std::nullopt;

  UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return std::nullopt;

  // The wildcard address and port 0 leave both for the system to choose; connect then settles the
  // address from the route, and getsockname reads it back.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
    return std::nullopt;
  }

  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      local.sin_family != AF_INET) {
    return std::nullopt;
  }
  char text[INET_ADDRSTRLEN];
  if (!::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return std::nullopt;
  return std::string(text);
}

}  // namespace brovanthe::platform
