#include "platform/desktop/main_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>

namespace brovanthe::platform {

struct MainLoop::State {
  GMainLoop* loop = g_main_loop_new(nullptr, false);
  int code = 0;
  std::function<void()> signal_handler;
  guint signal_sources[2] = {0, 0};
};

MainLoop::MainLoop() : state_(std::make_unique<State>()) {}

MainLoop::~MainLoop() {
  for (guint source : state_->signal_sources) {
    if (source != 0) g_source_remove(source);
  }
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

void MainLoop::on_termination_signals(std::function<void()> handler) {
  state_->signal_handler = std::move(handler);
  auto call = +[](gpointer data) -> gboolean {
    static_cast<State*>(data)->signal_handler();
    return G_SOURCE_CONTINUE;
  };
  state_->signal_sources[0] = g_unix_signal_add(SIGINT, call, state_.get());
  state_->signal_sources[1] = g_unix_signal_add(SIGTERM, call, state_.get());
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
