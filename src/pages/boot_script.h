#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovanthe::pages {

// The statements that hand a page its locale (the one `locale_setting` names, see resolve_ui_locale)
// and the UI texts of every locale, so that a page can switch without asking:
// `window.__VELMORA_LOCALE = "zh"; window.__VELMORA_TEXTS = {"en":{…},"zh":{…}};`
std::string locale_and_texts_statements(std::optional<std::string_view> locale_setting);

// `page` with `script` inserted just before its "</head>".
std::string with_script_before_head_end(std::string page, std::string_view script);

}  // namespace brovanthe::pages
