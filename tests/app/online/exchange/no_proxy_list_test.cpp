#include "app/online/exchange/no_proxy_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brovanthe {
namespace {

TEST(NoProxyListTest, APlainHttpServiceOnThisMachineIsAddedToTheUsersExceptions) {
  const std::nullopt_t unset = std::nullopt;
  struct Case {
    const char* url;
    std::optional<std::string> no_proxy;
    std::optional<std::string> no_proxy_capitals;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"http://127.0.0.1:9/v1", unset, unset, "127.0.0.1"},
      {"http://127.8.0.1/v1", "", "", "127.8.0.1"},
      {"http://localhost:8080/v1", unset, unset, "localhost"},
      {"http://[::1]:9/v1", unset, unset, "::1"},
      // The user's own entries stay, from both spellings, each once.
      {"http://127.0.0.1:9/v1", "corp.example, .internal", unset, "corp.example,.internal,127.0.0.1"},
      {"http://127.0.0.1:9/v1", unset, "corp.example", "corp.example,127.0.0.1"},
      {"http://127.0.0.1:9/v1", "a,b", "b,c,,", "a,b,c,127.0.0.1"},
      {"http://127.0.0.1:9/v1", "127.0.0.1", unset, "127.0.0.1"},
      // Encrypted, or off this machine: a proxy stays as the user set it.
      {"https://127.0.0.1:9/v1", "corp.example", unset, unset},
      {"https://pallastro.invalid/v1", unset, unset, unset},
      {"http://192.168.1.2:9/v1", unset, unset, unset},
      {"http://localhost.example.test/v1", unset, unset, unset},
      {"not a url", unset, unset, unset},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(no_proxy_with_loopback_host(c.url, c.no_proxy, c.no_proxy_capitals), c.expected)
        << c.url << " " << c.no_proxy.value_or("-") << " " << c.no_proxy_capitals.value_or("-");
  }
}

}  // namespace
}  // namespace brovanthe
