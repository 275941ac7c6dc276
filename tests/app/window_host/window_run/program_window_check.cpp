// The program itself, run as a user runs it on a desktop: an X server with a window manager, a
// signed-in user, a shell at work. The page's own close button ends it.
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program/program_home.h"
#include "app/program/program_process.h"
#include "app/window_host/window_run/x_screen.h"
#include "remote_gateway/gateway_fixture.h"
#include "test_support/eventually.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;
using test_support::Probe;
using test_support::ProgramProcess;
using test_support::Rgb;
using test_support::ScreenShot;
using test_support::stray_children;
using test_support::TestClient;

// The page's title bar (its panel colour over the background) and the background itself, which
// is the window's own colour too.
constexpr Rgb kTitleBar{14, 24, 34};
constexpr Rgb kBackground{6, 16, 24};

// Where a maximised window without a system frame shows the page's frame on the screen: the title
// bar along the top edge, the background in the margins around the pane at the other edges.
std::vector<Probe> frame_probes(int width, int height) {
  return {{"top-left (title bar)", 1, 1, kTitleBar},
          {"top-right (title bar)", width - 2, 1, kTitleBar},
          {"left edge (background)", 3, height / 2, kBackground},
          {"bottom edge (background)", width / 2, height - 3, kBackground}};
}

std::string frame_mismatches(const ScreenShot& shot) {
  return test_support::mismatches(shot, frame_probes(shot.width(), shot.height()));
}

constexpr const char* kOtherBase = "http://lan-host.invalid:48080";

// Runs a shell command line; its standard output.
std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  if (!pipe) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  return output;
}

bool xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

// A window's place and size on the screen.
struct WindowBox {
  int x = 0, y = 0, width = 0, height = 0;
};

std::optional<WindowBox> window_box(Window window) {
  std::istringstream lines(command_output("xdotool getwindowgeometry --shell " + std::to_string(window)));
  WindowBox box;
  int found = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    int* field = name == "X"        ? &box.x
                 : name == "Y"      ? &box.y
                 : name == "WIDTH"  ? &box.width
                 : name == "HEIGHT" ? &box.height
                                    : nullptr;
    if (field == nullptr) continue;
    *field = std::stoi(line.substr(equals + 1));
    ++found;
  }
  if (found != 4) return std::nullopt;
  return box;
}

// Whether the window manager holds the window maximised.
bool maximised(Window window) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Atom vertical = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &left, &data) != Success) {
    return false;
  }
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  const bool found = data != nullptr && std::find(atoms, atoms + count, vertical) != atoms + count;
  if (data != nullptr) XFree(data);
  return found;
}

std::string describe(const std::optional<WindowBox>& box) {
  if (!box) return "no window";
  return std::to_string(box->width) + "x" + std::to_string(box->height) + " at " + std::to_string(box->x) +
         "," + std::to_string(box->y);
}

// The brightest pixel's mean of red, green and blue in a rectangle of the screen.
int brightest(const ScreenShot& shot, int left, int top, int width, int height) {
  int most = 0;
  for (int y = std::max(0, top); y < std::min(shot.height(), top + height); ++y) {
    for (int x = std::max(0, left); x < std::min(shot.width(), left + width); ++x) {
      const Rgb c = shot.at(x, y);
      most = std::max(most, (c.red + c.green + c.blue) / 3);
    }
  }
  return most;
}

// The pixels of a rectangle of the screen, to tell two drawings of a control apart.
std::vector<int> pixels(const ScreenShot& shot, int left, int top, int width, int height) {
  std::vector<int> values;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const Rgb c =
          x >= 0 && y >= 0 && x < shot.width() && y < shot.height() ? shot.at(x, y) : Rgb{-1, -1, -1};
      values.insert(values.end(), {c.red, c.green, c.blue});
    }
  }
  return values;
}

// Waits while the X server's requests are answered: the test owns the clipboard and serves it.
bool serving_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  return eventually(
      [&] {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        return condition();
      },
      limit);
}

// The program started under the display for a signed-in user, with its gateway on a port of its own.
class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTK rather than GDK alone: the tests that paste own the clipboard.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    ASSERT_TRUE(test_support::wait_for_window_manager());
    // Pairing links on another base stand for the LAN address that a phone would use.
    test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port_), kOtherBase);
    // Signed in, so the page shows its frame rather than the sign-in screen.
    std::filesystem::create_directories(ui_log_.parent_path());
    std::ofstream(ui_log_.parent_path() / "velmora-state.json")
        << R"({"user_id": "tester", "user_name": "tester"})";
    // Nothing reaches an outside service: both addresses refuse connections.
    auto environment =
        test_support::program_environment(dir_.path(), "http://127.0.0.1:9", "http://127.0.0.1:9");
    environment["DISPLAY"] = std::getenv("DISPLAY");
    program_.emplace(BROVANTHE_PROGRAM, std::vector<std::string>{}, dir_.path(), environment);
  }

  // Nothing of the program may write into the folder while it is removed. One still running is
  // stopped as a user stops it, which ends its shells: killed, it would leave them to the
  // terminal's hang-up, and a shell would save its history there. The web view's helpers, which
  // keep the page's storage there, end on their own once the program has gone.
  void TearDown() override {
    if (program_ && !program_->wait_for_exit(0ms)) {
      program_->signal(SIGTERM);
      EXPECT_EQ(program_->wait_for_exit(30s), 0) << program_->standard_error();
    }
    stray_children();
  }

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The UI log's lines without the health check's waits, whose number varies.
  std::vector<std::string> ui_log_lines() const {
    std::vector<std::string> lines = test_support::ui_log_lines(ui_log_);
    std::erase_if(lines,
                  [](const std::string& line) { return line.starts_with("desktop health check pending: "); });
    return lines;
  }

  // Once the UI log has `line` while the program runs; false when the program ended before.
  bool logged_while_running(const std::string& line) {
    bool logged = false;
    eventually(
        [&] {
          const auto lines = ui_log_lines();
          logged = std::find(lines.begin(), lines.end(), line) != lines.end();
          return logged || program_->wait_for_exit(0ms).has_value();
        },
        60s);
    return logged && !program_->wait_for_exit(0ms).has_value();
  }

  test_support::TempDir dir_;
  std::uint16_t port_ = test_support::free_loopback_port();
  std::filesystem::path ui_log_ = dir_.path() / "data" / "brovanthe" / "desktop-ui.log";
  std::optional<ProgramProcess> program_;
};

TEST_F(ProgramWindowTest, ShowsTheFrameAndTheCloseButtonEndsEverything) {
  ASSERT_TRUE(logged_while_running("webview created")) << program_->standard_error();
  // Where a phone opens the pages, as without a window.
  EXPECT_NE(program_->standard_output().find(std::string("From other devices:\n") + "  desktop page  " +
                                             kOtherBase + "/desktop\n" + "  control page  " + kOtherBase +
                                             "/control\n"),
            std::string::npos)
      << program_->standard_output();

  // A shell running a long command: closing the window must end both.
  ASSERT_TRUE(test_support::open_shell_running(port_, "sleep 300"));

  // The page paints its frame once it has loaded and asked for the signed-in user.
  ASSERT_TRUE(eventually([] { return frame_mismatches(ScreenShot()).empty(); }, 30s))
      << frame_mismatches(ScreenShot());
  const ScreenShot shot;
  shot.keep_if_asked("PROGRAM_WINDOW_SCREENSHOT");
  EXPECT_EQ(frame_mismatches(shot), "");

  // The close button, rightmost in the title bar, sends "close" through window.ipc.postMessage.
  const std::string close_button = std::to_string(shot.width() - 8 - 17) + " 20";
  ASSERT_EQ(std::system(("xdotool mousemove " + close_button + " click 1").c_str()), 0);
  ASSERT_EQ(program_->wait_for_exit(30s), 0) << program_->standard_error();
  // The web view's helper processes end on their own once the program has gone, later under load;
  // the shell and its command would still run after any wait.
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
  EXPECT_THROW(TestClient{port_}, boost::system::system_error) << "the port is closed";

  std::vector<std::string> expected = test_support::start_lines();
  expected.insert(expected.end(),
                  {"remote gateway started", "desktop health check ok",
                   "desktop shell url=" + origin() + "/desktop", "native window created", "webview created",
                   "desktop close requested", "webview dropped", "window dropped", "gateway dropped"});
  EXPECT_EQ(ui_log_lines(), expected);
}

// The page's hooks into its window, driven as a user drives them, one step after another in the
// same window: the context menu's Paste (its availability, then text and an image from the
// clipboard), the window's state, a move drag and an edge-resize drag, and the language chosen on
// the sign-in screen after signing out.
TEST_F(ProgramWindowTest, TheHostHooksServeThePage) {
  ASSERT_TRUE(logged_while_running("webview created")) << program_->standard_error();
  const auto session = test_support::open_shell_running(port_, "sleep 300");
  ASSERT_TRUE(session);
  ASSERT_TRUE(eventually([] { return frame_mismatches(ScreenShot()).empty(); }, 30s))
      << frame_mismatches(ScreenShot());
  const int width = ScreenShot().width();
  const auto terminal_text = [&] {
    return TestClient(port_).send(boost::beast::http::verb::get, "/api/terminal/" + *session).body();
  };
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  // The program's window, which has the focus once its page has loaded.
  const Window window = std::strtoul(command_output("xdotool getactivewindow").c_str(), nullptr, 10);
  ASSERT_NE(window, 0u);

  // The context menu opens where the pane is pressed; its Paste button is the second.
  constexpr int kMenuX = 640, kMenuY = 450;
  const auto open_menu = [] { return xdotool("mousemove 640 300 click 1 mousemove 640 450 click 3"); };
  const auto paste_brightness = [] { return brightest(ScreenShot(), kMenuX + 17, kMenuY + 47, 30, 18); };
  const auto paste = [&](const std::string& wanted) -> std::string {
    if (!open_menu()) return "no right click";
    // Served while the window asks whether there is anything to paste.
    serving_until([&] { return paste_brightness() > 170; }, 5s);
    if (!xdotool("mousemove " + std::to_string(kMenuX + 40) + " " + std::to_string(kMenuY + 56) + " click 1"))
      return "no click on Paste";
    if (!serving_until([&] { return terminal_text().find(wanted) != std::string::npos; }, 20s))
      return "the pane never showed " + wanted;
    return "";
  };

  // The maximise button's drawing, the window maximised, and where it is drawn.
  std::vector<int> maximised_button;
  std::optional<WindowBox> restored;
  const auto maximise_button = [](const WindowBox& box) {
    return std::make_pair(box.x + box.width - 80, box.y + 6);
  };

  struct Case {
    const char* name;
    std::function<std::string()> run;
  };
  const Case cases[] = {
      {"Paste is offered only with something on the clipboard",
       [&]() -> std::string {
         if (!open_menu()) return "no right click";
         if (!serving_until([&] { return paste_brightness() < 150; }, 10s))
           return "Paste still offered, brightness " + std::to_string(paste_brightness());
         return "";
       }},
      {"the context menu's Paste types the clipboard's text",
       [&] {
         gtk_clipboard_set_text(clipboard, "pasted-from-the-window", -1);
         return paste("pasted-from-the-window");
       }},
      {"the context menu's Paste uploads the clipboard's image and types its path",
       [&] {
         GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 32, 24);
         gdk_pixbuf_fill(image, 0xd03020ff);
         gtk_clipboard_set_image(clipboard, image);
         g_object_unref(image);
         std::string failed = paste(".jpg\\\"");
         if (failed.empty() && terminal_text().find(".brovanthe-uploads/") == std::string::npos)
           failed = "the path typed is not an upload's: " + terminal_text();
         return failed;
       }},
      {"the maximise button restores the window",
       [&]() -> std::string {
         const ScreenShot shot;
         const auto [x, y] = maximise_button({0, 0, shot.width(), shot.height()});
         maximised_button = pixels(shot, x, y, 34, 28);
         if (!maximised(window)) return "not maximised at the start";
         xdotool("mousemove " + std::to_string(x + 17) + " " + std::to_string(y + 14) + " click 1");
         if (!eventually([&] { return !maximised(window); }, 10s)) return "still maximised";
         restored = window_box(window);
         return restored ? "" : "no window";
       }},
      {"a drag on the title bar moves the window, and its page shows it restored",
       [&]() -> std::string {
         if (!restored) return "no restored window";
         const WindowBox before = *restored;
         const int x = std::max(before.x, 0) + 700, y = std::max(before.y, 0) + 20;
         xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) +
                 " mousedown 1 sleep 0.3 mousemove " + std::to_string(x - 200) + " " +
                 std::to_string(y + 20) + " sleep 0.3 mousemove " + std::to_string(x - 400) + " " +
                 std::to_string(y + 40) + " sleep 0.5 mouseup 1");
         const auto moved = [&] {
           restored = window_box(window);
           return restored && std::abs(restored->x - (before.x - 400)) <= 8 &&
                  std::abs(restored->y - (before.y + 40)) <= 8 && restored->width == before.width;
         };
         if (!eventually(moved, 10s)) return "from " + describe(before) + " to " + describe(restored);
         const auto [bx, by] = maximise_button(*restored);
         if (pixels(ScreenShot(), bx, by, 34, 28) == maximised_button)
           return "the page kept the maximised look";
         return "";
       }},
      {"a drag on the right edge resizes the window",
       [&]() -> std::string {
         if (!restored) return "no restored window";
         const WindowBox before = *restored;
         const int x = before.x + before.width - 2, y = std::max(before.y, 0) + 300;
         xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) +
                 " mousedown 1 sleep 0.3 mousemove " + std::to_string(x - 60) + " " + std::to_string(y) +
                 " sleep 0.3 mousemove " + std::to_string(x - 120) + " " + std::to_string(y) +
                 " sleep 0.5 mouseup 1");
         const auto resized = [&] {
           restored = window_box(window);
           return restored && std::abs(restored->width - (before.width - 120)) <= 8 &&
                  restored->x == before.x;
         };
         if (!eventually(resized, 10s)) return "from " + describe(before) + " to " + describe(restored);
         return "";
       }},
      {"the maximise button maximises the window again, and its page shows it so",
       [&]() -> std::string {
         if (!restored) return "no restored window";
         const auto [bx, by] = maximise_button(*restored);
         xdotool("mousemove " + std::to_string(bx + 17) + " " + std::to_string(by + 14) + " click 1");
         if (!eventually([&] { return maximised(window) && frame_mismatches(ScreenShot()).empty(); }, 10s))
           return "not maximised: " + frame_mismatches(ScreenShot());
         // Away from the button, which lights up under the pointer.
         xdotool("mousemove 640 450");
         const ScreenShot shot;
         const auto [x, y] = maximise_button({0, 0, shot.width(), shot.height()});
         if (!eventually([&] { return pixels(ScreenShot(), x, y, 34, 28) == maximised_button; }, 5s))
           return "the maximise button drawn otherwise than before";
         return "";
       }},
      {"after signing out, EN on the sign-in screen switches the page through the window",
       [&]() -> std::string {
         // Sign-out: left of the account's menus and buttons, whose Chinese labels are two glyphs wide.
         xdotool("mousemove " + std::to_string(width - 402) + " 20 click 1");
         if (!eventually([] { return !near(ScreenShot().at(640, 20), kTitleBar); }, 10s))
           return "still signed in";
         const auto chosen = [](Rgb c) { return c.blue > 90 && c.blue > c.green + 50; };
         const auto english = [&] { return ScreenShot().at(width - 73, 27); };
         const auto chinese = [&] { return ScreenShot().at(width - 118, 27); };
         if (!eventually([&] { return chosen(chinese()) && !chosen(english()); }, 10s))
           return "中文 not the chosen language: " + describe(chinese()) + " " + describe(english());
         xdotool("mousemove " + std::to_string(width - 88) + " 38 click 1");
         if (!eventually([&] { return chosen(english()) && !chosen(chinese()); }, 10s))
           return "EN not chosen: " + describe(english()) + " " + describe(chinese());
         return "";
       }},
  };
  const char* shots = std::getenv("PROGRAM_WINDOW_SCREENSHOTS");
  int step = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(), "") << c.name;
    if (shots != nullptr) ScreenShot().save(std::string(shots) + "/step-" + std::to_string(++step) + ".png");
  }
}

// Text selected in a pane while a command is half typed, then the rest typed, as a user does it in
// the window: the shell runs the whole line, never the half.
TEST_F(ProgramWindowTest, KeysTypedOverASelectionRunTheWholeLine) {
  ASSERT_TRUE(logged_while_running("webview created")) << program_->standard_error();
  const auto session = test_support::open_shell_running(port_, "echo RE''ADY");
  ASSERT_TRUE(session);
  ASSERT_TRUE(eventually([] { return frame_mismatches(ScreenShot()).empty(); }, 30s))
      << frame_mismatches(ScreenShot());
  const auto terminal_text = [&] {
    return TestClient(port_).send(boost::beast::http::verb::get, "/api/terminal/" + *session).body();
  };
  const std::filesystem::path half = dir_.path() / "f1";
  const std::string command = "echo HALF > " + half.string();
  // A click in the pane gives it the keys.
  ASSERT_TRUE(xdotool("mousemove 640 450 click 1"));
  ASSERT_TRUE(xdotool("type --delay 30 '" + command + "'"));
  ASSERT_TRUE(eventually([&] { return terminal_text().find(command) != std::string::npos; }, 20s))
      << terminal_text();

  // The pane's first rows (the command that printed READY, READY, the half command), once the pane
  // has drawn the half command: the same for half a second.
  const auto first_rows = [] { return pixels(ScreenShot(), 20, 85, 400, 80); };
  std::vector<int> drawn = first_rows();
  ASSERT_TRUE(eventually(
      [&] {
        std::this_thread::sleep_for(500ms);
        std::vector<int> now = first_rows();
        const bool settled = now == drawn;
        drawn = std::move(now);
        return settled;
      },
      20s));
  // A drag over them selects their text, which shows highlighted.
  ASSERT_TRUE(
      xdotool("mousemove 40 100 mousedown 1 sleep 0.2 mousemove 120 120 sleep 0.2 mousemove 200 140 "
              "sleep 0.2 mouseup 1"));
  ASSERT_TRUE(eventually([&] { return first_rows() != drawn; }, 10s)) << "no text selected";

  ASSERT_TRUE(xdotool("type x"));
  ASSERT_TRUE(xdotool("key Return"));
  const std::filesystem::path whole = dir_.path() / "f1x";
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(whole); }, 20s)) << terminal_text();
  EXPECT_FALSE(std::filesystem::exists(half)) << "the half line ran";
}

// A pane's full-screen button gives that pane the keys, though a press in the other pane had them
// just before: what is typed next runs in the pane shown, not in the hidden one.
TEST_F(ProgramWindowTest, TheFullScreenPaneGetsTheKeys) {
  ASSERT_TRUE(logged_while_running("webview created")) << program_->standard_error();
  const auto first = test_support::open_shell_running(port_, "echo first");
  const auto second = test_support::open_shell_running(port_, "echo second");
  ASSERT_TRUE(first && second);
  const auto terminal_text = [&](const std::string& id) {
    return TestClient(port_).send(boost::beast::http::verb::get, "/api/terminal/" + id).body();
  };
  // Two panes side by side leave the background between them, in the middle of the screen; one
  // pane alone covers it.
  const auto two_panes = [] {
    const ScreenShot shot;
    const int w = shot.width(), h = shot.height();
    return near(shot.at(w / 2, h / 2), kBackground) && !near(shot.at(w / 4, h / 2), kBackground) &&
           !near(shot.at(w * 3 / 4, h / 2), kBackground);
  };
  ASSERT_TRUE(eventually(two_panes, 30s)) << "the second pane never showed";
  const int width = ScreenShot().width();

  // A press in the first pane's terminal, then the second pane's full-screen button: the second of
  // its two buttons from the right end of its head (12 px of workspace margin, the card's border and
  // 10 px of padding, then two 24 px buttons 4 px apart), in the middle of the head's 24 px row.
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(width / 4) + " 400 click 1"));
  ASSERT_TRUE(xdotool("mousemove " + std::to_string(width - 12 - 1 - 10 - 24 - 4 - 12) + " 71 click 1"));
  ASSERT_TRUE(eventually([&] { return !near(ScreenShot().at(width / 2, 400), kBackground); }, 10s))
      << "no pane went full screen";
  ASSERT_TRUE(xdotool("type --delay 30 \"echo meant''-for-the-second\""));
  ASSERT_TRUE(xdotool("key Return"));
  EXPECT_TRUE(eventually(
      [&] { return terminal_text(*second).find("meant-for-the-second") != std::string::npos; }, 20s))
      << "the second pane:\n"
      << terminal_text(*second) << "\nthe first pane:\n"
      << terminal_text(*first);
  EXPECT_EQ(terminal_text(*first).find("meant"), std::string::npos) << terminal_text(*first);
}

// A stop request while the program still starts, before its window's loop runs, still closes
// the window in order and ends the program with 0, not by the signal.
TEST_F(ProgramWindowTest, SigtermDuringTheStartRunsTheCloseSequence) {
  // Logged before the health check, the window and its loop.
  ASSERT_TRUE(logged_while_running("remote gateway started")) << program_->standard_error();
  program_->signal(SIGTERM);
  ASSERT_EQ(program_->wait_for_exit(30s), 0) << program_->standard_error();
  const std::vector<std::string> lines = ui_log_lines();
  const std::vector<std::string> ending{"desktop close requested", "webview dropped", "window dropped",
                                        "gateway dropped"};
  ASSERT_GE(lines.size(), ending.size());
  EXPECT_EQ(std::vector(lines.end() - ending.size(), lines.end()), ending);
}

}  // namespace
}  // namespace brovanthe
