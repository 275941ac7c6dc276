#include "app/online/exchange/url_secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brovanthe {
namespace {

TEST(UrlSecretsTest, UrlsInsideATextLoseUserInfoQueryAndFragment) {
  struct Case {
    std::string text;
    std::string cleaned;
  };
  const std::vector<Case> cases = {
      {"no url here", "no url here"},
      {"Could not resolve host: relay.example.com", "Could not resolve host: relay.example.com"},
      {"failed wss://relay.example.com/ws?ticket=secret now", "failed wss://relay.example.com/ws now"},
      {"https://user:pass@relay.example.com:8443/a/b#frag", "https://relay.example.com:8443/a/b"},
      {"'http://u@h?q=1' and \"ws://h/p?t=2\"", "'http://h' and \"ws://h/p\""},
      {"ends with http://", "ends with http://"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_url_secrets(c.text), c.cleaned) << c.text;
}

}  // namespace
}  // namespace brovanthe
