/*
 * Checks how base urls are cleaned and vetted, how service messages and captcha pictures are
 * turned into what is shown, which requests go out and how failures read. The url, message and
 * picture rules run over tables of input and expected output. The request tests script a
 * FakeRelayService per path before the call that uses the reply, build a client on its address
 * with client_for, and read back what the fake recorded, in call order. The last test points the
 * client at a port where no service is expected, so that its failures come from the transport.
 */
#include "app/relay/relay_api_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/fake_relay_service.h"

namespace brovanthe {
namespace {

using nlohmann::json;
using test_support::FakeRelayService;

// EXPECT and not ASSERT: gtest's ASSERT macros return without a value, and this function has to
// return a client. A failed create is reported with its whole chain of causes. The client is then
// moved out of the result.
RelayApiClient client_for(const FakeRelayService& relay) {
  auto client = RelayApiClient::create(relay.base_url(), nullptr);
  EXPECT_TRUE(client) << client.error().chain();
  return std::move(client).value();
}

TEST(RelayApiClientTest, BaseUrlIsTrimmedOfBlanksAndSlashesAndTheRetiredAddressIsReplaced) {
  struct Case {
    std::string given;
    std::string normalized;
  };
  // Blanks go from both ends and slashes from the end, so the first case is left with scheme and
  // host alone. The three replaced spellings differ in scheme, port and closing slash, yet the
  // match keeps to exact case: the HTTPS spelling comes back as given. The last case has no scheme
  // and still normalizes, since it is create that refuses such a url.
  const std::vector<Case> cases = {
      {"  https://relay.example.com///  ", "https://relay.example.com"},
      {"https://203.0.113.7/", "https://x.invalid"},
      {"http://203.0.113.7:5001", "https://x.invalid"},
      {"https://203.0.113.7:5001", "https://x.invalid"},
      {"HTTPS://203.0.113.7", "HTTPS://203.0.113.7"},
      {"relay.example.com", "relay.example.com"},
  };
  for (const auto& c : cases) {
    auto normalized = normalize_relay_base_url(c.given);
    ASSERT_TRUE(normalized) << c.given;
    EXPECT_EQ(*normalized, c.normalized) << c.given;
  }
  // Emptiness is judged after trimming, so blanks mixed with slashes give the same error as "".
  for (const std::string blank : {"", " \t/// "}) {
    auto client = RelayApiClient::create(blank, nullptr);
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().message(), "relay base url is empty");
  }
}

TEST(RelayApiClientTest, PathsReplaceTheBaseUrlsPath) {
  // The folder and the query of the base url are dropped, not joined with the path asked for.
  auto with_path = RelayApiClient::create("https://relay.example.com/folder/?q=1", nullptr);
  ASSERT_TRUE(with_path);
  EXPECT_EQ(*with_path->url("/api/relay/token"), "https://relay.example.com/api/relay/token");
  // Plain http is accepted for this machine, and the port stays in the built url.
  auto loopback = RelayApiClient::create("http://localhost:9", nullptr);
  ASSERT_TRUE(loopback);
  EXPECT_EQ(*loopback->url("/api/member/login"), "http://localhost:9/api/member/login");
}

// The login's password would go where the base url says.
TEST(RelayApiClientTest, ABaseUrlThatIsNotCertainOrNotEncryptedMakesNoClient) {
  const std::pair<const char*, const char*> cases[] = {
      {"relay.example.com", "refusing relay base url: not an absolute URL"},
      {"relay-host.invalid:38120", "refusing relay base url: scheme is not http or https"},
      {"http://relay.example.com", "refusing relay base url: unencrypted http off this machine"},
      {"HTTP://relay.example.com", "refusing relay base url: unencrypted http off this machine"},
      {"http://0.0.0.0:38120/{x}", "refusing relay base url: not an absolute URL"},
  };
  for (const auto& [base_url, error] : cases) {
    const auto client = RelayApiClient::create(base_url, nullptr);
    // A client that does get made turns up as "made" in the failure output, and error() is read
    // only when there is one.
    EXPECT_EQ(client ? "made" : client.error().message(), error) << base_url;
  }
}

TEST(RelayApiClientTest, ServiceMessagesAreTranslatedByTheFirstGroupThatMatches) {
  struct Case {
    std::string message;
    std::string shown;
  };
  // The order of the groups decides when a message fits several: "captcha invalid; token expired"
  // gives the captcha text, not the login one. Case and outer blanks don't matter, but the words
  // must stand as the groups spell them, so "token has expired" and "captcha_invalid" match
  // nothing and come back unchanged. A blank message comes back empty.
  const std::vector<Case> cases = {
      {"  Captcha EXPIRED  ", "验证码已过期"},
      {"captcha.not_found", "验证码已过期"},
      {"token has expired", "token has expired"},
      {"captcha_invalid", "captcha_invalid"},
      {"captcha invalid; token expired", "验证码错误"},
      {"Captcha.Required", "请输入验证码"},
      {"auth.token.expired", "登录已过期"},
      {"Invalid Token", "登录已过期"},
      {"403 Forbidden", "认证失败"},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(relay_error_message(c.message), c.shown) << c.message;
}

TEST(RelayApiClientTest, CaptchaPicturesBecomeDataUrls) {
  struct Case {
    std::string picture;
    std::string data_url;
  };
  // A picture that is a data url already is only trimmed, and that prefix is matched by exact
  // case: "Data:x" is taken for base64 text. Markup is encoded, so the 5 bytes of "<svg>" become 8
  // characters with one "=". Anything else is passed on unencoded, as svg if it begins like
  // encoded svg markup and as png if not. "<sv" is too short to count as markup and ends up as
  // png.
  const std::vector<Case> cases = {
      {" data:image/png;base64,AAAA ", "data:image/png;base64,AAAA"},
      {"Data:x", "data:image/png;base64,Data:x"},
      {"<svg>", "data:image/svg+xml;base64,PHN2Zz4="},
      {"<sv", "data:image/png;base64,<sv"},
      {"<?xml?>", "data:image/svg+xml;base64,PD94bWw/Pg=="},
      {"PHN2ZyB4", "data:image/svg+xml;base64,PHN2ZyB4"},
      {"iVBORw0K", "data:image/png;base64,iVBORw0K"},
  };
  for (const auto& c : cases) {
    // The key goes back to the service with the login, so its blanks are kept while those around
    // the picture are dropped.
    EXPECT_EQ(captcha_image_data_url({" key ", c.picture}), (RelayCaptcha{" key ", c.data_url})) << c.picture;
  }
}

TEST(RelayApiClientTest, CallsSendExactlyTheirRequests) {
  FakeRelayService relay;
  relay.reply("/api/member/captcha", 200,
              R"({"code":0,"data":{"captcha_key":"ck","captcha_image":"<svg/>"}})");
  relay.reply("/api/member/login", 200, R"({"code":0,"data":{"token":"business-1"}})");
  // This reply carries neither a base_url nor a host_device_id. The checks on bind_code below show
  // both being filled in, from the client's own base url and from target_qualified_device_id.
  relay.reply("/api/relay/bind-code", 200,
              R"({"code":0,"data":{"bind_code":"B 1","target_qualified_device_id":"host:q"}})");
  auto client = client_for(relay);

  auto captcha = client.request_captcha();
  ASSERT_TRUE(captcha) << captcha.error().chain();
  EXPECT_EQ(captcha->captcha_image, "data:image/svg+xml;base64,PHN2Zy8+");
  auto login = client.login("user", "pa\"ss", "ck", "1234");
  ASSERT_TRUE(login) << login.error().chain();
  EXPECT_EQ(login->token, "business-1");
  // No reply was scripted for this path, so the answer is the fake's own, which names its own
  // socket url.
  auto token = client.request_relay_token("business-1", "dev ice/1", "host");
  ASSERT_TRUE(token) << token.error().chain();
  EXPECT_EQ(token->ws_url, relay.ws_url());
  auto bind_code = client.request_bind_code("business-1", "d", "host");
  ASSERT_TRUE(bind_code) << bind_code.error().chain();
  EXPECT_EQ(bind_code->base_url, relay.base_url());
  EXPECT_EQ(bind_code->host_device_id, "host:q");

  const auto requests = relay.requests();
  // Stops the test before the indexing below can run past the end.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/member/captcha");
  // The captcha call is a POST without a body, so it must not claim a content type either.
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].headers.count("Content-Type"), 0u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].headers.at("Content-Type"), "application/json");
  // nlohmann's default object keeps its keys sorted, so the members come in alphabetical order
  // whatever order they were set in.
  EXPECT_EQ(
      requests[1].body,
      R"({"captcha_code":"1234","captcha_key":"ck","password":"pa\"ss","platform_id":"menu_platform_web",)"
      R"("username":"user"})");
  EXPECT_EQ(requests[2].method, "GET");
  // Form encoding in the query: the blank becomes "+" and the slash "%2F", so the id stays one
  // value.
  EXPECT_EQ(requests[2].target, "/api/relay/token?device_id=dev+ice%2F1&device_type=host");
  EXPECT_EQ(requests[2].headers.at("Authorization"), "Bearer business-1");
  EXPECT_EQ(requests[3].target, "/api/relay/bind-code?device_id=d&device_type=host");
  EXPECT_EQ(requests[3].headers.at("Authorization"), "Bearer business-1");
  for (const auto& request : requests) EXPECT_EQ(request.headers.count("Cookie"), 0u);
}

TEST(RelayApiClientTest, FailuresNameTheCallAndIgnoreTheHttpStatus) {
  FakeRelayService relay;
  auto client = client_for(relay);
  struct Case {
    std::string path;
    int status;
    std::string body;
    std::string message;
  };
  // The code in the body decides, not the status: a 200 with code 7 fails. An empty message falls
  // back to the code, while one of three blanks counts as a message and is trimmed to "". Code 0
  // still fails if data is null. Captcha replies are searched for a picture only, so the service's
  // own message does not show there.
  const std::vector<Case> cases = {
      {"/api/relay/token", 500, R"({"code":500,"message":"forbidden"})", "认证失败"},
      {"/api/relay/token", 502, "<html>bad gateway</html>", "failed to decode relay token response"},
      {"/api/relay/token", 200, R"({"code":7,"message":""})", "relay api error code 7"},
      {"/api/relay/token", 200, R"({"code":-1})", "relay api error code -1"},
      {"/api/relay/token", 200, R"({"code":7,"message":"   "})", ""},
      {"/api/relay/token", 200, R"({"code":0,"data":null})", "relay api returned empty data"},
      {"/api/relay/bind-code", 200, "{}", "failed to decode relay bind code response"},
      {"/api/member/login", 401, R"({"code":401,"message":"Login expired"})", "登录已过期"},
      {"/api/member/login", 200, "[]", "failed to decode /api/member/login response"},
      {"/api/member/captcha", 200, R"({"code":1,"message":"captcha required"})",
       "failed to decode relay captcha response"},
      {"/api/member/captcha", 200, "not json", "failed to decode relay captcha response"},
  };
  for (const auto& c : cases) {
    relay.reply(c.path, c.status, c.body);
    // Stays "none" if a case names a path that no line below handles, and the comparison then
    // fails.
    Error error("none");
    if (c.path == "/api/relay/token") error = client.request_relay_token("t", "d", "host").error();
    if (c.path == "/api/relay/bind-code") error = client.request_bind_code("t", "d", "host").error();
    if (c.path == "/api/member/login") error = client.login("u", "p", "k", "c").error();
    if (c.path == "/api/member/captcha") error = client.request_captcha().error();
    EXPECT_EQ(error.message(), c.message) << c.path << " " << c.body;
  }
  relay.reply("/api/member/captcha", 200, R"({"code":1,"message":"captcha required"})");
  // chain() joins the outer message and its cause with ": ", which tells a reply without a captcha
  // from one that is not JSON. The table above sees the same outer message for both.
  EXPECT_EQ(client.request_captcha().error().chain(),
            "failed to decode relay captcha response: unsupported captcha payload");
  relay.reply("/api/member/captcha", 200, "not json");
  EXPECT_EQ(client.request_captcha().error().cause()->message(), "captcha response is not valid json");
}

TEST(RelayApiClientTest, AnUnreachableServiceIsATransportFailureWithoutSecrets) {
  auto client = RelayApiClient::create("http://127.0.0.1:1", nullptr);
  ASSERT_TRUE(client);
  auto token = client->request_relay_token("secret-token", "d", "host");
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "failed to request relay token");
  // The whole chain is searched, since a cause from the transport could quote the request.
  EXPECT_EQ(token.error().chain().find("secret-token"), std::string::npos);
  EXPECT_EQ(client->login("u", "p", "k", "c").error().message(), "failed to POST /api/member/login");
  EXPECT_EQ(client->request_captcha().error().message(), "failed to request relay captcha");
  EXPECT_EQ(client->request_bind_code("t", "d", "host").error().message(),
            "failed to request relay bind code");
  // A token with a line break in it can't be a header value; the caller sees the same message as
  // for an unreachable service.
  auto injected = client->request_relay_token("a\r\nX-Evil: 1", "d", "host");
  ASSERT_FALSE(injected);
  EXPECT_EQ(injected.error().message(), "failed to request relay token");
}

}  // namespace
}  // namespace brovanthe
