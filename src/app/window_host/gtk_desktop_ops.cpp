/*
 * Forwards clipboard reads, folder dialog cancelling and folder choosing to the platform layer's
 * free functions, so that the class header need not include the headers that declare them.
 */
#include "app/window_host/gtk_desktop_ops.h"

#include "platform/desktop/clipboard_reader.h"
#include "platform/desktop/folder_chooser.h"

namespace brovanthe {

void GtkLoopOps::read_clipboard(std::function<void(platform::ClipboardContent)> done) {
  platform::read_clipboard(std::move(done));
}

void GtkLoopOps::cancel_folder_dialogs() { platform::cancel_folder_choosers(); }

Result<std::optional<std::filesystem::path>> DesktopFolderDialog::choose_folder(
    const std::optional<std::filesystem::path>& start) {
  return platform::choose_folder_on_main_loop(start);
}

}  // namespace brovanthe
