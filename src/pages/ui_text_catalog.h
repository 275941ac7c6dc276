#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace brovanthe::pages {

// The desktop page's texts of one locale, by key. std::map keeps the keys in ascending byte order,
// the order in which the catalogue is written.
using UiTextCatalog = std::map<std::string, std::string, std::less<>>;

// The catalogue of `locale` after resolve_ui_locale: English for "en", Chinese for everything else.
UiTextCatalog ui_text_catalog(std::string_view locale);

// The catalogue as compact JSON, keys in ascending byte order.
std::string ui_text_catalog_json(const UiTextCatalog& catalog);

}  // namespace brovanthe::pages
