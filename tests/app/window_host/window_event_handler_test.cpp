/*
 * Checks how the window event handler turns events into calls on the window, the web view and the
 * loop. Fakes write their calls, and the window's and web view's release, into one shared list, so
 * order across objects can be compared; scripts sent to the page go into a second list. Clipboard
 * events take two steps: the handler asks the loop for a read, and a script follows once the test
 * answers it. Closing releases things in a fixed order, and later events must cope with their
 * absence.
 */
#include "app/window_host/window_event_handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pages/ui_text_catalog.h"
#include "remote_gateway/gateway_running.h"
#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using platform::ClipboardContent;
using platform::ClipboardImage;
using platform::WindowCursor;

// What the fakes were asked to do, in order.
using Calls = std::vector<std::string>;

class FakeWindow final : public DesktopWindowOps {
 public:
  explicit FakeWindow(Calls& calls) : calls_(calls) {}
  // The handler owns this fake, so its destruction marks the moment the handler lets the window
  // go.
  ~FakeWindow() override { calls_.push_back("window released"); }
  bool is_maximized() const override { return maximized_; }
  // Stores the state as well, because the handler's next toggle starts from is_maximized().
  void set_maximized(bool maximized) override {
    maximized_ = maximized;
    calls_.push_back(maximized ? "maximize" : "restore");
  }
  void minimize() override { calls_.push_back("minimize"); }
  void begin_drag(int hit_test_code) override { calls_.push_back("drag " + std::to_string(hit_test_code)); }
  void set_cursor(WindowCursor cursor) override {
    calls_.push_back("cursor " + std::to_string(static_cast<int>(cursor)));
  }
  // With this size and scale 1, the point (999, 799) is in the south-east corner and (500, 400) is
  // inside.
  PhysicalSize client_size() const override { return {1000, 800}; }
  double scale_factor() const override { return 1.0; }
  void focus() override { calls_.push_back("focus"); }

 private:
  Calls& calls_;
  // Starts maximized, so the first Maximize event restores.
  bool maximized_ = true;
};

class FakeWebView final : public DesktopWebViewOps {
 public:
  FakeWebView(Calls& calls, std::vector<std::string>& scripts) : calls_(calls), scripts_(scripts) {}
  ~FakeWebView() override { calls_.push_back("web view released"); }
  void evaluate_script(const std::string& script) override { scripts_.push_back(script); }

 private:
  Calls& calls_;
  std::vector<std::string>& scripts_;
};

// Clipboard reads are answered when the test says so, as the real loop answers them later.
class FakeLoop final : public DesktopLoopOps {
 public:
  FakeLoop(Calls& calls, std::optional<GatewayHandle>& gateway) : calls_(calls), gateway_(gateway) {}
  void exit(int code) override { calls_.push_back("exit " + std::to_string(code)); }
  void read_clipboard(std::function<void(ClipboardContent)> done) override {
    calls_.push_back("read clipboard");
    reads.push_back(std::move(done));
  }
  void cancel_folder_dialogs() override {
    // Records whether the gateway still exists at this moment, which shows the order of the
    // cancelling and the gateway's release.
    calls_.push_back(gateway_ ? "cancel dialogs, gateway held" : "cancel dialogs, gateway gone");
  }
  void answer_reads(const ClipboardContent& content) {
    // The waiting callbacks are moved out first, so a read requested by one of them joins a fresh
    // queue instead of changing the vector being walked.
    auto waiting = std::move(reads);
    for (auto& done : waiting) done(content);
  }

  std::vector<std::function<void(ClipboardContent)>> reads;

 private:
  Calls& calls_;
  // Refers to the fixture's own gateway, the one the handler is given too, so it sees the
  // handler's release.
  std::optional<GatewayHandle>& gateway_;
};

class WindowEventHandlerTest : public ::testing::Test {
 protected:
  WindowEventHandlerTest()
      : gateway_(std::in_place, nullptr, GatewayInfo{}),
        loop_(calls_, gateway_),
        handler_(std::make_unique<FakeWebView>(calls_, scripts_), std::make_unique<FakeWindow>(calls_),
                 gateway_, loop_, stop_, ui_log_file()) {}

  void handle(DesktopUserEvent event) { handler_.handle_window_event(WindowEvent(std::move(event))); }
  // Runs a whole paste: the event queues a read, and the answer makes the handler send its script.
  // Returns an empty string if none came, so the caller's comparison fails instead of front()
  // reading an empty vector.
  std::string paste_script(const ClipboardContent& content) {
    scripts_.clear();
    handle(PasteClipboard{"s-1"});
    loop_.answer_reads(content);
    EXPECT_EQ(scripts_.size(), 1u);
    return scripts_.empty() ? "" : scripts_.front();
  }
  std::filesystem::path ui_log_file() const { return dir_.path() / "brovanthe" / "desktop-ui.log"; }
  std::string ui_log() { return test_support::read_file(ui_log_file()); }
  // Strips each line up to its first "] ", leaving the message. Relies on log lines that contain
  // that mark and end in a newline.
  std::vector<std::string> ui_log_messages() {
    std::vector<std::string> messages;
    const std::string log = ui_log();
    std::size_t start = 0;
    while (start < log.size()) {
      const std::size_t end = log.find('\n', start);
      const std::string line = log.substr(start, end - start);
      messages.push_back(line.substr(line.find("] ") + 2));
      start = end + 1;
    }
    return messages;
  }

  // The order of these members matters. They are destroyed from the last up, so the handler goes
  // first, while the lists its fakes write to and the gateway and loop it refers to still exist.
  // The directory comes before the handler because the log path is built from it.
  test_support::TempDir dir_;
  Calls calls_;
  std::vector<std::string> scripts_;
  std::optional<GatewayHandle> gateway_;
  FakeLoop loop_;
  platform::ProgramStop stop_;
  WindowEventHandler handler_;
};

// The part before && makes the script do nothing on a page that has not defined the function.
constexpr const char* kStateTrue =
    "window.__desktopSetWindowState && window.__desktopSetWindowState({maximized:true});";
constexpr const char* kStateFalse =
    "window.__desktopSetWindowState && window.__desktopSetWindowState({maximized:false});";

TEST_F(WindowEventHandlerTest, PushWindowStateTellsThePageTheCurrentState) {
  handler_.push_window_state();
  EXPECT_EQ(scripts_, std::vector<std::string>{kStateTrue});
}

TEST_F(WindowEventHandlerTest, MaximizeTogglesAndReportsTheNewState) {
  handle(Maximize{});
  handle(Maximize{});
  EXPECT_EQ(calls_, (Calls{"restore", "maximize"}));
  EXPECT_EQ(scripts_, (std::vector<std::string>{kStateFalse, kStateTrue}));
}

TEST_F(WindowEventHandlerTest, WindowMessagesDriveTheWindow) {
  handle(Minimize{});
  handle(Minimize{});
  handle(DragWindow{});
  // Inside the borders a press starts no drag, so this adds no call; the two presses after it give
  // 10 and 17. A move sets the cursor even when it is the plain arrow.
  handle(MouseDown{500, 400});
  handle(MouseDown{-4, 20});
  handle(MouseDown{999, 799});
  handle(MouseMove{500, 400});
  handle(MouseMove{500, 0});
  handle(PageLoaded{});
  EXPECT_EQ(calls_,
            (Calls{"minimize", "minimize", "drag 2", "drag 10", "drag 17",
                   "cursor " + std::to_string(static_cast<int>(WindowCursor::Arrow)),
                   "cursor " + std::to_string(static_cast<int>(WindowCursor::ResizeNorthSouth)), "focus"}));
  // The loaded page learns the state the window is in; nothing before had a page to tell.
  EXPECT_EQ(scripts_, std::vector<std::string>{kStateTrue});
}

TEST_F(WindowEventHandlerTest, LocaleSendsTheResolvedCatalogue) {
  const auto expected = [](const std::string& locale) {
    return "window.__velmoraApplyLocale && window.__velmoraApplyLocale({\"locale\":\"" + locale +
           "\",\"text\":" + pages::ui_text_catalog_json(pages::ui_text_catalog(locale)) + "});";
  };
  // Blank and unknown locales resolve to zh, and " EN " to en, so space and case around the name
  // do not count.
  handle(Locale{""});
  handle(Locale{" EN "});
  handle(Locale{"fr"});
  EXPECT_EQ(scripts_, (std::vector<std::string>{expected("zh"), expected("en"), expected("zh")}));
}

TEST_F(WindowEventHandlerTest, CheckClipboardAnswersWhetherPasteHasAnything) {
  struct Case {
    const char* name;
    ClipboardContent content;
    bool available;
  };
  const Case cases[] = {
      {"empty", {}, false},
      {"white space only", {"  \n\t\u3000", std::nullopt}, false},
      {"text", {" hi ", std::nullopt}, true},
      {"image only", {std::nullopt, ClipboardImage{1, 1, {1, 2, 3, 4}}}, true},
      {"image with blank text", {"", ClipboardImage{0, 0, {}}}, true},
  };
  for (const Case& c : cases) {
    scripts_.clear();
    // The quotes in the session id must arrive escaped, or they would end the string in the
    // script.
    handle(CheckClipboard{"id \"7\""});
    loop_.answer_reads(c.content);
    const std::string expected =
        std::string("window.__desktopSetPasteAvailability && window.__desktopSetPasteAvailability(") +
        "{\"session_id\":\"id \\\"7\\\"\",\"available\":" + (c.available ? "true" : "false") + "});";
    EXPECT_EQ(scripts_, std::vector<std::string>{expected}) << c.name;
  }
}

TEST_F(WindowEventHandlerTest, PasteDeliversTextAndImageOrWarnsOfTheFailure) {
  const std::string prefix = "window.__desktopPasteFromNative && window.__desktopPasteFromNative(";
  EXPECT_EQ(paste_script({}), prefix + R"({"session_id":"s-1","text":"","jpg_base64":null});)");
  // Blank text is delivered as it stands, though the availability check reports it as nothing to
  // paste.
  EXPECT_EQ(paste_script({"  ", std::nullopt}),
            prefix + R"({"session_id":"s-1","text":"  ","jpg_base64":null});)");
  EXPECT_EQ(paste_script({"a\nb\"", std::nullopt}),
            prefix + R"({"session_id":"s-1","text":"a\nb\"","jpg_base64":null});)");

  const std::string both = paste_script({"caption", ClipboardImage{1, 1, {255, 0, 0, 255}}});
  // "/9j/" is base64 for FF D8 FF, the first bytes of a JPEG. The comparison stops there because
  // the bytes after it depend on the encoder.
  const std::string with_image = prefix + R"({"session_id":"s-1","text":"caption","jpg_base64":"/9j/)";
  EXPECT_EQ(both.substr(0, with_image.size()), with_image) << both;

  // Two pixels need 8 bytes and have 7. The text is dropped along with the image, and the page
  // gets just the warning.
  EXPECT_EQ(paste_script({"lost", ClipboardImage{2, 1, std::vector<std::uint8_t>(7)}}),
            R"(console.warn("clipboard image layout is invalid");)");
  EXPECT_EQ(paste_script({"lost", ClipboardImage{0, 0, {}}}),
            R"(console.warn("failed to encode clipboard image");)");
}

// The program's stop comes first: calls to outside services and unpacks under way give up, so the
// gateway's release need not wait for them.
TEST_F(WindowEventHandlerTest, CloseRequestsTheStopAndReleasesWebViewWindowAndGatewayInOrder) {
  // Puts the stop request into the same list, so its place before the releases can be compared.
  stop_.on_request([this] { calls_.push_back("stop requested"); });
  handle(Close{});
  EXPECT_EQ(calls_, (Calls{"stop requested", "web view released", "window released",
                           "cancel dialogs, gateway held", "exit 0"}));
  EXPECT_FALSE(gateway_.has_value());
  EXPECT_EQ(ui_log_messages(), (std::vector<std::string>{"desktop close requested", "webview dropped",
                                                         "window dropped", "gateway dropped"}));
}

// Should the loop end some other way, the web view must still go before the window holding it.
TEST_F(WindowEventHandlerTest, AHandlerReleasedWithoutTheCloseReleasesTheWebViewFirst) {
  {
    // The inner scope ends this handler without a close, so no stop, dialog cancelling or exit is
    // recorded. The fixture's own handler is still alive and adds nothing.
    WindowEventHandler unclosed(std::make_unique<FakeWebView>(calls_, scripts_),
                                std::make_unique<FakeWindow>(calls_), gateway_, loop_, stop_, ui_log_file());
  }
  EXPECT_EQ(calls_, (Calls{"web view released", "window released"}));
}

TEST_F(WindowEventHandlerTest, EventsAfterTheCloseFindNothingToActOn) {
  handler_.handle_window_event(CloseRequested{});
  // Drops the first close's calls, so the list below holds just what came later.
  calls_.clear();
  for (DesktopUserEvent late :
       std::vector<DesktopUserEvent>{MouseMove{0, 0}, MouseDown{0, 0}, Maximize{}, Minimize{}, DragWindow{},
                                     PageLoaded{}, CheckClipboard{"s"}, PasteClipboard{"s"}, Locale{"en"}}) {
    handle(late);
  }
  // A second close still cancels dialogs and exits, but it has nothing left to release, so the log
  // gains the request line alone.
  handle(Close{});
  handler_.push_window_state();
  EXPECT_EQ(calls_, (Calls{"cancel dialogs, gateway gone", "exit 0"}));
  EXPECT_TRUE(scripts_.empty());
  EXPECT_EQ(ui_log_messages(),
            (std::vector<std::string>{"desktop close requested", "webview dropped", "window dropped",
                                      "gateway dropped", "desktop close requested"}));
}

TEST_F(WindowEventHandlerTest, AClipboardAnswerAfterTheCloseEvaluatesNothing) {
  // Both reads are queued before the close and answered after it, so their callbacks run when the
  // web view is gone and must notice that.
  handle(CheckClipboard{"s"});
  handle(PasteClipboard{"s"});
  handle(Close{});
  loop_.answer_reads({"text", std::nullopt});
  EXPECT_TRUE(scripts_.empty());
}

}  // namespace
}  // namespace brovanthe
