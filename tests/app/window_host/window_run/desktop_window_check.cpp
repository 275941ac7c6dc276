// Opens the real desktop window under an X server with a window manager and checks it as a
// user would meet it: maximised, undecorated, painted in the window's colours, the page loaded
// with window.ipc.postMessage, page messages carried out, and a "close" from the page ending
// the loop with 0 after the close sequence. Exit 0 on success, 77 without a display.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window_host/desktop_window_run.h"
#include "app/window_host/window_run/x_screen.h"
#include "fakes/loopback_http_server.h"
#include "platform/desktop/main_loop.h"
#include "remote_gateway/gateway_running.h"
#include "test_support/temp_dir.h"

namespace {

using brovanthe::fakes::HttpReply;
using brovanthe::fakes::ReceivedRequest;
using brovanthe::test_support::ScreenShot;
using brovanthe::test_support::wait_for_window_manager;

// A gateway worker waiting in the folder dialog when the window closes.
std::thread dialog_worker;
std::optional<brovanthe::Result<std::optional<std::filesystem::path>>> chosen;

std::vector<std::string> failures;
std::mutex failures_mutex;

void expect(bool condition, const std::string& what) {
  if (condition) return;
  std::lock_guard lock(failures_mutex);
  failures.push_back(what);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The screen's mismatches where the maximised window's parts must be; empty when all match.
std::string screen_mismatches(const ScreenShot& shot) {
  const int width = shot.width();
  const int height = shot.height();
  // The page's marks sit in the client area's corners: seen in the screen's corners, the window
  // fills the screen with no frame around it.
  return brovanthe::test_support::mismatches(
      shot, {
                {"screen's top-left (page's top-left mark)", 2, 2, {250, 200, 0}},
                {"screen's bottom-right (page's bottom-right mark)", width - 3, height - 3, {0, 200, 250}},
                {"screen's middle (web view background)", width / 2, height / 2, {6, 16, 24}},
                {"screen's left edge (web view background)", 2, height / 2, {6, 16, 24}},
            });
}

// Reads the screen on the main loop until it matches or ten seconds pass, then calls `after`
// there. The page has painted when it asks, but a loaded machine's compositor can show that
// frame later; the loop must keep running meanwhile to draw it.
void check_screen_then(std::function<void()> after) {
  struct Check {
    std::function<void()> after;
    int reads_left = 200;
  };
  brovanthe::platform::post_to_main_loop([after = std::move(after)]() mutable {
    g_timeout_add(
        50,
        +[](gpointer data) -> gboolean {
          auto* check = static_cast<Check*>(data);
          const ScreenShot shot;
          const std::string found = screen_mismatches(shot);
          if (!found.empty() && --check->reads_left > 0) return G_SOURCE_CONTINUE;
          expect(found.empty(), found);
          shot.keep_if_asked("DESKTOP_WINDOW_SCREENSHOT");
          check->after();
          delete check;
          return G_SOURCE_REMOVE;
        },
        new Check{std::move(after)});
  });
}

// Three RGB pixels a row: GTK pads each row to four bytes, which the reader must skip.
void put_image_on_clipboard() {
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, 3, 2);
  gdk_pixbuf_fill(image, 0x3366CCFF);
  gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), image);
  g_object_unref(image);
}

int visible_windows() {
  std::promise<int> count;
  brovanthe::platform::post_to_main_loop([&count] {
    GList* windows = gtk_window_list_toplevels();
    int visible = 0;
    for (GList* each = windows; each != nullptr; each = each->next)
      visible += gtk_widget_get_visible(GTK_WIDGET(each->data));
    g_list_free(windows);
    count.set_value(visible);
  });
  return count.get_future().get();
}

// Opens the folder dialog from another thread, as a gateway worker does, and returns once it shows.
void open_folder_dialog() {
  const int before = visible_windows();
  dialog_worker = std::thread([] {
    chosen.emplace(
        brovanthe::make_desktop_folder_dialog()->choose_folder(std::filesystem::temp_directory_path()));
  });
  for (int attempt = 0; attempt < 400 && visible_windows() <= before; ++attempt) g_usleep(25'000);
  expect(visible_windows() > before, "the folder dialog did not show");
  const auto second = brovanthe::make_desktop_folder_dialog()->choose_folder(std::nullopt);
  expect(!second && second.error().message() == "folder dialog unavailable: one is already open",
         "a second folder dialog did not fail while one is open");
}

HttpReply answer(const ReceivedRequest& request) {
  if (request.target.rfind("/shown?", 0) == 0) {
    expect(request.target == "/shown?ipc=true", "window.ipc.postMessage missing: " + request.target);
    std::promise<void> done;
    check_screen_then([&done] {
      put_image_on_clipboard();
      done.set_value();
    });
    done.get_future().wait();
    return {200, "{}"};
  }
  if (request.target.rfind("/clipboard?", 0) == 0) {
    // An image alone: Paste is available, no text, and a JPEG ("/9j/" is its start in Base64).
    expect(request.target == "/clipboard?session=pane-1%2Cpane-1&available=true&text=&jpeg=%2F9j%2F",
           "clipboard: " + request.target);
    return {200, "{}"};
  }
  if (request.target.rfind("/states?", 0) == 0) {
    // The start pushed "maximised"; the page's two maximize messages restore, then maximise.
    expect(request.target == "/states?values=false,true", "window states: " + request.target);
    open_folder_dialog();
    return {200, "{}"};
  }
  return {404, "{}"};
}

}  // namespace

int main(int, char** argv) {
  brovanthe::test_support::TempDir data;
  const std::filesystem::path ui_log = data.path() / "brovanthe" / "desktop-ui.log";
  if (!brovanthe::open_desktop_display()) {
    std::puts("no display: skipped");
    return 77;
  }
  if (!wait_for_window_manager()) {
    std::puts("no window manager on the display");
    return 1;
  }
  const std::string page_path =
      std::string(argv[0]).substr(0, std::string(argv[0]).rfind('/')) + "/test_page.html";
  const std::string page = read_text(page_path);
  if (page.empty()) {
    std::printf("test page missing at %s\n", page_path.c_str());
    return 1;
  }
  brovanthe::fakes::LoopbackHttpServer server(0, answer);
  // A hung window never ends the loop; this ends the check instead.
  g_timeout_add_seconds(
      120,
      +[](gpointer) -> gboolean {
        std::puts("FAILED: the page never closed the window");
        _exit(1);
      },
      nullptr);

  std::optional<brovanthe::GatewayHandle> gateway(std::in_place, nullptr, brovanthe::GatewayInfo{});
  brovanthe::platform::ProgramStop stop;
  auto code = brovanthe::run_desktop_window({"Window check", page, server.base_url(), ui_log}, gateway, stop);
  if (dialog_worker.joinable()) dialog_worker.join();
  expect(chosen && chosen->ok() && !chosen->value(), "the open folder dialog was not dismissed by the close");
  auto after_close = brovanthe::make_desktop_folder_dialog()->choose_folder(std::nullopt);
  expect(!after_close && after_close.error().message() == "folder dialog unavailable: window closed",
         "a folder dialog after the close did not fail");
  if (!code) {
    std::printf("FAILED: %s\n", code.error().chain().c_str());
    return 1;
  }
  expect(*code == 0, "loop ended with " + std::to_string(*code));
  expect(!gateway.has_value(), "gateway not released");
  expect(stop.flag().raised(), "the close did not request the stop");
  expect(server.requests_for("/stayed").size() == 1, "the page's checks did not finish");
  expect(server.requests_for("/away").empty(), "the web view left the page");

  const std::string log = read_text(ui_log.string());
  std::size_t from = 0;
  for (const char* line : {"native window created", "webview created", "desktop close requested",
                           "webview dropped", "window dropped", "gateway dropped"}) {
    const std::size_t found = log.find(std::string("] ") + line + "\n", from);
    expect(found != std::string::npos, std::string("UI log lacks, in order: ") + line + "\n" + log);
    if (found != std::string::npos) from = found;
  }
  for (const std::string& failure : failures) std::printf("FAILED: %s\n", failure.c_str());
  if (failures.empty()) std::puts("desktop window checked");
  std::fflush(stdout);
  return failures.empty() ? 0 : 1;
}
