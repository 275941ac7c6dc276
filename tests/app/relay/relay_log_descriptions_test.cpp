/*
 * Checks the one-line descriptions of relay messages that go into the log. Requests and replies
 * are described by kind, session and size, and free text is passed through a truncation that also
 * escapes control characters, so a message can't spread over several log lines. What is typed into
 * a terminal, uploaded or shown appears only as a length.
 */
#include "app/relay/relay_log_descriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brovanthe {
namespace {

using Client = WsClientMessage;
using Server = WsServerMessage;

// Initialized before kIdText, so it can't be parsed from that constant; the two literals must stay
// equal.
const SessionId kId = *SessionId::parse("6f1c1d2e-0000-4000-8000-000000000001");
const std::string kIdText = "6f1c1d2e-0000-4000-8000-000000000001";

// Takes a string and not a char, since "界" is three bytes in UTF-8.
std::string repeat(const std::string& unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

TEST(RelayLogDescriptionsTest, TruncationCountsCharactersNotBytesAndKeepsOneLine) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string logged;
  };
  // The limit counts characters of the input, before escaping: of three line breaks with limit 2,
  // two are kept and written as four characters. Three "界" are nine bytes and still fit a limit of
  // 3. Text exactly at the limit gets no dots. The explicit length 7 keeps the NUL, at which the
  // literal would otherwise end.
  const std::vector<Case> cases = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc..."},
      {repeat("界", 4), 3, repeat("界", 3) + "..."},
      {"", 0, ""},
      {"a\nb\r\n[0] forged", 64, "a\\nb\\r\\n[0] forged"},
      {std::string("\t\x1b[2J\x7f\0", 7) + "\u0085\u2028\u2029", 64,
       "\\x09\\x1b[2J\\x7f\\x00\\x85\\u2028\\u2029"},
      {"\n\n\n", 2, "\\n\\n..."},
  };
  for (const auto& c : cases) EXPECT_EQ(truncate_for_log(c.text, c.limit), c.logged) << c.text;
}

TEST(RelayLogDescriptionsTest, RequestsAreDescribedWithoutWhatIsTyped) {
  struct Case {
    Client message;
    std::string description;
  };
  // A folder is cut after 48 characters and a title after 32 when a session is created, but a
  // rename shows all 40 of its title. Missing values leave the bare name, as in "cwd=".
  // "password123" and the return make 12 bytes, and only that number is logged. The size of an
  // upload is that of its encoded text, 4 for "QUJD". The two numbers of a snapshot request are
  // left out.
  const std::vector<Case> cases = {
      {{Client::ListSessions{}}, "list_sessions"},
      {{Client::CreateSession{TerminalTarget::Quenderly, {}, {}}},
       "create_session target=Quenderly cwd= title="},
      {{Client::CreateSession{TerminalTarget::Shell, repeat("c", 49), repeat("t", 32)}},
       "create_session target=Shell cwd=" + repeat("c", 48) + "... title=" + repeat("t", 32)},
      {{Client::CreateSession{TerminalTarget::Codex, "/w", repeat("t", 33)}},
       "create_session target=Codex cwd=/w title=" + repeat("t", 32) + "..."},
      {{Client::Focus{kId}}, "focus session=" + kIdText},
      {{Client::CloseSession{kId}}, "close session=" + kIdText},
      {{Client::Rename{kId, repeat("名", 40)}}, "rename session=" + kIdText + " title=" + repeat("名", 40)},
      {{Client::Resize{kId, 120, 40}}, "resize session=" + kIdText + " cols=120 rows=40"},
      {{Client::Input{kId, "password123\r"}}, "input session=" + kIdText + " bytes=12"},
      {{Client::UploadImage{kId, repeat("f", 40), "QUJD"}},
       "upload_image session=" + kIdText + " file=" + repeat("f", 32) + "... bytes=4"},
      {{Client::Snapshot{kId, 3, 5}}, "snapshot session=" + kIdText},
      {{Client::Ping{}}, "ping"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_client_message(c.message), c.description);
}

TEST(RelayLogDescriptionsTest, RepliesAreDescribedByTheirSizes) {
  TerminalSnapshot terminal;
  terminal.id = kId;
  terminal.plain_text = repeat("界", 10);
  SessionInfo session;
  session.id = kId;
  struct Case {
    Server message;
    std::string description;
  };
  // Despite its name, chars counts bytes: ten "界" of three bytes each give 30. Paths and error
  // texts are cut after 64 characters, so 65 of them already bring the dots.
  const std::vector<Case> cases = {
      {{Server::Sessions{{session, session}}}, "sessions count=2"},
      {{Server::Session{session}}, "session " + kIdText},
      {{Server::Terminal{terminal}}, "terminal " + kIdText + " chars=30 lines=0"},
      {{Server::ImageStored{kId, repeat("p", 65)}},
       "image_stored session=" + kIdText + " path=" + repeat("p", 64) + "..."},
      {{Server::Workspace{WorkspaceSnapshot{kId, {WorkspaceWindow{}}}}}, "workspace windows=1"},
      {{Server::Ack{"pong"}}, "ack pong"},
      // An error may quote what the phone sent.
      {{Server::Error{repeat("e", 200)}}, "error " + repeat("e", 64) + "..."},
      {{Server::Error{"bad\nline"}}, "error bad\\nline"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_server_message(c.message), c.description);
}

}  // namespace
}  // namespace brovanthe
