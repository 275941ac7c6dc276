#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/record_reader.h"
#include "protocol/terminal_target_json.h"
#include "protocol/ws_client_message.h"

namespace brovanthe {
namespace {

// A request body of the desktop API's kind, read from its first value only.
struct PickBody {
  TerminalTarget target = TerminalTarget::Shell;
  std::optional<std::string> current_cwd;
  std::int64_t amount = 0;
};

constexpr auto kPickBodyShape = json_record<PickBody>(
    "struct PickBody", json_field<&PickBody::target>("target"),
    json_field<&PickBody::current_cwd>("current_cwd"), json_field<&PickBody::amount>("amount"));

const std::vector<std::string> kSeeds = {
    R"({"type":"ping"})",
    R"(["snapshot","67e55044-10b1-426f-9247-bb680e5fe0c8",null,80])",
    R"({"type":"create_session","target":{"codex":{}},"cwd":"C:\\w","title":"\u4e2d\ud83d\ude00"})",
    R"({"type":"resize","session_id":"{67E55044-10B1-426F-9247-BB680E5FE0C8}","columns":120,"rows":-1e3})",
    R"({"type":"input","session_id":"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8","data":"ls\r\n"})",
    R"({"target":{"shell":null},"current_cwd":null,"amount":-9223372036854775808,"x":[[[{"a":[]}]]]})",
    R"(["claude","/tmp",18446744073709551616])",
    R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])",
    "{\"type\":\"upload_image\",\"session_id\":\"67e5504410b1426f9247bb680e5fe0c8\",\"file_name\":"
    "\"\xe5\x9b\xbe.jpg\"}",
};

// Structural bytes and a few troublemakers, so mutations reach the interesting branches.
constexpr char kInterestingByteList[] = "{}[]\",:\\-.eE0123456789tfnu \t\r\n\x00\x1f\x7f\x80\xc3\xed\xf4\xff";
const std::string kInterestingBytes(kInterestingByteList, sizeof kInterestingByteList - 1);

std::string mutate(std::string text, std::mt19937& random) {
  const int rounds = 1 + static_cast<int>(random() % 4);
  for (int round = 0; round < rounds; ++round) {
    const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    const char byte = (random() % 2 == 0) ? kInterestingBytes[random() % kInterestingBytes.size()]
                                          : static_cast<char>(random() % 256);
    switch (random() % 6) {
      case 0:
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte);
        break;
      case 1:
        if (at < text.size()) text[at] = byte;
        break;
      case 2:
        if (at < text.size()) text.erase(at, 1 + random() % 8);
        break;
      case 3:
        text.resize(at);
        break;
      case 4: {
        // Repeat a slice: nests brackets deeper and duplicates members.
        const std::size_t from = text.empty() ? 0 : random() % text.size();
        const std::string slice = text.substr(from, 1 + random() % 32);
        text.insert(at, slice);
        break;
      }
      default:
        text.insert(at, std::string(1 + random() % 200, byte == '{' ? '{' : '['));
    }
  }
  return text;
}

TEST(JsonReadersFuzzTest, MutatedInputsGiveAValueOrAnErrorNeverACrash) {
  std::mt19937 random(20240611);
  int gateway_reads = 0;
  for (int iteration = 0; iteration < 20000; ++iteration) {
    const std::string& seed = kSeeds[random() % kSeeds.size()];
    const std::string input = mutate(seed, random);

    // The gateway's text reader.
    const JsonResult<WsClientMessage> from_text = WsClientMessage::deserialize(input);

    // The relay link's value reader, on whatever parses as a document.
    JsonReader document_reader(input);
    nlohmann::json payload;
    if (document_reader.read_value(payload) && document_reader.expect_end()) {
      const JsonResult<WsClientMessage> from_value = WsClientMessage::deserialize_value(payload);
      // A message the gateway accepts has no repeated fields, so the relay link reads the same one.
      if (from_text) {
        ++gateway_reads;
        ASSERT_TRUE(from_value) << input << ": " << from_value.error().text();
        EXPECT_EQ(from_value->value, from_text->value) << input;
      }
    } else {
      EXPECT_FALSE(from_text) << input;
      EXPECT_TRUE(document_reader.error().has_position()) << input;
    }

    // The request body reader: the first value only.
    JsonReader body_reader(input);
    PickBody body;
    if (!read_record(body_reader, kPickBodyShape, body)) {
      EXPECT_FALSE(body_reader.error().message().empty()) << input;
    }

    JsonReader skipper(input);
    (void)skipper.skip_value();
  }
  // The mutations leave enough messages intact to compare both readers.
  EXPECT_GT(gateway_reads, 100);
}

}  // namespace
}  // namespace brovanthe
