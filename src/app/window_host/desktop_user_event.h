#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace brovanthe {

// The event loop's user events: the page's window messages and the page-load notification.
struct Minimize {
  bool operator==(const Minimize&) const = default;
};
struct Maximize {
  bool operator==(const Maximize&) const = default;
};
struct DragWindow {
  bool operator==(const DragWindow&) const = default;
};
struct Close {
  bool operator==(const Close&) const = default;
};
struct CheckClipboard {
  std::string session_id;
  bool operator==(const CheckClipboard&) const = default;
};
struct PasteClipboard {
  std::string session_id;
  bool operator==(const PasteClipboard&) const = default;
};
struct PageLoaded {
  bool operator==(const PageLoaded&) const = default;
};
struct Locale {
  std::string tag;
  bool operator==(const Locale&) const = default;
};
// x and y are the pointer's position in the page's CSS pixels.
struct MouseDown {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const MouseDown&) const = default;
};
struct MouseMove {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const MouseMove&) const = default;
};

using DesktopUserEvent = std::variant<Minimize, Maximize, DragWindow, Close, CheckClipboard, PasteClipboard,
                                      PageLoaded, Locale, MouseDown, MouseMove>;

// Posts user events into the event loop from the web view's callbacks; a post
// after the loop has ended is dropped.
class DesktopEventPoster {
 public:
  virtual ~DesktopEventPoster() = default;
  virtual void post(DesktopUserEvent event) = 0;
};

}  // namespace brovanthe
