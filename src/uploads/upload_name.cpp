#include "uploads/upload_name.h"

#include <fmt/format.h>

namespace brovanthe {
namespace {

bool is_kept(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '_' || byte == '-';
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A file name holds 255 bytes; the longest suffix is "-{20 digits}-{3 digits}.jpg".
constexpr std::size_t kMaxStemBytes = 255 - 29;

std::string_view trim_hyphens(std::string_view text) {
  const std::size_t first = text.find_first_not_of('-');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of('-') - first + 1);
}

}  // namespace

std::string sanitize_upload_name(std::string_view text) {
  std::string filtered;
  filtered.reserve(text.size());
  bool inside_multibyte_character = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The lead byte of a multi-byte character already gave its "-".
    if (inside_multibyte_character && is_continuation(byte)) continue;
    inside_multibyte_character = byte >= 0x80;
    filtered.push_back(is_kept(byte) ? c : '-');
  }
  return filtered;
}

std::string upload_stem(std::string_view sent_file_name) {
  const std::size_t last_dot = sent_file_name.rfind('.');
  const std::string_view stem =
      last_dot == std::string_view::npos ? sent_file_name : sent_file_name.substr(0, last_dot);
  // White space at the ends needs no trimming of its own: the filter turns it into "-", and every
  // "-" at the ends goes below.
  // The filter leaves only ASCII, so shortening cuts no character in two.
  const std::string filtered_text = sanitize_upload_name(stem);
  std::string_view kept = trim_hyphens(filtered_text);
  if (kept.size() > kMaxStemBytes) kept = trim_hyphens(kept.substr(0, kMaxStemBytes));
  if (kept.empty()) return "image";
  std::string filtered(kept);
  for (char& c : filtered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return filtered;
}

std::uint64_t upload_time_stamp(std::chrono::system_clock::time_point now) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  return since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
}

std::string upload_file_name(std::string_view stem, std::uint64_t time_stamp, unsigned retry) {
  if (retry == 0) return fmt::format("{}-{}.jpg", stem, time_stamp);
  return fmt::format("{}-{}-{}.jpg", stem, time_stamp, retry);
}

}  // namespace brovanthe
