#pragma once

#include <string>
#include <string_view>

namespace brovanthe {

// "&", "<", ">" and the double quote as entities; apostrophes stay.
std::string html_escape(std::string_view text);

// The index.html that a new game's folder starts with.
std::string starter_page_html(std::string_view display_name, std::string_view slug);

}  // namespace brovanthe
