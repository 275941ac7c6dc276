// The program itself, run as a user runs it on a desktop: an X server with a window manager, a
// signed-in user, a shell at work. The page's own close button ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "remote_gateway/gateway_fixture.h"
#include "shell/web_main/program_home.h"
#include "shell/web_main/program_process.h"
#include "shell/web_main/window_run/x_screen.h"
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

// The program started under the display for a signed-in user, with its gateway on a port of its own.
class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gdk_init_check(nullptr, nullptr)) << "no display";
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
  eventually([] { return frame_mismatches(ScreenShot()).empty(); }, 30s);
  const ScreenShot shot;
  shot.keep_if_asked("PROGRAM_WINDOW_SCREENSHOT");
  EXPECT_EQ(frame_mismatches(shot), "");

  // The close button, rightmost in the title bar, sends "close" through window.ipc.postMessage.
  const std::string close_button = std::to_string(shot.width() - 8 - 17) + " 20";
  ASSERT_EQ(std::system(("xdotool mousemove " + close_button + " click 1").c_str()), 0);
  ASSERT_EQ(program_->wait_for_exit(30s), 0) << program_->standard_error();
  // The web view's helper processes end on their own once the program has gone, later under load;
  // the shell and its command would still run after any wait.
  EXPECT_EQ(stray_children({}, 10s), std::vector<pid_t>{});
  EXPECT_THROW(TestClient{port_}, boost::system::system_error) << "the port is closed";

  std::vector<std::string> expected = test_support::start_lines();
  expected.insert(expected.end(),
                  {"remote gateway started", "desktop health check ok",
                   "desktop shell url=" + origin() + "/desktop", "native window created", "webview created",
                   "desktop close requested", "webview dropped", "window dropped", "gateway dropped"});
  EXPECT_EQ(ui_log_lines(), expected);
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
