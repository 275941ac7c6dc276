/*
 * Pins the JSON written for workspaces, sessions, cursors, lines and whole terminal views.
 * json_forms writes a value as compact text, as the same text through the writer's interface, and
 * as a relay text whose members are in alphabetical order; golden rows hold the expected compact
 * and relay bytes. A line can be written cell by cell or as runs of cells alike, and the later
 * tests cover how runs are formed, where the plain text comes from, how large a view may get, and
 * that the two compact paths agree.
 */
#include "protocol/terminal_views_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json_forms.h"
#include "test_support/snapshot_cells.h"

namespace brovanthe {
namespace {

// The ids are macros because the expected texts are built by joining neighbouring string literals,
// which a constant could not take part in.
#define ID "67e55044-10b1-426f-9247-bb680e5fe0c8"
#define OTHER_VIEW_ID "00000000-0000-4000-8000-00000000000a"

// Read in upper case: the writers must bring it back to the lower-case hyphenated form.
const SessionId kViewId = *SessionId::parse("67E55044-10B1-426F-9247-BB680E5FE0C8");
const SessionId kOtherViewId = *SessionId::parse(OTHER_VIEW_ID);

// Besides being an ordinary space, this cell serves as the filler after a wide cell, where it
// stands for the right half and is left out when the line is written as runs.
const SnapshotCell kBlankCell{" ", Rgb{225, 232, 240}, Rgb{12, 18, 24}, false, false, false};
// The seventh value is the wide flag. Width comes from this flag and not from the character.
const SnapshotCell kWideCell{"🚀", Rgb{225, 232, 240}, Rgb{12, 18, 24}, false, false, false, true};
// Members in the order the compact text writes them. The `wide` and `strikeout` members are absent
// because a cell without them does not mention them. The same text serves as the first run of a
// line, since a run of one such cell writes the same members as the cell does.
const std::string kBlankCellText =
    R"({"text":" ","fg":[225,232,240],"bg":[12,18,24],"bold":false,"italic":false,"underlined":false})";
// The same cell with its members in alphabetical order, as the relay text has them.
const std::string kBlankCellRelay =
    R"({"bg":[12,18,24],"bold":false,"fg":[225,232,240],"italic":false,"text":" ","underlined":false})";

// One cell on a line with the marks given.
SnapshotLine marked(const SnapshotCell& cell, bool continues_above, bool wraps_early) {
  // Cells carry no line marks, so these are set on the finished line. In the written text a mark
  // appears after the cells or runs, and only when it is true.
  SnapshotLine line = line_of_cells(std::vector<SnapshotCell>{cell});
  line.continues_above = continues_above;
  line.wraps_early = wraps_early;
  return line;
}

// The common starting point of the terminal rows: no lines, all input modes left at their
// defaults, and a text of its own. Tests change single fields of a copy, so a new value here
// alters the expected text of many rows at once.
TerminalSnapshot relay_snapshot() {
  TerminalSnapshot snapshot;
  snapshot.id = kViewId;
  snapshot.title = "codex";
  snapshot.target = TerminalTarget::Codex;
  snapshot.cwd = "C:\\work";
  snapshot.command = "codex";
  snapshot.columns = 120;
  snapshot.rows = 30;
  // The largest unsigned 64-bit number; a writer that went through a signed type would print -1.
  snapshot.line_offset = 18446744073709551615ULL;
  // This is 2^53 + 1, the first whole number a double cannot hold. Passing through one would turn
  // the final 3 into a 2.
  snapshot.total_lines = 9007199254740993ULL;
  // A text held by the snapshot is written as it stands, even when lines are present: the window
  // rows still expect "$ ls\n" although their lines hold other characters.
  snapshot.plain_text = "$ ls\n";
  snapshot.cursor = {1, 2, true};
  snapshot.connected = true;
  return snapshot;
}

TEST(TerminalViewsJsonTest, WritesEachViewInBothForms) {
  // The channels have one, two and three digits, so each printed width of a number occurs. The
  // wide flag is not set, so no `wide` member is expected although the character is Chinese.
  SnapshotCell styled{"中", Rgb{0, 255, 9}, Rgb{10, 100, 200}, true, true, true};
  TerminalSnapshot window = relay_snapshot();
  // The empty line must still give an empty array. In the second line the two cells differ in both
  // colours and all three flags, so the second run has to write its full style, and the cells and
  // runs forms hold the same elements.
  window.lines = {SnapshotLine{}, line_of_cells(std::vector<SnapshotCell>{kBlankCell, styled})};
  // The cursor's hidden flag, connected and alternate_screen all have the opposite value from
  // relay_snapshot, so both values of each get written.
  window.cursor = {0, 2, false};
  window.connected = false;
  window.alternate_screen = true;
  // With all modes set, their members follow alternate_screen. The rows without modes expect none
  // of them, so a mode at its default is left out and not written as false or 0.
  TerminalSnapshot with_modes = relay_snapshot();
  with_modes.input_modes = {.application_cursor_keys = true,
                            .application_keypad = true,
                            .mouse_reports = 1002,
                            .mouse_sgr = true,
                            .at_shell_prompt = true};
  // One mode set alone must bring just its own member, which shows that the modes are left out one
  // by one and not as a group.
  TerminalSnapshot with_mouse_only = relay_snapshot();
  with_mouse_only.input_modes.mouse_reports = 1000;

  const GoldenCase cases[] = {
      {"empty workspace", json_forms(WorkspaceSnapshot{}), R"({"active_session_id":null,"windows":[]})",
       R"({"active_session_id":null,"windows":[]})"},
      {"workspace with windows",
       json_forms(WorkspaceSnapshot{
           kOtherViewId,
           {WorkspaceWindow{kViewId, "one", TerminalTarget::Shell, "/home", "bash", true, false},
            WorkspaceWindow{kOtherViewId, "two", TerminalTarget::Quenderly, "", "", false, true}}}),
       R"({"active_session_id":")" OTHER_VIEW_ID R"(","windows":[)"
       R"({"session_id":")" ID
       R"(","title":"one","target":"shell","cwd":"/home","command":"bash","connected":true,"focused":false},)"
       R"({"session_id":")" OTHER_VIEW_ID
       R"(","title":"two","target":"quenderly","cwd":"","command":"","connected":false,"focused":true}]})",
       R"({"active_session_id":")" OTHER_VIEW_ID R"(","windows":[)"
       R"({"command":"bash","connected":true,"cwd":"/home","focused":false,"session_id":")" ID
       R"(","target":"shell","title":"one"},)"
       R"({"command":"","connected":false,"cwd":"","focused":true,"session_id":")" OTHER_VIEW_ID
       R"(","target":"quenderly","title":"two"}]})"},
      {"line without cells", json_forms(SnapshotLine{}, LineForm::runs), R"({"runs":[]})", R"({"runs":[]})"},
      {"line without cells, as cells", json_forms(SnapshotLine{}, LineForm::cells), R"({"cells":[]})",
       R"({"cells":[]})"},
      {"default blank cell", json_forms(line_of_cells(std::vector{kBlankCell}), LineForm::cells),
       R"({"cells":[)" + kBlankCellText + "]}", R"({"cells":[)" + kBlankCellRelay + "]}"},
      {"styled cell", json_forms(line_of_cells(std::vector{styled}), LineForm::cells),
       R"({"cells":[{"text":"中","fg":[0,255,9],"bg":[10,100,200],"bold":true,"italic":true,"underlined":true}]})",
       R"({"cells":[{"bg":[10,100,200],"bold":true,"fg":[0,255,9],"italic":true,"text":"中","underlined":true}]})"},
      {"wide cell, the line's last: no right half after it",
       json_forms(line_of_cells(std::vector{kWideCell}), LineForm::cells),
       R"({"cells":[{"text":"🚀","fg":[225,232,240],"bg":[12,18,24],"bold":false,"italic":false,"underlined":false,)"
       R"("wide":true}]})",
       R"({"cells":[{"bg":[12,18,24],"bold":false,"fg":[225,232,240],"italic":false,"text":"🚀","underlined":false,)"
       R"("wide":true}]})"},
      {"struck cell, then one that is not",
       json_forms(line_of_cells(std::vector<SnapshotCell>{
                      SnapshotCell{.text = "s", .fg = {225, 232, 240}, .bg = {12, 18, 24}, .strikeout = true},
                      kBlankCell}),
                  LineForm::runs),
       R"({"runs":[{"text":"s","fg":[225,232,240],"bg":[12,18,24],"bold":false,"italic":false,"underlined":false,)"
       R"("strikeout":true},{"text":" ","strikeout":false}]})",
       R"({"runs":[{"bg":[12,18,24],"bold":false,"fg":[225,232,240],"italic":false,"strikeout":true,"text":"s",)"
       R"("underlined":false},{"strikeout":false,"text":" "}]})"},
      {"line that goes on from the line above", json_forms(marked(kBlankCell, true, false), LineForm::runs),
       R"({"runs":[)" + kBlankCellText + R"(],"continues_above":true})",
       R"({"continues_above":true,"runs":[)" + kBlankCellRelay + "]}"},
      {"line the screen wrapped one column early",
       json_forms(marked(kBlankCell, false, true), LineForm::runs),
       R"({"runs":[)" + kBlankCellText + R"(],"wraps_early":true})",
       R"({"runs":[)" + kBlankCellRelay + R"(],"wraps_early":true})"},
      {"line the screen wrapped one column early, as cells",
       json_forms(marked(kBlankCell, false, true), LineForm::cells),
       R"({"cells":[)" + kBlankCellText + R"(],"wraps_early":true})",
       R"({"cells":[)" + kBlankCellRelay + R"(],"wraps_early":true})"},
      {"shown cursor", json_forms(SnapshotCursor{0, 2, false}), R"({"row":0,"column":2,"hidden":false})",
       R"({"column":2,"hidden":false,"row":0})"},
      {"pty session with escaped texts",
       json_forms(SessionInfo{kViewId, "say \"hi\"", TerminalTarget::Claude, "C:\\work\\app",
                              "claude --resume", SessionTransport::pty, "\x1b[0m终端\r\n\x7f/", true, ""}),
       R"({"id":")" ID
       R"(","title":"say \"hi\"","target":"claude","cwd":"C:\\work\\app","command":"claude --resume",)"
       R"("transport":"pty","output":"\u001b[0m终端\r\n)"
       "\x7f"
       R"(/","connected":true})",
       R"({"command":"claude --resume","connected":true,"cwd":"C:\\work\\app","id":")" ID
       R"(","output":"\u001b[0m终端\r\n)"
       "\x7f"
       R"(/","target":"claude","title":"say \"hi\"","transport":"pty"})"},
      {"snapshot-transport session",
       json_forms(SessionInfo{kOtherViewId, "", TerminalTarget::Brindaq, "", "", SessionTransport::snapshot,
                              "", false, ""}),
       R"({"id":")" OTHER_VIEW_ID
       R"(","title":"","target":"brindaq","cwd":"","command":"","transport":"snapshot","output":"","connected":false})",
       R"({"command":"","connected":false,"cwd":"","id":")" OTHER_VIEW_ID
       R"(","output":"","target":"brindaq","title":"","transport":"snapshot"})"},
      {"terminal without lines, numbers above 2^53", json_forms(relay_snapshot()),
       R"({"id":")" ID
       R"(","title":"codex","target":"codex","cwd":"C:\\work","command":"codex","columns":120,"rows":30,)"
       R"("line_offset":18446744073709551615,"total_lines":9007199254740993,"lines":[],"plain_text":"$ ls\n",)"
       R"("cursor":{"row":1,"column":2,"hidden":true},"connected":true,"alternate_screen":false})",
       R"({"alternate_screen":false,"columns":120,"command":"codex","connected":true,"cursor":{"column":2,"hidden":true,"row":1},"cwd":"C:\\work",)"
       R"("id":")" ID R"(","line_offset":18446744073709551615,"lines":[],"plain_text":"$ ls\n","rows":30,)"
       R"("target":"codex","title":"codex","total_lines":9007199254740993})"},
      {"terminal window with lines, as a reply writes them: cells", json_forms(window),
       R"({"id":")" ID
       R"(","title":"codex","target":"codex","cwd":"C:\\work","command":"codex","columns":120,"rows":30,)"
       R"("line_offset":18446744073709551615,"total_lines":9007199254740993,"lines":[{"cells":[]},{"cells":[)" +
           kBlankCellText +
           R"(,{"text":"中","fg":[0,255,9],"bg":[10,100,200],"bold":true,"italic":true,"underlined":true}]}],)"
           R"("plain_text":"$ ls\n","cursor":{"row":0,"column":2,"hidden":false},"connected":false,)"
           R"("alternate_screen":true})",
       R"({"alternate_screen":true,"columns":120,"command":"codex","connected":false,"cursor":{"column":2,"hidden":false,"row":0},"cwd":"C:\\work",)"
       R"("id":")" ID R"(","line_offset":18446744073709551615,"lines":[{"cells":[]},{"cells":[)" +
           kBlankCellRelay +
           R"(,{"bg":[10,100,200],"bold":true,"fg":[0,255,9],"italic":true,"text":"中","underlined":true}]}],)"
           R"("plain_text":"$ ls\n","rows":30,"target":"codex","title":"codex","total_lines":9007199254740993})"},
      {"terminal window with lines, as a view is pushed: runs", json_forms(window, LineForm::runs),
       R"({"id":")" ID
       R"(","title":"codex","target":"codex","cwd":"C:\\work","command":"codex","columns":120,"rows":30,)"
       R"("line_offset":18446744073709551615,"total_lines":9007199254740993,"lines":[{"runs":[]},{"runs":[)" +
           kBlankCellText +
           R"(,{"text":"中","fg":[0,255,9],"bg":[10,100,200],"bold":true,"italic":true,"underlined":true}]}],)"
           R"("plain_text":"$ ls\n","cursor":{"row":0,"column":2,"hidden":false},"connected":false,)"
           R"("alternate_screen":true})",
       R"({"alternate_screen":true,"columns":120,"command":"codex","connected":false,"cursor":{"column":2,"hidden":false,"row":0},"cwd":"C:\\work",)"
       R"("id":")" ID R"(","line_offset":18446744073709551615,"lines":[{"runs":[]},{"runs":[)" +
           kBlankCellRelay +
           R"(,{"bg":[10,100,200],"bold":true,"fg":[0,255,9],"italic":true,"text":"中","underlined":true}]}],)"
           R"("plain_text":"$ ls\n","rows":30,"target":"codex","title":"codex","total_lines":9007199254740993})"},
      {"terminal whose program set the key and mouse modes", json_forms(with_modes),
       R"({"id":")" ID
       R"(","title":"codex","target":"codex","cwd":"C:\\work","command":"codex","columns":120,"rows":30,)"
       R"("line_offset":18446744073709551615,"total_lines":9007199254740993,"lines":[],"plain_text":"$ ls\n",)"
       R"("cursor":{"row":1,"column":2,"hidden":true},"connected":true,"alternate_screen":false,)"
       R"("application_cursor_keys":true,"application_keypad":true,"mouse_reports":1002,"mouse_sgr":true,)"
       R"("at_shell_prompt":true})",
       R"({"alternate_screen":false,"application_cursor_keys":true,"application_keypad":true,"at_shell_prompt":true,)"
       R"("columns":120,)"
       R"("command":"codex","connected":true,"cursor":{"column":2,"hidden":true,"row":1},"cwd":"C:\\work",)"
       R"("id":")" ID
       R"(","line_offset":18446744073709551615,"lines":[],"mouse_reports":1002,"mouse_sgr":true,)"
       R"("plain_text":"$ ls\n","rows":30,"target":"codex","title":"codex","total_lines":9007199254740993})"},
      {"terminal whose program asked for mouse reports in the older form", json_forms(with_mouse_only),
       R"({"id":")" ID
       R"(","title":"codex","target":"codex","cwd":"C:\\work","command":"codex","columns":120,"rows":30,)"
       R"("line_offset":18446744073709551615,"total_lines":9007199254740993,"lines":[],"plain_text":"$ ls\n",)"
       R"("cursor":{"row":1,"column":2,"hidden":true},"connected":true,"alternate_screen":false,"mouse_reports":1000})",
       R"({"alternate_screen":false,"columns":120,"command":"codex","connected":true,"cursor":{"column":2,"hidden":true,"row":1},"cwd":"C:\\work",)"
       R"("id":")" ID R"(","line_offset":18446744073709551615,"lines":[],"mouse_reports":1000,)"
       R"("plain_text":"$ ls\n","rows":30,"target":"codex","title":"codex","total_lines":9007199254740993})"},
      {"transport name", json_forms(SessionTransport::snapshot), R"("snapshot")", R"("snapshot")"},
  };
  for (const GoldenCase& c : cases) expect_golden(c);
}

TEST(TerminalViewsJsonTest, ListsAreArraysInListOrder) {
  const std::vector<SessionInfo> empty;
  // The first session has the greater id, so a writer that sorted by id and did not keep the
  // list's order would fail here.
  const std::vector<SessionInfo> two = {
      SessionInfo{kViewId, "a", TerminalTarget::Shell, "", "", SessionTransport::pty, "", true, ""},
      SessionInfo{kOtherViewId, "b", TerminalTarget::Shell, "", "", SessionTransport::pty, "", true, ""}};
  const GoldenCase cases[] = {
      {"empty list", json_forms(empty), "[]", "[]"},
      {"two sessions", json_forms(two),
       R"([{"id":")" ID
       R"(","title":"a","target":"shell","cwd":"","command":"","transport":"pty","output":"","connected":true},)"
       R"({"id":")" OTHER_VIEW_ID
       R"(","title":"b","target":"shell","cwd":"","command":"","transport":"pty","output":"","connected":true}])",
       R"([{"command":"","connected":true,"cwd":"","id":")" ID
       R"(","output":"","target":"shell","title":"a","transport":"pty"},)"
       R"({"command":"","connected":true,"cwd":"","id":")" OTHER_VIEW_ID
       R"(","output":"","target":"shell","title":"b","transport":"pty"}])"},
  };
  for (const GoldenCase& c : cases) expect_golden(c);
}

// A line is written as runs of cells alike in style and width, each run's
// texts joined; a wide character's right half is left out, and a run holding
// a cell of several code points (or of none) counts each cell's code points;
// a run writes only the members of its style that differ from the run before.
TEST(TerminalViewsJsonTest, WritesALineAsRunsOfItsCells) {
  // red_a and red_b share a style and join into one run. bold_c differs from them in boldness
  // alone, so the run after the change writes just "bold":true, and the one after that just
  // "bold":false.
  const SnapshotCell red_a{"a", Rgb{255, 0, 0}, Rgb{12, 18, 24}, false, false, false};
  const SnapshotCell red_b{"b", Rgb{255, 0, 0}, Rgb{12, 18, 24}, false, false, false};
  const SnapshotCell bold_c{"c", Rgb{255, 0, 0}, Rgb{12, 18, 24}, true, false, false};
  // Unlike the style members, `wide` is not carried over from the run before. In the row of narrow
  // and wide characters the last run is only {"text":"b"}, with no "wide":false, so a run without
  // the member is narrow.
  const SnapshotCell red_wide{"中", Rgb{255, 0, 0}, Rgb{12, 18, 24}, false, false, false, true};
  // One cell of two code points, the letter and a combining accent. Joined text alone would not
  // show where such a cell ends, so its run has to list counts.
  const SnapshotCell accent{"e\u0301", Rgb{225, 232, 240}, Rgb{12, 18, 24}, false, false, false};
  // A cell of no code points adds nothing to the text and counts as 0. In the row of mixed cells,
  // [1,2,2,0,1] adds up to the six code points of the run's text.
  const SnapshotCell none{"", Rgb{225, 232, 240}, Rgb{12, 18, 24}, false, false, false};
  // Three bytes in UTF-8 but one code point, so it joins a run with spaces and needs no list of
  // counts.
  const SnapshotCell box{"─", Rgb{225, 232, 240}, Rgb{12, 18, 24}, false, false, false};
  // The full style, which a line's first run always writes because there is no earlier run to take
  // members from.
  const std::string kRed = R"("fg":[255,0,0],"bg":[12,18,24],"bold":false,"italic":false,"underlined":false)";
  const std::string kPlain =
      R"("fg":[225,232,240],"bg":[12,18,24],"bold":false,"italic":false,"underlined":false)";
  // Three emoji held together by two joiners make five code points in one wide cell. Next to a
  // rocket of one code point the counts are [1,5]; the right halves do not appear in them.
  const SnapshotCell family{
      "👩‍👩‍👧", Rgb{225, 232, 240}, Rgb{12, 18, 24}, false, false, false, true};
  struct Case {
    std::string name;
    std::vector<SnapshotCell> cells;
    std::string runs;
  };
  // A right half is known by its place after a wide cell and not by its content: bold_c and red_b
  // vanish there although they hold letters and one has another style. Since they are skipped,
  // they do not break the run either, and the two wide characters around bold_c still join. A wide
  // cell at the end of the line needs no right half after it.
  const Case cases[] = {
      {"cells alike", {red_a, red_b, red_a}, R"([{"text":"aba",)" + kRed + "}]"},
      {"a change of style",
       {red_a, bold_c, red_b},
       R"([{"text":"a",)" + kRed + R"(},{"text":"c","bold":true},{"text":"b","bold":false}])"},
      {"wide characters with their right halves, the last one's cut off",
       {kWideCell, kBlankCell, kWideCell, kBlankCell, kWideCell},
       R"([{"text":"🚀🚀🚀",)" + kPlain + R"(,"wide":true}])"},
      {"a right half in any style is left out",
       {red_wide, bold_c, red_wide, red_b},
       R"([{"text":"中中",)" + kRed + R"(,"wide":true}])"},
      {"narrow and wide characters of one style",
       {red_a, red_wide, kBlankCell, red_b},
       R"([{"text":"a",)" + kRed + R"(},{"text":"中","wide":true},{"text":"b"}])"},
      {"a character beyond ASCII shares a run", {box, box, kBlankCell}, R"([{"text":"── ",)" + kPlain + "}]"},
      {"cells of several code points or none among others of their look",
       {kBlankCell, accent, accent, none, kBlankCell},
       R"([{"text":" éé ",)" + kPlain + R"(,"cells":[1,2,2,0,1]}])"},
      {"a joined emoji among wide characters, then a change of look",
       {kWideCell, kBlankCell, family, kBlankCell, red_b},
       R"([{"text":"🚀👩‍👩‍👧",)" + kPlain +
           R"(,"wide":true,"cells":[1,5]},{"text":"b","fg":[255,0,0]}])"},
  };
  for (const Case& c : cases) {
    const JsonForms forms = json_forms(line_of_cells(c.cells), LineForm::runs);
    // The compact text is compared byte for byte, while the relay text is parsed first because its
    // members stand in another order.
    EXPECT_EQ(forms.compact, R"({"runs":)" + c.runs + "}") << c.name;
    EXPECT_EQ(forms.compact_through_interface, forms.compact) << c.name;
    EXPECT_EQ(nlohmann::json::parse(forms.relay), nlohmann::json::parse(forms.compact)) << c.name;
  }
}

// A render leaves its text in its lines alone: the text written is theirs
// joined, the same bytes as a snapshot that held it joined, in every form.
TEST(TerminalViewsJsonTest, AViewWhoseTextIsInItsLinesIsWrittenAsOneThatHeldItJoined) {
  TerminalSnapshot rendered = relay_snapshot();
  // Without a text of its own, the snapshot has to get its `plain_text` from the lines when it is
  // written.
  rendered.plain_text.clear();
  // A cell without text reads as a space, which gives "a b"; the line without cells gives an empty
  // line. The last cell holds a quote and a line break, both of which need escaping.
  rendered.lines = {line_of_cells(std::vector<SnapshotCell>{{"a"}, {""}, {"b"}}), SnapshotLine{},
                    line_of_cells(std::vector<SnapshotCell>{{"\"\n"}})};
  TerminalSnapshot joined = rendered;
  // Lines are joined by one "\n" with none after the last, so the break at the end here is the one
  // inside the last cell.
  joined.plain_text = "a b\n\n\"\n";
  for (const LineForm form : {LineForm::cells, LineForm::runs}) {
    const JsonForms from_lines = json_forms(rendered, form);
    const JsonForms from_text = json_forms(joined, form);
    EXPECT_EQ(from_lines.compact, from_text.compact);
    EXPECT_EQ(from_lines.compact_through_interface, from_text.compact_through_interface);
    EXPECT_EQ(from_lines.relay, from_text.relay);
    // The comparisons above would also pass if both texts were wrong in the same way, so the
    // expected member is looked for as well.
    EXPECT_NE(from_lines.compact.find(R"("plain_text":"a b\n\n\"\n")"), std::string::npos)
        << from_lines.compact;
  }
}

// A view costs about its text twice (the runs and the plain text) and its
// runs' styles, whatever its characters: a screen of emoji or of Chinese
// text is no dearer than one of ASCII.
TEST(TerminalViewsJsonTest, AViewCostsItsTextTwiceAndItsRuns) {
  const std::vector<std::string> characters = {"😀", "中", "x"};
  for (const std::string& character : characters) {
    const bool wide = character != "x";
    TerminalSnapshot view = relay_snapshot();
    // The text is dropped so that the size measured includes the one made from the lines and not
    // the short text of relay_snapshot.
    view.plain_text.clear();
    const std::size_t kLines = 160;
    const std::size_t kColumns = 80;
    for (std::size_t line = 0; line < kLines; ++line) {
      std::vector<SnapshotCell> cells;
      // A wide character takes two columns and brings its right half along, so each line has 80
      // cells whichever character fills it.
      for (std::size_t column = 0; column < kColumns; column += wide ? 2 : 1) {
        cells.push_back(
            SnapshotCell{character, Rgb{225, 232, 240}, Rgb{12, 18, 24}, false, false, false, wide});
        if (wide) cells.push_back(kBlankCell);
      }
      view.lines.push_back(line_of_cells(cells));
    }
    const JsonForms forms = json_forms(view, LineForm::runs);
    // All cells of a line look alike, so each line is one run and its style is paid for once. For
    // "x" the text is 160 * 80 characters and 159 line breaks, 12959 bytes, which allows 2 * 12959
    // + 160 * 120 = 45118 in all. Written cell by cell, the 12800 cells would take more than
    // ninety bytes each and go far past that. The snapshot's other fields have to fit into the
    // allowance too.
    const std::size_t kRunBytes = 120;
    EXPECT_LE(forms.compact.size(), 2 * plain_text_of(view).size() + kLines * kRunBytes) << character;
  }
}

// The compact text writes cells in pieces kept per style; the interface
// writes them member by member. Both must give the same bytes.
TEST(TerminalViewsJsonTest, LinesWrittenInPiecesEqualLinesWrittenMemberByMember) {
  // These cells share most of their style on purpose. `escaped` has the style of `bold` with text
  // that needs escaping, and `other_background` differs from it by one in a single channel, so a
  // piece kept for one style and used for the other would give wrong bytes.
  const SnapshotCell bold{"b", Rgb{1, 2, 3}, Rgb{4, 5, 6}, true, false, false};
  const SnapshotCell escaped{"\"\\\x01", Rgb{1, 2, 3}, Rgb{4, 5, 6}, true, false, false};
  const SnapshotCell other_background{"x", Rgb{1, 2, 3}, Rgb{4, 5, 7}, true, false, false};
  const SnapshotCell italic{"é", Rgb{1, 2, 3}, Rgb{4, 5, 6}, true, true, false};
  const SnapshotCell underlined{"", Rgb{1, 2, 3}, Rgb{4, 5, 6}, true, true, true};
  // In the fourth line the bold style comes back after another background, so a style already seen
  // is used again after a change. The last line ends on two wide cells side by side, where the
  // second stands in the place of the first one's right half.
  const std::vector<std::vector<SnapshotCell>> lines = {
      {},
      {kBlankCell},
      {kBlankCell, kBlankCell, kBlankCell},
      {bold, escaped, other_background, bold, italic, underlined, kBlankCell},
      {underlined, italic, italic, bold},
      {kWideCell, kBlankCell, kBlankCell, kWideCell, kWideCell},
  };
  for (const auto& cells : lines) {
    for (const bool continues_above : {false, true}) {
      for (const bool wraps_early : {false, true}) {
        SnapshotLine line = line_of_cells(cells);
        line.continues_above = continues_above;
        line.wraps_early = wraps_early;
        // Each line is written in both forms under all four settings of the marks, since the
        // members after the closing bracket depend on them.
        for (const LineForm form : {LineForm::cells, LineForm::runs}) {
          const JsonForms forms = json_forms(line, form);
          // No expected text is given: this proves that the two ways of writing agree, while the
          // golden rows above pin what the bytes are.
          EXPECT_EQ(forms.compact, forms.compact_through_interface);
          EXPECT_EQ(nlohmann::json::parse(forms.relay), nlohmann::json::parse(forms.compact));
        }
      }
    }
  }
}

TEST(TerminalViewsJsonTest, AppendsToWhatTheBufferAlreadyHolds) {
  // The prefix is not JSON, so the writer has to add to the string without clearing it, reading it
  // or putting a separator in between.
  std::string body = "prefix:";
  CompactJsonWriter out(body);
  write_json(out, SnapshotCursor{3, 4, false});
  EXPECT_EQ(body, R"(prefix:{"row":3,"column":4,"hidden":false})");
}

}  // namespace
}  // namespace brovanthe
