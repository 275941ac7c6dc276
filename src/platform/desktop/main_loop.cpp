/*
 * Wraps a GLib main loop on the default context, and queues work from other threads onto it.
 */
#include "platform/desktop/main_loop.h"

#include <glib.h>

namespace brovanthe::platform {

struct MainLoop::State {
  GMainLoop* loop = g_main_loop_new(nullptr, false);
  int code = 0;
};

MainLoop::MainLoop() : state_(std::make_unique<State>()) {}

MainLoop::~MainLoop() { g_main_loop_unref(state_->loop); }

int MainLoop::run() {
  g_main_loop_run(state_->loop);
  return state_->code;
}

void MainLoop::quit(int code) {
  // Stored before the loop is told to stop, so run() returns this code.
  state_->code = code;
  g_main_loop_quit(state_->loop);
}

void post_to_main_loop(std::function<void()> work) {
  // The loop owns the work from here and frees it once run or dropped.
  auto posted = std::make_unique<std::function<void()>>(std::move(work));
  // Default priority runs posted work ahead of ordinary idle work, which has a lower priority.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Removing the source makes the work run once and triggers the deleter below.
        return G_SOURCE_REMOVE;
      },
      posted.release(), +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace brovanthe::platform
