/*
 * Lets a worker thread show a folder dialog that lives on the main loop and wait for its answer.
 * The caller registers a pending request, posts show() to the main loop and blocks on a future.
 * The response handler or cancel_folder_choosers() then releases the dialog and fulfils the
 * promise through answer(), which also takes the request off the shared list. The mutex guards
 * that list, the closed flag and each request's answered flag.
 */
#include "platform/desktop/folder_chooser.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/desktop/main_loop.h"

namespace brovanthe::platform {
namespace {

using Answer = Result<std::optional<std::filesystem::path>>;

struct Pending {
  std::optional<std::filesystem::path> start;
  std::promise<Answer> answer;
  bool answered = false;
  // Set on the main thread once shown; released there too.
  GtkFileChooserNative* dialog = nullptr;
};

// Lock order: only this mutex; never held while calling into GTK.
struct Choosers {
  std::mutex mutex;
  bool closed = false;
  std::vector<std::shared_ptr<Pending>> waiting;
};

Choosers& choosers() {
  static Choosers instance;
  return instance;
}

// Gives the caller its answer once; later answers (a response after a cancel) are dropped.
void answer(const std::shared_ptr<Pending>& pending, Answer value) {
  Choosers& all = choosers();
  std::lock_guard lock(all.mutex);
  // A promise may be set only once; a second set_value would throw.
  if (pending->answered) return;
  pending->answered = true;
  pending->answer.set_value(std::move(value));
  std::erase(all.waiting, pending);
}

void release_dialog(Pending& pending) {
  // Null when the request was cancelled before show() ran, or when the dialog is already released.
  if (pending.dialog == nullptr) return;
  GtkFileChooserNative* dialog = std::exchange(pending.dialog, nullptr);
  // The handler holds a raw pointer to the request, so it is disconnected by that pointer before
  // the request can be freed.
  g_signal_handlers_disconnect_matched(dialog, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &pending);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
  g_object_unref(dialog);
}

void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* raw = static_cast<Pending*>(data);
  // A shared reference is taken from the list because answer() erases the list's own and wakes the
  // caller, which then drops its copy.
  std::shared_ptr<Pending> pending;
  {
    Choosers& all = choosers();
    std::lock_guard lock(all.mutex);
    auto found = std::find_if(all.waiting.begin(), all.waiting.end(),
                              [raw](const std::shared_ptr<Pending>& each) { return each.get() == raw; });
    if (found == all.waiting.end()) return;
    pending = *found;
  }
  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::filesystem::path(folder);
      g_free(folder);
    }
  }
  release_dialog(*pending);
  // A dismissed dialog is a successful answer with no folder, not an error.
  answer(pending, std::move(chosen));
}

void show(const std::shared_ptr<Pending>& pending) {
  {
    std::lock_guard lock(choosers().mutex);
    // The request may have been cancelled between being posted and running here.
    if (pending->answered) return;
  }
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  if (pending->start) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), pending->start->c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending.get());
  pending->dialog = dialog;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

Answer choose_folder_on_main_loop(const std::optional<std::filesystem::path>& start) {
  // Waiting here on the main loop's own thread would block the very loop that has to show the
  // dialog.
  if (g_main_context_is_owner(g_main_context_default())) {
    return Error("folder dialog unavailable: called on the main loop");
  }
  auto pending = std::make_shared<Pending>();
  pending->start = start;
  std::future<Answer> answered = pending->answer.get_future();
  {
    Choosers& all = choosers();
    std::lock_guard lock(all.mutex);
    if (all.closed) return Error("folder dialog unavailable: window closed");
    // Each dialog holds a gateway worker until someone answers it: requests
    // for more would take every worker, and the routes they serve, with them.
    if (!all.waiting.empty()) return Error("folder dialog unavailable: one is already open");
    all.waiting.push_back(pending);
  }
  post_to_main_loop([pending] { show(pending); });
  return answered.get();
}

void cancel_folder_choosers() {
  std::vector<std::shared_ptr<Pending>> waiting;
  {
    Choosers& all = choosers();
    std::lock_guard lock(all.mutex);
    all.closed = true;
    // Works on a copy, since answer() locks the same mutex and erases from the list.
    waiting = all.waiting;
  }
  for (const auto& pending : waiting) {
    release_dialog(*pending);
    answer(pending, std::optional<std::filesystem::path>());
  }
}

}  // namespace brovanthe::platform
