/*
 * Checks that the HTTPS client refuses unfit header values before sending, and otherwise keeps the
 * given headers in order and treats an error status as a response, not a failure. Both tests use a
 * fake service on loopback, whose list of requests shows what really arrived.
 */
#include "platform/https_client.h"

#include <gtest/gtest.h>

#include "fakes/fake_account_service.h"

namespace brovanthe {
namespace {

using platform::HttpsClient;

TEST(HttpsClientTest, HeaderValuesWithControlCharactersAreRefusedBeforeSending) {
  // Tabs, bytes above 0x7f and empty values pass; line breaks, NUL and DEL don't. The NUL case
  // gives its length of 5, because a string built from the bare literal would end at the NUL and
  // become the valid "nul".
  const std::pair<std::string, bool> cases[] = {
      {"plain value", true},
      {"tab\tinside", true},
      {"Büro", true},
      {"", true},
      {"line\nbreak", false},
      {"cr\rx", false},
      {std::string("nul\0x", 5), false},
      {"del\x7f", false},
  };
  for (const auto& [value, valid] : cases) EXPECT_EQ(platform::is_valid_header_value(value), valid) << value;

  fakes::FakeAccountService service;
  HttpsClient client(std::chrono::seconds(10));
  // Sent as it stands, this value would end its line and start a second header, X-Injected. The
  // empty request list below shows that nothing went out.
  const auto refused = client.send({"GET", service.base_url() + "/", {{"X-Name", "a\r\nX-Injected: 1"}}, {}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid value for header X-Name");
  EXPECT_TRUE(service.requests().empty());
}

TEST(HttpsClientTest, SendsHeadersInOrderEmptyOnesIncludedAndReadsAnyStatus) {
  fakes::FakeAccountService service;
  HttpsClient client(std::chrono::seconds(10));
  const auto response = client.send(
      {"POST", service.base_url() + "/elsewhere", {{"X-B", "2"}, {"X-Empty", ""}, {"X-A", "1"}}, "{}"});
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->body, R"({"code":404,"message":"not found"})");
  EXPECT_FALSE(response->body_error);

  const auto request = service.requests().at(0);
  std::vector<std::pair<std::string, std::string>> custom;
  for (const auto& header : request.headers) {
    // The request also carries headers the test didn't give, so only the X- ones are kept for the
    // exact comparison of order and values.
    if (header.first.starts_with("X-")) custom.push_back(header);
  }
  EXPECT_EQ(custom,
            (std::vector<std::pair<std::string, std::string>>{{"X-B", "2"}, {"X-Empty", ""}, {"X-A", "1"}}));
  // The test sets no Content-Type; the client adds this one itself.
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.body, "{}");
}

}  // namespace
}  // namespace brovanthe
