#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brovanthe {

// A QR code's modules, row by row from the top, each row left to right.
struct QrModules {
  std::size_t width = 0;
  std::vector<bool> dark;

  bool operator==(const QrModules&) const = default;
};

// `text` as a QR code at error-correction level M in the smallest version that holds it, the
// encoder choosing the segment modes; none when no version is large enough.
std::optional<QrModules> encode_qr_level_m(std::string_view text);

// One user unit per module behind a 4-module quiet zone: a white background and one black 1×1
// rectangle per dark module, with no size of its own so that it fills the box it is shown in.
std::string qr_svg_document(const QrModules& modules);

// The pairing link as the desktop page shows it: the QR code's SVG as a base64 data URL; empty when
// the link is too long for a QR code.
std::string pairing_qr_data_url(std::string_view link);

}  // namespace brovanthe
