/*
 * Checks how read_codex_transcript finds the file of a session and turns its messages into one
 * text. Three helpers build the JSON lines: a user message, an agent message and the meta line
 * that carries an id. A file is found by its name or, failing that, by an id in its first lines,
 * and text that yields no message gives nullopt.
 */
#include "agents/codex_transcript.h"

#include <gtest/gtest.h>

#include "fixture_home.h"

namespace brovanthe::agents {
namespace {

using testing::FixtureHome;

// The text goes into the JSON as it is, so callers must escape it: "\\n" in a test is JSON's
// escape for a newline, while a real newline would break the line in two.
std::string user(const std::string& text) {
  return R"({"type":"event_msg","payload":{"type":"user_message","message":")" + text + "\"}}\n";
}
std::string agent(const std::string& text) {
  return R"({"type":"event_msg","payload":{"type":"agent_message","message":")" + text + "\"}}\n";
}
std::string meta(const std::string& id) {
  return R"({"type":"session_meta","payload":{"id":")" + id + "\"}}\n";
}

TEST(CodexTranscriptTest, MessagesTrimmedLabelledAndJoined) {
  FixtureHome home;
  // Only four of these lines are well-formed messages, and the user text " \\n " trims to nothing,
  // so three remain. Another outer type, a message that is a number and a line that is not JSON
  // are skipped without ending the read.
  home.write(".codex/sessions/2025/rollout-abc.jsonl",
             meta("abc") + user("  hello  ") + user(" \\n ") + agent("hi\\nthere") +
                 R"({"type":"response_item","payload":{"type":"user_message","message":"hidden"}})"
                 "\n" +
                 R"({"type":"event_msg","payload":{"type":"agent_message","message":7}})"
                 "\n" +
                 "not json\n" + agent("bye"));
  // The bytes are the labels, U+203A for the user and U+2022 for the agent. The id is trimmed too,
  // and the newline inside a message is kept.
  EXPECT_EQ(read_codex_transcript(" abc ", home.path()),
            "\xE2\x80\xBA hello\n\n\xE2\x80\xA2 hi\nthere\n\n\xE2\x80\xA2 bye");
}

TEST(CodexTranscriptTest, NameMatchBeatsContentMatch) {
  // The walk's order within a folder is the file system's: swapping the two
  // folders makes sure that one layout meets the content match first.
  for (auto [content_folder, name_folder] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
    FixtureHome home;
    home.write(std::string(".codex/sessions/") + content_folder + "/by-content.jsonl",
               meta("id-1") + user("from content"));
    // The meta line names another id, so only the file name can match.
    home.write(std::string(".codex/sessions/") + name_folder + "/rollout-id-1.jsonl",
               meta("other") + user("from name"));
    EXPECT_EQ(read_codex_transcript("id-1", home.path()), "\xE2\x80\xBA from name")
        << "content match in " << content_folder;
  }
}

TEST(CodexTranscriptTest, ContentMatchOnlyWithinTwentyLines) {
  FixtureHome home;
  std::string filler;
  for (int i = 0; i < 19; ++i) filler += "{}\n";
  home.write(".codex/sessions/line20.jsonl", filler + meta("at-20") + user("twenty"));
  home.write(".codex/sessions/line21.jsonl", filler + "{}\n" + meta("at-21") + user("twenty-one"));
  EXPECT_EQ(read_codex_transcript("at-20", home.path()), "\xE2\x80\xBA twenty");
  EXPECT_EQ(read_codex_transcript("at-21", home.path()), std::nullopt);
}

TEST(CodexTranscriptTest, InvalidUtf8EndsTheTranscript) {
  FixtureHome home;
  // The name gives the match; what stands before the bad line is kept and what follows is lost.
  home.write(".codex/sessions/s-1.jsonl", user("first") + "\xFF\n" + user("lost"));
  EXPECT_EQ(read_codex_transcript("s-1", home.path()), "\xE2\x80\xBA first");
}

TEST(CodexTranscriptTest, NothingToShow) {
  FixtureHome home;
  home.write(".codex/sessions/quiet.jsonl", meta("quiet") + user("   "));
  EXPECT_EQ(read_codex_transcript("quiet", home.path()), std::nullopt) << "no message";
  EXPECT_EQ(read_codex_transcript("absent", home.path()), std::nullopt) << "no file";
}

TEST(CodexTranscriptTest, BlankIdFindsNothing) {
  FixtureHome home;
  // Every file name "contains" the empty text: a blank id must not get that far.
  home.write(".codex/sessions/a b.jsonl", user("anything"));
  // The last three bytes are U+3000, the ideographic space, so trimming must know more than ASCII
  // blanks.
  EXPECT_EQ(read_codex_transcript(" \t\xE3\x80\x80", home.path()), std::nullopt);
  EXPECT_EQ(read_codex_transcript("", home.path()), std::nullopt);
}

TEST(CodexTranscriptTest, OnlyACodexSessionHasOne) {
  FixtureHome home;
  home.write(".codex/sessions/rollout-conv.jsonl", user("hello"));
  // Runs over the full list of targets, so one added there is covered as well.
  for (const TerminalTarget target : kAllTerminalTargets) {
    const auto expected =
        target == TerminalTarget::Codex ? std::optional<std::string>("\xE2\x80\xBA hello") : std::nullopt;
    EXPECT_EQ(session_transcript(target, "conv", home.path()), expected) << target_name(target);
  }
}

}  // namespace
}  // namespace brovanthe::agents
