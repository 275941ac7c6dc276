/*
 * Finds this machine's own IPv4 address by asking the kernel which local address it would use
 * towards an outside host. Connecting a UDP socket sends no packet: it picks a route and fixes the
 * local end, which getsockname then reads back. Without a route the connect fails and the answer
 * is nullopt.
 */
#include "remote_gateway/lan_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/unique_fd.h"

namespace brovanthe {
namespace {

// Any routable public address serves: only the route towards it is looked up.
constexpr const char* kPublicProbeAddress = "8.8.8.8";
constexpr std::uint16_t kPublicProbePort = 80;

}  // namespace

std::optional<std::string> detect_lan_ipv4() {
  platform::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return std::nullopt;

  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;

  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(kPublicProbePort);
  ::inet_pton(AF_INET, kPublicProbeAddress, &remote.sin_addr);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
    return std::nullopt;
  }

  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      local.sin_family != AF_INET) {
    return std::nullopt;
  }
  const auto first_octet = static_cast<std::uint8_t>(ntohl(local.sin_addr.s_addr) >> 24);
  if (first_octet == 127) return std::nullopt;
  char text[INET_ADDRSTRLEN];
  if (!::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return std::nullopt;
  return std::string(text);
}

}  // namespace brovanthe
