/*
 * Sends JSON bodies to a running gateway and checks which are refused, with what status, and
 * whether the connection survives. A small route reads an integer through read_json_body(), so a
 * good body comes back as its number and a bad one as a refusal. The tests go from bodies of
 * declared length to chunked ones, then to headers sent ahead of the body, and last to the
 * gateway's own routes.
 */
#include "remote_gateway/http/body_refusal.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "remote_gateway/gateway_fixture.h"
#include "remote_gateway/http/gateway_routes.h"

namespace brovanthe {
namespace {

using test_support::header_of;
using test_support::RunningGateway;
using test_support::TestClient;
namespace http = test_support::http;

// A body type with one required integer `n`.
std::variant<long, BodyReadError> read_number(std::string_view body) {
  // The `false` turns off exceptions: broken text such as "{" gives a discarded value, which
  // becomes `malformed` and ends as status 400.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return BodyReadError{BodyReadError::Kind::malformed, "not JSON"};
  // The checks run in this order because json["n"] needs an object that has the key. Both {"m":7}
  // and {"n":"7"} stop here as `mismatched`, which ends as 422.
  if (!json.is_object() || !json.contains("n") || !json["n"].is_number_integer()) {
    return BodyReadError{BodyReadError::Kind::mismatched, "missing integer `n`"};
  }
  return json["n"].get<long>();
}

Router number_router() {
  Router router;
  router.add(test_support::test_route(
      "POST", "/api/number",
      [](const GatewayRequest& request, GatewayState) {
        auto number = read_json_body<long>(request, read_number);
        // The variant holds either the number or a finished refusal, so std::get<long> below is
        // reached only with a number.
        if (auto* refusal = std::get_if<GatewayResponse>(&number)) return *refusal;
        return GatewayResponse::plain_text(200, std::to_string(std::get<long>(number)));
      },
      RequestBody::json));
  return router;
}

// `{"n":7}` padded with blanks to `size` bytes.
std::string number_body(std::size_t size) {
  // JSON allows blanks after the value, so it reads as 7 at any size. `size` must be at least 7,
  // the length of the text, or the resize would cut it.
  std::string body = R"({"n":7})";
  body.resize(size, ' ');
  return body;
}

TEST(BodyRefusalTest, ContentTypeSyntaxTypeAndSizeAreRefusedInPlainText) {
  RunningGateway gateway(number_router());
  auto client = std::make_unique<TestClient>(gateway.port());
  struct Case {
    const char* name;
    // nullopt sends no Content-Type header at all.
    std::optional<std::string> content_type;
    std::string body;
    unsigned status;
  };
  // The limit is inclusive: kMaxJsonBodyBytes passes and one byte more gives 413. The last case
  // has both faults and pins the order, with the media type judged before the size.
  const Case cases[] = {
      {"valid", "application/json", R"({"n":7})", 200},
      {"parameters", "application/json; charset=utf-8", R"({"n":7})", 200},
      {"suffix", "application/vnd.brovanthe+json", R"({"n":7})", 200},
      {"upper case", "Application/JSON", R"({"n":7})", 200},
      {"unknown keys ignored", "application/json", R"({"n":7,"x":[1]})", 200},
      {"no content type", std::nullopt, R"({"n":7})", 415},
      {"text", "text/plain", R"({"n":7})", 415},
      {"json text", "text/json", R"({"n":7})", 415},
      {"bare suffix", "application/+json", R"({"n":7})", 415},
      {"empty body", "application/json", "", 400},
      {"broken", "application/json", "{", 400},
      {"wrong type", "application/json", R"({"n":"7"})", 422},
      {"missing key", "application/json", R"({"m":7})", 422},
      {"at the limit", "application/json", number_body(kMaxJsonBodyBytes), 200},
      {"over the limit", "application/json", number_body(kMaxJsonBodyBytes + 1), 413},
      {"415 before 413", "text/plain", number_body(kMaxJsonBodyBytes + 1), 415},
  };
  for (const auto& c : cases) {
    test_support::Headers headers;
    if (c.content_type) headers.emplace_back("Content-Type", *c.content_type);
    // One connection for all: a refused body is skipped, so the next request
    // reads cleanly; one declared longer than the limit is not read at all.
    const auto reply = client->send(http::verb::post, "/api/number", headers, c.body);
    EXPECT_EQ(reply.result_int(), c.status) << c.name;
    // Depends on the size and not on the status: "415 before 413" loses its connection too, while
    // a short body refused with 415 keeps it.
    const bool over_limit = c.body.size() > kMaxJsonBodyBytes;
    EXPECT_EQ(reply.keep_alive(), !over_limit) << c.name;
    if (over_limit) client = std::make_unique<TestClient>(gateway.port());
    if (c.status == 200) {
      EXPECT_EQ(reply.body(), "7") << c.name;
    } else {
      EXPECT_EQ(header_of(reply, "Content-Type"), kPlainTextContentType) << c.name;
    }
  }
}

TEST(BodyRefusalTest, ChunkedBodyOverTheLimitIsRefused) {
  RunningGateway gateway(number_router());
  TestClient client(gateway.port());
  // The small body goes first to show that chunking itself is accepted on this route.
  for (const std::size_t size : {std::size_t{100}, kMaxJsonBodyBytes + 1}) {
    auto message = client.request(http::verb::post, "/api/number", {{"Content-Type", "application/json"}},
                                  number_body(size));
    // Switching to chunked drops the Content-Length set by request(), so the server can learn the
    // size only from the chunks as they arrive.
    message.chunked(true);
    client.write(message);
    EXPECT_EQ(client.read().result_int(), size > kMaxJsonBodyBytes ? 413 : 200) << size;
  }
}

TEST(BodyRefusalTest, ExpectContinueIsAnsweredBeforeTheBodyIsSent) {
  RunningGateway gateway(number_router());
  TestClient client(gateway.port());
  auto message =
      client.request(http::verb::post, "/api/number",
                     {{"Content-Type", "application/json"}, {"Expect", "100-continue"}}, R"({"n":5})");
  // One serializer serves both writes and remembers its place: the first sends the headers alone,
  // the second only what is left.
  http::request_serializer<http::string_body> serializer(message);
  http::write_header(client.socket(), serializer);
  // The interim 100 has to be read off first, or it would be taken for the final answer.
  EXPECT_EQ(client.read().result_int(), 100);
  http::write(client.socket(), serializer);
  const auto reply = client.read();
  EXPECT_EQ(reply.result_int(), 200);
  EXPECT_EQ(reply.body(), "5");
}

TEST(BodyRefusalTest, ExpectContinueWithATooLongBodyIsRefusedWithoutInvitingIt) {
  RunningGateway gateway(number_router());
  TestClient client(gateway.port());
  auto message = client.request(http::verb::post, "/api/number",
                                {{"Content-Type", "application/json"}, {"Expect", "100-continue"}}, "");
  // Only the declared length is too big; no body byte is ever sent, so the refusal must rest on
  // the headers.
  message.content_length(kMaxJsonBodyBytes + 1);
  http::request_serializer<http::string_body> serializer(message);
  http::write_header(client.socket(), serializer);
  // The first reply read is already the 413, which shows that no 100 came before it.
  const auto reply = client.read();
  EXPECT_EQ(reply.result_int(), 413);
  EXPECT_FALSE(reply.keep_alive());
  EXPECT_TRUE(client.closed_by_server());
}

TEST(BodyRefusalTest, DesktopRoutesRefuseBadBodiesBeforeTheirHandler) {
  RunningGateway gateway(build_gateway_router({}));
  TestClient client(gateway.port());
  const test_support::Headers json = {{"Content-Type", "application/json"}};
  EXPECT_EQ(client.send(http::verb::post, "/api/desktop/pick-dir", {}, "{}").result_int(), 415);
  // This body has no Content-Type and is not JSON, yet the answer is 501: the route replies
  // without judging the body.
  EXPECT_EQ(client.send(http::verb::post, "/api/desktop/recharge/balance", {}, "not json").result_int(), 501);
  EXPECT_EQ(client.send(http::verb::post, "/api/pair", {{"Content-Type", "text/plain"}}, "{}").result_int(),
            415);
}

}  // namespace
}  // namespace brovanthe
