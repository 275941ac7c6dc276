#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "remote_gateway/ws_gateway_fixture.h"
#include "terminal_core/views/view_cache_budget.h"
#include "test_support/temp_dir.h"
#include "test_support/text_lines.h"

namespace brovanthe {
namespace {

using nlohmann::json;
using test_support::TempDir;
using test_support::WsTestClient;
using Clock = std::chrono::steady_clock;

// The whole screen and more: a new shell writes at its top.
constexpr int kLines = 200;

class WsViewPushesTest : public test_support::WsGatewayTest {};

// The code points of a UTF-8 text, each as its own text.
std::vector<std::string> code_points(const std::string& text) {
  std::vector<std::string> points;
  for (const char byte : text) {
    if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80 && !points.empty()) {
      points.back() += byte;
    } else {
      points.emplace_back(1, byte);
    }
  }
  return points;
}

// A run's cells: a code point each, or as many as `counts` gives.
std::vector<std::string> counted_cells(const std::string& text, const json& counts) {
  std::vector<std::string> points = code_points(text);
  if (counts.empty()) return points;
  std::vector<std::string> cells;
  auto point = points.begin();
  for (const std::size_t count : counts) {
    std::string& cell = cells.emplace_back();
    for (std::size_t taken = 0; taken < count; ++taken) cell += *point++;
  }
  return cells;
}

// A pushed view with its lines read as the README says and written as a
// reply writes them: one cell per code point of a run's text (or as many a
// cell as the run counts), in the style members the run writes and, for
// those it leaves out, the run's before it; after each wide character but a
// line's last its right half, a blank in the default colours.
json with_cells(json view) {
  const json right_half = {{"text", " "},   {"fg", {225, 232, 240}}, {"bg", {12, 18, 24}},
                           {"bold", false}, {"italic", false},       {"underlined", false}};
  for (json& line : view["lines"]) {
    json cells = json::array();
    json look = json::object();
    for (const json& run : line["runs"]) {
      for (const auto& [key, value] : run.items()) {
        if (key != "text" && key != "cells" && key != "wide") look[key] = value;
      }
      const bool wide = run.value("wide", false);
      const std::vector<std::string> texts = counted_cells(run["text"], run.value("cells", json::array()));
      for (const std::string& text : texts) {
        json cell = look;
        if (!cell.value("strikeout", false)) cell.erase("strikeout");
        cell["text"] = text;
        if (wide) cell["wide"] = true;
        cells.push_back(cell);
        if (wide) cells.push_back(right_half);
      }
    }
    if (!line["runs"].empty() && line["runs"].back().value("wide", false)) cells.erase(cells.size() - 1);
    line.erase("runs");
    line["cells"] = cells;
  }
  return view;
}

// A watching client's view of one session, made as the pages make it.
struct WatchedView {
  json view;
  int whole = 0;
  int changes = 0;
  // What the last message carried: the type and its number of lines.
  std::string last_type;
  std::size_t last_lines = 0;

  void take(const json& message) {
    last_type = message["type"];
    last_lines = message["view"]["lines"].size();
    if (message["type"] == "view") {
      view = message["view"];
      ++whole;
      return;
    }
    ASSERT_EQ(message["type"], "view_changes") << message.dump();
    ASSERT_FALSE(view.is_null()) << "changes before any whole view";
    ++changes;
    const json& next = message["view"];
    const std::size_t count = message["line_count"];
    const bool every_line = next["lines"].size() == count;
    const auto changed_texts = test_support::text_lines(next["plain_text"]);
    const auto base_texts = test_support::text_lines(view["plain_text"]);
    json lines = json::array();
    std::vector<std::string> texts;
    std::size_t taken = 0;
    for (std::size_t place = 0; place < count; ++place) {
      bool changed = false;
      for (const auto& range : message["changed"]) {
        changed = changed || (place >= range[0].get<std::size_t>() && place < range[1].get<std::size_t>());
      }
      if (changed) {
        lines.push_back(next["lines"].at(taken));
        if (!every_line) texts.push_back(changed_texts.at(taken));
        ++taken;
      } else {
        const std::size_t at = next["line_offset"].get<std::size_t>() +
                               message.value("lines_dropped", std::size_t{0}) + place -
                               view["line_offset"].get<std::size_t>();
        lines.push_back(view["lines"].at(at));
        texts.push_back(base_texts.at(at));
      }
    }
    json made = next;
    made["lines"] = lines;
    if (!every_line) {
      std::string text;
      for (std::size_t i = 0; i < texts.size(); ++i) text += (i > 0 ? "\n" : "") + texts[i];
      made["plain_text"] = text;
    }
    view = made;
  }

  bool shows_line(const std::string& line) const {
    if (view.is_null()) return false;
    return ("\n" + view["plain_text"].get<std::string>() + "\n").find("\n" + line + "\n") !=
           std::string::npos;
  }
};

// Reads until `done` holds (each pushed view taken into `watched`), giving
// the other messages read on the way.
template <typename Done>
std::vector<json> read_until(WsTestClient& client, WatchedView& watched, Done done) {
  std::vector<json> others;
  while (!done(others)) {
    json message = client.read_json();
    if (message["type"] == "view" || message["type"] == "view_changes") {
      watched.take(message);
    } else {
      others.push_back(std::move(message));
    }
  }
  return others;
}

json watch_message(const std::string& id) {
  return {{"type", "watch"}, {"session_id", id}, {"start_line", nullptr}, {"line_count", kLines}};
}

bool has_ack(const std::vector<json>& others, const std::string& text) {
  for (const auto& message : others) {
    if (message["type"] == "ack" && message["message"] == text) return true;
  }
  return false;
}

// Watches `id` and reads until the watch is answered and its first view has come.
void watch_until_first_view(WsTestClient& client, const std::string& id, WatchedView& watched) {
  client.send_text(watch_message(id).dump());
  read_until(client, watched,
             [&](const auto& others) { return has_ack(others, "watching") && watched.whole > 0; });
}

TEST_F(WsViewPushesTest, AWatchedScreenComesWholeThenAsChangesThatMakeItExactly) {
  TempDir folder;
  WsTestClient client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  // A screen full of lines, of which the next command changes a few.
  client.ask({{"type", "input"}, {"session_id", id}, {"data", "seq 1000 1150\n"}});
  ASSERT_TRUE(wait_for_line(client, id, "1150"));
  WatchedView watched;
  watch_until_first_view(client, id, watched);

  client.send_text(json{{"type", "input"}, {"session_id", id}, {"data", "echo mark$((40+2))er\n"}}.dump());
  read_until(client, watched, [&](const auto&) { return watched.shows_line("mark42er"); });
  EXPECT_EQ(watched.whole, 1) << "after the first view, only changes";
  EXPECT_GT(watched.changes, 0);

  // Once the shell is still, what the changes made is what a snapshot of the same lines shows, its
  // lines written as cells: the newest state is always pushed, so a snapshot that shows more is soon
  // caught up with.
  bool same = false;
  for (const auto limit = Clock::now() + std::chrono::seconds(10); !same && Clock::now() < limit;) {
    client.send_text(json{{"type", "snapshot"}, {"session_id", id}, {"line_count", kLines}}.dump());
    // The echo's input may be acknowledged only now, after its output was pushed.
    const auto is_reply = [](const json& message) { return message["type"] != "ack"; };
    const auto others =
        read_until(client, watched, [&](const auto& read) { return std::ranges::any_of(read, is_reply); });
    const json& reply = *std::ranges::find_if(others, is_reply);
    ASSERT_EQ(reply["type"], "terminal");
    same = with_cells(watched.view) == reply["terminal"];
  }
  EXPECT_TRUE(same) << watched.view.dump();

  // Nothing changes, nothing is pushed: the next message is the ping's answer.
  EXPECT_EQ(client.ask({{"type", "ping"}})["message"], "pong");
}

// A page watches again often: what it has already is not sent again whole.
TEST_F(WsViewPushesTest, AWatchAskedAgainIsAnsweredWithWhatChanged) {
  TempDir folder;
  WsTestClient client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  WatchedView watched;
  watch_until_first_view(client, id, watched);
  client.send_text(json{{"type", "input"}, {"session_id", id}, {"data", "echo ask$((1+1))again\n"}}.dump());
  read_until(client, watched, [&](const auto&) { return watched.shows_line("ask2again"); });

  // The echo itself may have come whole, where that was smaller than its changes.
  const int whole = watched.whole;
  const int changes = watched.changes;
  client.send_text(watch_message(id).dump());
  read_until(client, watched, [&](const auto& others) {
    return has_ack(others, "watching") && (watched.whole > whole || watched.changes > changes);
  });
  EXPECT_EQ(watched.whole, whole) << "answered with the whole view again";
  EXPECT_TRUE(watched.shows_line("ask2again"));
}

TEST_F(WsViewPushesTest, AnUnwatchedSessionIsNoLongerPushedAndUnknownSessionsAreRefused) {
  TempDir folder;
  WsTestClient client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  WatchedView watched;
  watch_until_first_view(client, id, watched);
  client.send_text(json{{"type", "unwatch"}, {"session_id", id}}.dump());
  read_until(client, watched, [&](const auto& others) { return has_ack(others, "not watching"); });

  client.send_text(json{{"type", "input"}, {"session_id", id}, {"data", "echo gone\n"}}.dump());
  EXPECT_EQ(client.read_json()["message"], "input sent");
  // wait_for_line reads every reply as a snapshot's: a pushed view would break it.
  EXPECT_TRUE(wait_for_line(client, id, "gone"));

  const std::string unknown = "6f1c1d2e-0000-4000-8000-000000000001";
  EXPECT_EQ(client.ask(watch_message(unknown))["message"], "unknown session " + unknown);
}

// What a client asked for is let go of once it leaves, whatever the budget's room; what a client
// still watching holds as its base stays, so its next push is still only what changed.
TEST_F(WsViewPushesTest, AClientThatLeavesLeavesNothingHeldForIt) {
  TempDir folder;
  WsTestClient staying = open_client();
  const std::string id = create_shell(staying, folder.path().string());
  std::optional<WsTestClient> leaving = open_client();
  leaving->ask({{"type", "input"}, {"session_id", id}, {"data", "seq 1 3000\n"}});
  ASSERT_TRUE(wait_for_line(*leaving, id, "3000"));
  WatchedView watched;
  watch_until_first_view(staying, id, watched);
  const auto budget = state_.workspace->registry().view_budget();
  const std::size_t staying_bytes = snapshot_bytes(*state_.workspace->registry().shared_snapshot(
      *SessionId::parse(id), ReplyWindow{std::nullopt, kLines}));

  leaving->send_text(
      json{{"type", "watch"}, {"session_id", id}, {"start_line", 0}, {"line_count", 3000}}.dump());
  while (leaving->read_json()["type"] != "view") {
  }
  EXPECT_GT(budget->kept_bytes(), 3 * staying_bytes) << "the large window is kept while watched";
  leaving.reset();
  EXPECT_TRUE(test_support::eventually([&] { return budget->kept_bytes() < 2 * staying_bytes; },
                                       std::chrono::seconds(10)))
      << budget->kept_bytes() << " bytes kept after the client left";

  const int whole = watched.whole;
  staying.send_text(json{{"type", "input"}, {"session_id", id}, {"data", "echo stays\n"}}.dump());
  read_until(staying, watched, [&](const auto&) { return watched.shows_line("stays"); });
  EXPECT_EQ(watched.whole, whole) << "the staying client's base was let go of";
}

// A cursor that moves alone, the cursor hidden, the keys' and mouse's modes: each is pushed, as a
// few lines at most, never as the whole view.
TEST_F(WsViewPushesTest, ACursorOrModeChangeThatTouchesNoTextIsPushedSmall) {
  TempDir folder;
  WsTestClient client = open_client();
  const std::string id = create_shell(client, folder.path().string());
  // Without echo, each Enter only lets the next step run: nothing else on the screen changes.
  client.ask({{"type", "input"},
              {"session_id", id},
              {"data",
               "stty -echo; echo st''ill; read a; printf '\\033[?1h\\033[?1000h'; read b; "
               "printf '\\033[3;7H'; read c; printf '\\033[?25l'; read d; stty echo\n"}});
  ASSERT_TRUE(wait_for_line(client, id, "still"));
  WatchedView watched;
  watch_until_first_view(client, id, watched);

  const auto step = [&](const std::string& what, auto shown, std::size_t most_lines) {
    SCOPED_TRACE(what);
    client.send_text(json{{"type", "input"}, {"session_id", id}, {"data", "\n"}}.dump());
    read_until(client, watched, [&](const auto&) { return shown(watched.view); });
    EXPECT_EQ(watched.last_type, "view_changes");
    EXPECT_LE(watched.last_lines, most_lines);
  };
  step(
      "modes",
      [](const json& view) {
        return view.value("application_cursor_keys", false) && view.value("mouse_reports", 0) == 1000;
      },
      0);
  step(
      "cursor moved",
      [](const json& view) {
        const std::uint64_t row = view["total_lines"].get<std::uint64_t>() -
                                  view["rows"].get<std::uint64_t>() + 2 -
                                  view["line_offset"].get<std::uint64_t>();
        return view["cursor"]["row"] == row && view["cursor"]["column"] == 6;
      },
      2);
  step(
      "cursor hidden", [](const json& view) { return view["cursor"]["hidden"] == true; }, 1);
}

}  // namespace
}  // namespace brovanthe
