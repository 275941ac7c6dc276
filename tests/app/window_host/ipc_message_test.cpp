/*
 * Checks how text messages from the page become window events. Parsing yields an event or nothing,
 * and handling posts an event just when parsing gave one. Page loads reach the same poster by
 * their own function. The accepted and the ignored messages sit in two tables that mirror each
 * other at the limits.
 */
#include "app/window_host/ipc_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace brovanthe {
namespace {

struct WindowMessageCase {
  const char* message;
  std::optional<DesktopUserEvent> expected;
};

// Keeps posted events in order, so a test can also see that nothing was posted.
class RecordingPoster final : public DesktopEventPoster {
 public:
  void post(DesktopUserEvent event) override { posted.push_back(std::move(event)); }
  std::vector<DesktopUserEvent> posted;
};

TEST(IpcMessage, EachWindowMessageNamesItsEvent) {
  // Colon and comma both end a field: "locale:en,zh" yields "en", and "mousemove:1:2" reads like
  // "mousemove:1,2". The first field picks the event, and fields beyond those it needs are
  // dropped. An argument may be empty, but its separator must be there. Coordinates may carry a
  // sign and reach both ends of the 32-bit range.
  const WindowMessageCase cases[] = {
      {"minimize", Minimize{}},
      {"maximize", Maximize{}},
      {"drag_window", DragWindow{}},
      {"close", Close{}},
      // Further fields after a plain message are ignored.
      {"close:now", Close{}},
      {"minimize,1,2", Minimize{}},
      {"check_clipboard:abc-123", CheckClipboard{"abc-123"}},
      {"check_clipboard:", CheckClipboard{""}},
      {"paste_clipboard:s1", PasteClipboard{"s1"}},
      {"paste_clipboard:s1:extra", PasteClipboard{"s1"}},
      {"locale:", Locale{""}},
      {"locale:en,zh", Locale{"en"}},
      {"locale:EN", Locale{"EN"}},
      {"mousedown:12,+7", MouseDown{12, 7}},
      {"mousedown:-4,20", MouseDown{-4, 20}},
      {"mousemove:0,0", MouseMove{0, 0}},
      {"mousemove:1,2,3", MouseMove{1, 2}},
      {"mousemove:1:2", MouseMove{1, 2}},
      {"mousedown:2147483647,-2147483648", MouseDown{2147483647, -2147483648}},
  };
  for (const WindowMessageCase& c : cases) {
    EXPECT_EQ(parse_ipc_message(c.message), c.expected) << c.message;
  }
}

TEST(IpcMessage, MalformedAndUnknownMessagesAreIgnored) {
  // Names must match exactly, in case and without spaces. A coordinate must be a whole decimal
  // number with at least one digit and nothing around it; one past either 32-bit limit drops the
  // message instead of being clamped.
  const char* ignored[] = {
      "",
      "Close",
      "closed",
      "MINIMIZE",
      " close",
      "check_clipboard",
      "paste_clipboard",
      "locale",
      "mousedown",
      "mousedown:12",
      "mousedown:12,",
      "mousedown:,7",
      "mousedown:1.5,3",
      "mousedown:12,-",
      "mousedown:+,3",
      "mousedown:2147483648,0",
      "mousedown:0,-2147483649",
      "mousemove:0x1,2",
      "mousemove: 1,2",
      "mousemove:1 ,2",
      "mousemove:1,2a",
      "window:close",
  };
  for (const char* message : ignored) {
    EXPECT_EQ(parse_ipc_message(message), std::nullopt) << message;
  }
}

TEST(IpcMessage, HandlingPostsOnlyWhatParses) {
  RecordingPoster poster;
  handle_ipc_message(poster, "maximize");
  // Lacks the second coordinate, so it must leave no trace between its neighbours.
  handle_ipc_message(poster, "mousedown:12");
  handle_ipc_message(poster, "paste_clipboard:s");
  EXPECT_EQ(poster.posted, (std::vector<DesktopUserEvent>{Maximize{}, PasteClipboard{"s"}}));
}

TEST(IpcMessage, OnlyAFinishedLoadPostsPageLoaded) {
  RecordingPoster poster;
  on_page_load(poster, PageLoadKind::Started, "http://127.0.0.1:48080/");
  EXPECT_TRUE(poster.posted.empty());
  on_page_load(poster, PageLoadKind::Finished, "http://127.0.0.1:48080/");
  EXPECT_EQ(poster.posted, (std::vector<DesktopUserEvent>{PageLoaded{}}));
}

}  // namespace
}  // namespace brovanthe
