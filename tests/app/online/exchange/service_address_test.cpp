#include "app/online/exchange/service_address.h"

#include <gtest/gtest.h>

#include <string>

namespace brovanthe {
namespace {

// Tokens and passwords go where the address says: only an address that says for certain, and
// that keeps them encrypted off this machine, is taken.
TEST(ServiceAddressTest, OnlyAnAbsoluteHttpsUrlOrHttpToThisMachineIsTaken) {
  struct Case {
    const char* address;
    const char* fault;  // empty: taken
  };
  const Case cases[] = {
      {"https://example.test", ""},
      {"HTTPS://example.test/base?x=1", ""},
      {"https://user@192.0.2.1:8443/", ""},
      {"http://127.0.0.1:9/", ""},
      {"http://127.8.9.10", ""},
      {"http://localhost:9/api", ""},
      {"http://[::1]:9/", ""},
      // libcurl would have guessed http for these.
      {"0.0.0.0:8080", "not an absolute URL"},
      {"127.0.0.1:8080/api", "not an absolute URL"},
      {"example.test", "not an absolute URL"},
      {"", "not an absolute URL"},
      // Paths that libcurl sends as they are, though no URL may hold them.
      {"http://0.0.0.0:8080/{x}", "not an absolute URL"},
      {"http://0.0.0.0:8080/a|b", "not an absolute URL"},
      {"http://0.0.0.0:8080/%zz", "not an absolute URL"},
      {"http://127.0.0.1:8080/a b", "not an absolute URL"},
      {"https://example.test\\@127.0.0.1/", "not an absolute URL"},
      // A host and port read as a scheme and a path.
      {"relay-host.invalid:38120", "scheme is not http or https"},
      {"localhost:9", "scheme is not http or https"},
      {"ftp://example.test/", "scheme is not http or https"},
      {"httpx://example.test/", "scheme is not http or https"},
      {"ws://127.0.0.1:9/", "scheme is not http or https"},
      {"https:example.test", "no host"},
      {"https://", "no host"},
      {"http:///api", "no host"},
      {"https://[v1.x]/", "no host"},
      {"http://example.test", "unencrypted http off this machine"},
      {"HTTP://192.0.2.1/", "unencrypted http off this machine"},
      {"http://0.0.0.0:8080/", "unencrypted http off this machine"},
      {"http://[::2]/", "unencrypted http off this machine"},
      {"http://localhost.example.test/", "unencrypted http off this machine"},
      {"http://127.0.0.1.example.test/", "not an absolute URL"},
      {"http://127.0.0.1:9.example.test/", "not an absolute URL"},
      {"http://127.0.0.1:9@example.test/", "unencrypted http off this machine"},
  };
  for (const Case& c : cases) {
    const auto checked = check_service_address(c.address);
    EXPECT_EQ(checked ? "" : checked.error().message(), c.fault) << c.address;
  }
}

}  // namespace
}  // namespace brovanthe
