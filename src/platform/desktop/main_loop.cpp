#include "platform/desktop/main_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include "platform/termination_signal.h"

namespace brovanthe::platform {

struct MainLoop::State {
  GMainLoop* loop = g_main_loop_new(nullptr, false);
  int code = 0;
  std::function<void()> signal_handler;
  guint signal_source = 0;
};

MainLoop::MainLoop() : state_(std::make_unique<State>()) {}

MainLoop::~MainLoop() {
  if (state_->signal_source != 0) g_source_remove(state_->signal_source);
  g_main_loop_unref(state_->loop);
}

int MainLoop::run() {
  g_main_loop_run(state_->loop);
  return state_->code;
}

void MainLoop::quit(int code) {
  state_->code = code;
  g_main_loop_quit(state_->loop);
}

Result<void> MainLoop::on_termination_signals(std::function<void()> handler) {
  // The signals go on being caught after the loop ends, while the program ends its sessions.
  if (auto caught = catch_termination_signals(); !caught) return caught;
  state_->signal_handler = std::move(handler);
  state_->signal_source = g_unix_fd_add(
      termination_signal_descriptor(), G_IO_IN,
      +[](gint, GIOCondition, gpointer data) -> gboolean {
        wait_for_termination_signal();  // readable: takes the signal without waiting
        static_cast<State*>(data)->signal_handler();
        return G_SOURCE_CONTINUE;
      },
      state_.get());
  return Ok{};
}

void post_to_main_loop(std::function<void()> work) {
  // The loop owns the work from here and frees it once run or dropped.
  auto posted = std::make_unique<std::function<void()>>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      posted.release(), +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace brovanthe::platform
