/*
 * Reads the clipboard through two chained GTK requests, text first and image second. Both answers
 * gather in one heap-allocated request, which travels between the callbacks as their raw data
 * pointer. The image callback ends the chain: it takes the request back, hands the content over
 * and frees it.
 */
#include "platform/desktop/clipboard_reader.h"

#include <gtk/gtk.h>

#include <memory>

#include "platform/desktop/tight_rgba.h"

namespace brovanthe::platform {
namespace {

struct Request {
  std::function<void(ClipboardContent)> done;
  ClipboardContent content;
};

std::optional<ClipboardImage> image_of(GdkPixbuf* pixbuf) {
  // A null pixbuf means no image was found. Other sample sizes are refused because the result
  // holds one byte per channel.
  if (pixbuf == nullptr || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return std::nullopt;
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  if (width < 0 || height < 0) return std::nullopt;
  auto rgba = tight_rgba(
      gdk_pixbuf_read_pixels(pixbuf), static_cast<std::size_t>(width), static_cast<std::size_t>(height),
      static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)), gdk_pixbuf_get_n_channels(pixbuf));
  if (!rgba) return std::nullopt;
  return ClipboardImage{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                        std::move(*rgba)};
}

void on_image(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  // Takes back the ownership that read_clipboard released, so the request is freed on return.
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  request->content.image = image_of(pixbuf);
  request->done(std::move(request->content));
}

void on_text(GtkClipboard* clipboard, const char* text, gpointer data) {
  auto* request = static_cast<Request*>(data);
  // Null text leaves the field absent, while an empty string still counts as text.
  if (text != nullptr) request->content.text = text;
  gtk_clipboard_request_image(clipboard, on_image, request);
}

}  // namespace

void read_clipboard(std::function<void(ClipboardContent)> done) {
  // Owned by the request chain until the image answer, which GTK always delivers.
  auto request = std::make_unique<Request>(Request{std::move(done), {}});
  gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_text, request.release());
}

}  // namespace brovanthe::platform
