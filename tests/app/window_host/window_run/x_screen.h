#pragma once

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace brovanthe::test_support {

struct Rgb {
  int red, green, blue;
};

// Within what the X server's 24-bit screen and the compositor's blending leave of a colour.
inline bool near(Rgb a, Rgb b) {
  return std::abs(a.red - b.red) <= 3 && std::abs(a.green - b.green) <= 3 && std::abs(a.blue - b.blue) <= 3;
}

inline std::string describe(Rgb c) {
  return "rgb(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

// The whole screen as the X server shows it, read through GDK (call on the thread that opened
// the display).
class ScreenShot {
 public:
  ScreenShot() {
    GdkWindow* root = gdk_get_default_root_window();
    width_ = gdk_window_get_width(root);
    height_ = gdk_window_get_height(root);
    shot_ = gdk_pixbuf_get_from_window(root, 0, 0, width_, height_);
  }
  ~ScreenShot() {
    if (shot_ != nullptr) g_object_unref(shot_);
  }
  ScreenShot(const ScreenShot&) = delete;
  ScreenShot& operator=(const ScreenShot&) = delete;

  bool taken() const { return shot_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

  Rgb at(int x, int y) const {
    const guchar* p = gdk_pixbuf_get_pixels(shot_) + y * gdk_pixbuf_get_rowstride(shot_) +
                      x * gdk_pixbuf_get_n_channels(shot_);
    return Rgb{p[0], p[1], p[2]};
  }

  // Kept as a PNG where the environment variable `name` says, to look at by eye.
  void keep_if_asked(const char* name) const {
    if (const char* path = std::getenv(name); path != nullptr) save(path);
  }

  void save(const std::string& path) const {
    if (shot_ != nullptr) gdk_pixbuf_save(shot_, path.c_str(), "png", nullptr, nullptr);
  }

 private:
  GdkPixbuf* shot_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// A place on the screen and the colour it must show there.
struct Probe {
  const char* where;
  int x, y;
  Rgb expected;
};

// The probes the screen does not match, one line each; empty when all match.
inline std::string mismatches(const ScreenShot& shot, const std::vector<Probe>& probes) {
  if (!shot.taken()) return "no screenshot\n";
  std::string found;
  for (const Probe& probe : probes) {
    const Rgb seen = shot.at(probe.x, probe.y);
    if (!near(seen, probe.expected))
      found +=
          std::string(probe.where) + ": " + describe(seen) + ", expected " + describe(probe.expected) + "\n";
  }
  return found;
}

// The window manager must run before a window maps, or the window's maximise request is lost.
inline bool wait_for_window_manager() {
  GdkScreen* screen = gdk_screen_get_default();
  for (int attempt = 0; attempt < 400; ++attempt) {
    if (std::string(gdk_x11_screen_get_window_manager_name(screen)) != "unknown") return true;
    g_usleep(50'000);
  }
  return false;
}

}  // namespace brovanthe::test_support
