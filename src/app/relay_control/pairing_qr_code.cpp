#include "app/relay_control/pairing_qr_code.h"

#include <fmt/format.h>
#include <qrencode.h>

#include <iterator>
#include <memory>

#include "base/base64.h"

namespace brovanthe {
namespace {

constexpr std::size_t kQuietZone = 4;

struct QrCodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::optional<QrModules> encode_qr_level_m(std::string_view text) {
  // QRcode_encodeString reads up to the first NUL; the pairing link, being form-encoded, has none.
  const std::string terminated(text);
  // Version 0 asks for the smallest; the 8-bit hint lets the encoder mix numeric, alphanumeric
  // and 8-bit segments (no Kanji).
  std::unique_ptr<QRcode, QrCodeFree> code(
      QRcode_encodeString(terminated.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, /*casesensitive=*/1));
  if (!code) return std::nullopt;
  QrModules modules;
  modules.width = static_cast<std::size_t>(code->width);
  modules.dark.reserve(modules.width * modules.width);
  for (std::size_t i = 0; i < modules.width * modules.width; ++i) {
    modules.dark.push_back((code->data[i] & 1) != 0);
  }
  return modules;
}

std::string qr_svg_document(const QrModules& modules) {
  const std::size_t size = modules.width + 2 * kQuietZone;
  std::string svg = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {0} {0}" shape-rendering="crispEdges">)"
      R"(<rect width="100%" height="100%" fill="#fff"/>)",
      size);
  for (std::size_t row = 0; row < modules.width; ++row) {
    for (std::size_t column = 0; column < modules.width; ++column) {
      if (!modules.dark[row * modules.width + column]) continue;
      fmt::format_to(std::back_inserter(svg), R"(<rect x="{}" y="{}" width="1" height="1" fill="#000"/>)",
                     column + kQuietZone, row + kQuietZone);
    }
  }
  svg += "</svg>";
  return svg;
}

std::string pairing_qr_data_url(std::string_view link) {
  const auto modules = encode_qr_level_m(link);
  if (!modules) return {};
  return "data:image/svg+xml;base64," + encode_base64(qr_svg_document(*modules));
}

}  // namespace brovanthe
