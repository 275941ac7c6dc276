#include "remote_gateway/ws/ws_work_place.h"

#include <type_traits>

#include "terminal_core/views/session_views.h"

namespace brovanthe {
namespace {

using Client = WsClientMessage;

// The longest tail answered on the I/O thread: the control page polls 160 lines.
constexpr std::uint64_t kLargestTailOnIoThread = 200;

}  // namespace

WsWorkPlace work_place_of(const WsClientMessage& message) {
  return std::visit(
      [](const auto& body) {
        using Body = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<Body, Client::Input>) {
          return WsWorkPlace::input_queue;
        } else if constexpr (std::is_same_v<Body, Client::CreateSession> ||
                             std::is_same_v<Body, Client::CloseSession> ||
                             std::is_same_v<Body, Client::Resize> ||
                             std::is_same_v<Body, Client::UploadImage>) {
          return WsWorkPlace::blocking_pool;
        } else if constexpr (std::is_same_v<Body, Client::ListSessions>) {
          // Each busy session's output text is drawn first: milliseconds.
          return WsWorkPlace::blocking_pool;
        } else if constexpr (std::is_same_v<Body, Client::Snapshot>) {
          // Tails the pages poll are cut from the cached render: a millisecond at most to draw and
          // write anew. Windows and longer tails, the whole cached snapshot included, take several.
          const bool page_tail = SessionViews::is_cached_window(body.start_line, body.line_count) &&
                                 body.line_count && *body.line_count <= kLargestTailOnIoThread;
          return page_tail ? WsWorkPlace::io_thread : WsWorkPlace::blocking_pool;
        } else {
          return WsWorkPlace::io_thread;
        }
      },
      message.value);
}

}  // namespace brovanthe
