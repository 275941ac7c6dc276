/*
 * Cleans a raw setting by trimming the blanks around it, then its trailing slashes, and falls back
 * to the default when nothing is left.
 */
#include "config/pallastro_api_base.h"

#include <string_view>

namespace brovanthe {
namespace {

constexpr std::string_view kDefaultBase = "https://pallastro.invalid";
constexpr std::string_view kBlanks = " \t\r\n\v\f";

}  // namespace

std::string pallastro_api_base_from(const char* setting) {
  std::string_view value = setting == nullptr ? std::string_view() : std::string_view(setting);
  auto first = value.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::string(kDefaultBase);
  // Blanks go first: in "a/b/ " the slash is last only once the space is gone.
  value = value.substr(first, value.find_last_not_of(kBlanks) - first + 1);
  while (!value.empty() && value.back() == '/') value.remove_suffix(1);
  if (value.empty()) return std::string(kDefaultBase);
  return std::string(value);
}

}  // namespace brovanthe
