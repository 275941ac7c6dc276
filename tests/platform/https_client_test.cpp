/*
 * Runs HttpsClient against loopback servers started inside each test and compares what the client
 * returns with what the server received. A plain server builds its replies with the handler it is
 * given, and its requests() record shows whether a refused or stopped request ever got out.
 * Failures come in two kinds: send() itself fails when there is no reply to hand over, while a
 * reply whose body broke off or grew too large is still a success, with body_error set. The
 * certificate tests share a fixture whose own authority issues server certificates and is given to
 * the client as ca_file.
 */
#include "platform/https_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fakes/loopback_http_server.h"
#include "fakes/loopback_tls_server.h"
#include "fakes/test_certificates.h"
#include "platform/text_file.h"
#include "test_support/eventually.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using platform::HttpsClient;

TEST(HttpsClientTest, HeaderValuesWithControlCharactersAreRefusedBeforeSending) {
  // Tab is the one control character that passes. The NUL case needs its explicit length of 5:
  // built from the literal alone, the string would end before the NUL and hold only plain letters.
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

  fakes::LoopbackHttpServer service(0, [](const fakes::ReceivedRequest&) { return fakes::HttpReply{}; });
  HttpsClient client({.time_limit = std::chrono::seconds(10)});
  // Sent as it is, the CR LF would end the X-Name line and make the rest a header of its own. The
  // error names the header but leaves out the value.
  const auto refused = client.send({"GET", service.base_url() + "/", {{"X-Name", "a\r\nX-Injected: 1"}}, {}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid value for header X-Name");
  EXPECT_TRUE(service.requests().empty());
}

TEST(HttpsClientTest, SendsHeadersInOrderEmptyOnesIncludedAndReadsAnyStatus) {
  fakes::LoopbackHttpServer service(0, [](const fakes::ReceivedRequest&) {
    return fakes::HttpReply{.status = 404, .body = R"({"code":404,"message":"not found"})"};
  });
  HttpsClient client({.time_limit = std::chrono::seconds(10)});
  // The empty value is the delicate one: libcurl drops a header handed to it as a name and a colon
  // with nothing after it, so the client has to pass such a header in another form.
  const auto response = client.send(
      {"POST", service.base_url() + "/elsewhere", {{"X-B", "2"}, {"X-Empty", ""}, {"X-A", "1"}}, "{}"});
  // A 404 is a reply like any other here: send() succeeds, and judging the status is left to the
  // caller.
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->body, R"({"code":404,"message":"not found"})");
  EXPECT_FALSE(response->body_error);

  const auto request = service.requests().at(0);
  std::vector<std::pair<std::string, std::string>> custom;
  // Only the test's own headers are compared, since the request also carries ones the client adds,
  // such as the Content-Type checked below.
  for (const auto& header : request.headers) {
    if (header.first.starts_with("X-")) custom.push_back(header);
  }
  EXPECT_EQ(custom,
            (std::vector<std::pair<std::string, std::string>>{{"X-B", "2"}, {"X-Empty", ""}, {"X-A", "1"}}));
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.body, "{}");
}

TEST(HttpsClientTest, BodiesStopAtTheirLimitInMemoryOrInTheirFile) {
  const std::string body(1000, 'x');
  // The handler reads this by reference, so a case sets its status before it sends its request.
  int status = 200;
  fakes::LoopbackHttpServer server(
      0, [&](const fakes::ReceivedRequest&) { return fakes::HttpReply{.status = status, .body = body}; });
  test_support::TempDir dir;
  HttpsClient client({.time_limit = std::chrono::seconds(10)});
  struct Case {
    const char* name;
    int status;
    std::size_t limit;
    bool to_file;
    std::optional<std::string> body_error;
    std::string in_memory;
    std::string in_file;
  };
  // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999. A body file is
  // meant for a successful reply only, so the 500 page comes back in memory even though a file was
  // asked for.
  const Case cases[] = {
      {"at the limit", 200, 1000, false, std::nullopt, body, ""},
      {"past the limit", 200, 999, false, "reply body larger than 999 bytes", "", ""},
      {"to its file", 200, 1000, true, std::nullopt, "", body},
      {"past the limit of its file", 200, 999, true, "reply body larger than 999 bytes", "", ""},
      {"an error page beside its file", 500, 1000, true, std::nullopt, body, ""},
  };
  int index = 0;
  for (const Case& c : cases) {
    status = c.status;
    // Each case needs a name of its own, because a request whose body file already exists is
    // refused.
    const std::filesystem::path file = dir.path() / std::to_string(index++);
    platform::HttpsRequest request{"GET", server.base_url() + "/", {}, std::nullopt};
    request.max_body_size = c.limit;
    if (c.to_file) request.body_file = file;
    const auto response = client.send(request);
    ASSERT_TRUE(response) << c.name << ": " << response.error().chain();
    EXPECT_EQ(response->status, c.status) << c.name;
    EXPECT_EQ(response->body_error, c.body_error) << c.name;
    if (!c.body_error) {
      EXPECT_EQ(response->body, c.in_memory) << c.name;
    }
    // The error page case comes through here too: its file is expected to exist, with the same
    // permissions, but to be empty.
    if (c.to_file && !c.body_error) {
      EXPECT_EQ(platform::read_utf8_file(file).value(), c.in_file) << c.name;
      EXPECT_EQ(std::filesystem::status(file).permissions(),
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << c.name;
    }
  }

  // The file is made new: one that is there already is never written over.
  std::ofstream(dir.path() / "taken") << "mine";
  platform::HttpsRequest request{"GET", server.base_url() + "/", {}, std::nullopt};
  request.body_file = dir.path() / "taken";
  // A body file that cannot be created fails the whole request, unlike an oversized body, which
  // only sets body_error.
  const auto refused = client.send(request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "failed to create " + (dir.path() / "taken").string() + ": File exists");
  EXPECT_EQ(platform::read_utf8_file(dir.path() / "taken").value(), "mine");
}

TEST(HttpsClientTest, ATricklingReplyIsEndedByTheTimeLimitOfTheWholeRequest) {
  fakes::LoopbackHttpServer server(0, [](const fakes::ReceivedRequest&) {
    return fakes::HttpReply{.body = std::string(100000, 'x'), .trickle = std::chrono::milliseconds(20)};
  });
  // The limit has to cover the whole request: data keeps arriving, so a limit on silence alone
  // would not fire.
  const auto time_limit = std::chrono::milliseconds(1500);
  HttpsClient client({.time_limit = time_limit});
  const auto response = client.send({"GET", server.base_url() + "/", {}, std::nullopt});
  // The status arrives well before the limit, so the request counts as answered and the timeout
  // shows up in body_error. The text searched for below lacks its first letter so that either case
  // of it matches.
  ASSERT_TRUE(response) << response.error().chain();
  ASSERT_TRUE(response->body_error);
  // The time limit ended it, not the end of the reply, which trickles for far longer.
  EXPECT_NE(response->body_error->find("imed out"), std::string::npos) << *response->body_error;
  EXPECT_LT(response->body.size(), 100000u);
}

// A stop flag raised while the service says nothing ends the request soon after; one raised
// before a request keeps it from being sent at all.
TEST(HttpsClientTest, TheStopFlagEndsARequestToAServiceThatNeverAnswers) {
  fakes::LoopbackHttpServer server(0, [](const fakes::ReceivedRequest&) { return fakes::HttpReply{}; });
  // Far longer than the client's 30 seconds, so no reply can end the request before the stop flag
  // or the time limit does.
  server.delay_replies(std::chrono::minutes(10));
  // The order of the rounds matters. The raiser waits until the server has seen a request, and in
  // the second round it is the first round's request that satisfies it at once; with the rounds
  // swapped it would wait in vain for 10 seconds and fail.
  for (const bool raised_before : {false, true}) {
    // Declared before the client, which keeps a pointer to it, so that it is destroyed after the
    // client.
    platform::StopFlag stop;
    if (raised_before) stop.raise();
    HttpsClient client({.time_limit = std::chrono::seconds(30), .stop = &stop});
    std::thread raiser([&] {
      // While the service holds the first request.
      EXPECT_TRUE(
          test_support::eventually([&] { return !server.requests().empty(); }, std::chrono::seconds(10)));
      stop.raise();
    });
    const auto response = client.send({"GET", server.base_url() + "/stalled", {}, std::nullopt});
    // Joined before the assertion, which returns from the test on failure: destroying a thread
    // that is still joinable would terminate the program.
    raiser.join();
    ASSERT_FALSE(response) << raised_before;
    // The stop ended it, not the time limit, which would say it timed out.
    EXPECT_EQ(response.error().message(), "request stopped: the program is closing") << raised_before;
  }
  // The count covers both rounds, as the server outlives them: one request from the first, none
  // from the second.
  EXPECT_EQ(server.requests().size(), 1u) << "the request after the flag was raised was never sent";
}

// A certificate authority of the test's own is the only one the client trusts.
class HttpsClientCertificateTest : public ::testing::Test {
 protected:
  // The members are ready before this body runs, and the temporary stream closes at the end of the
  // statement, so the file is complete before a client reads it.
  HttpsClientCertificateTest() { std::ofstream(ca_file) << authority.certificate_pem(); }

  Result<platform::HttpsResponse> fetch_from(const fakes::TestCertificate& identity) {
    fakes::LoopbackTlsServer server(identity);
    HttpsClient client({.time_limit = std::chrono::seconds(10), .ca_file = ca_file});
    return client.send({"GET", server.base_url() + "/", {}, std::nullopt});
  }

  // The order of these members matters: ca_file is built from dir, so dir must come first.
  test_support::TempDir dir;
  std::filesystem::path ca_file = dir.path() / "ca.pem";
  fakes::TestCertificateAuthority authority{"Brovanthe test authority"};
};

TEST_F(HttpsClientCertificateTest, OnlyACertificateOfATrustedAuthorityForTheHostIsAccepted) {
  const fakes::TestCertificateAuthority stranger("Stranger authority");
  struct Case {
    const char* name;
    fakes::TestCertificate identity;
    bool accepted;
  };
  // Each refused case differs from the accepted one in a single point, the issuer or the host
  // name, so neither check can hide the lack of the other.
  const Case cases[] = {
      {"trusted, for this host", authority.issue("DNS:localhost,IP:127.0.0.1"), true},
      {"of an untrusted authority", stranger.issue("DNS:localhost,IP:127.0.0.1"), false},
      {"for another host", authority.issue("DNS:elsewhere.test"), false},
  };
  for (const Case& c : cases) {
    const auto response = fetch_from(c.identity);
    ASSERT_EQ(response.ok(), c.accepted)
        << c.name << ": " << (response ? "accepted" : response.error().chain());
    if (c.accepted) {
      EXPECT_EQ(response->body, "ok") << c.name;
    }
  }
}

// libcurl guesses a scheme for an address without one: it must be https, never plain http.
TEST_F(HttpsClientCertificateTest, AnAddressWithoutASchemeIsReachedOverHttpsAlone) {
  fakes::LoopbackTlsServer secure(authority.issue("DNS:localhost,IP:127.0.0.1"));
  fakes::LoopbackHttpServer plain(0, [](const fakes::ReceivedRequest&) { return fakes::HttpReply{}; });
  const auto without_scheme = [](const std::string& url) { return url.substr(url.find("://") + 3) + "/"; };
  HttpsClient client({.time_limit = std::chrono::seconds(10), .ca_file = ca_file});
  const auto answered = client.send({"GET", without_scheme(secure.base_url()), {}, std::nullopt});
  ASSERT_TRUE(answered) << answered.error().chain();
  EXPECT_EQ(answered->body, "ok");
  // The plain server speaks no TLS, so the handshake fails. Its empty record then shows that the
  // client did not fall back to http and send the password in the clear.
  EXPECT_FALSE(client.send({"POST", without_scheme(plain.base_url()), {}, "password"}));
  EXPECT_TRUE(plain.requests().empty());
}

}  // namespace
}  // namespace brovanthe
