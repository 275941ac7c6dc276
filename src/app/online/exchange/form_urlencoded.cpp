/*
 * Encodes text byte by byte and joins encoded pairs into a query in the order given. Each side is
 * encoded before joining, so an "&" or "=" inside a value becomes %26 or %3D and cannot be taken
 * for a separator.
 */
#include "app/online/exchange/form_urlencoded.h"

namespace brovanthe {
namespace {

bool stays(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '*' || byte == '-' || byte == '.' || byte == '_';
}

}  // namespace

std::string form_urlencode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Made unsigned so that the shift below gives an index from 0 to 15: byte 0xE9 becomes "%E9".
    const auto byte = static_cast<unsigned char>(c);
    if (stays(byte)) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string form_urlencoded_query(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string query;
  for (const auto& [key, value] : pairs) {
    if (!query.empty()) query += '&';
    query += form_urlencode(key);
    query += '=';
    query += form_urlencode(value);
  }
  return query;
}

}  // namespace brovanthe
