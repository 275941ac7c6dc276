/*
 * Fills a fixed HTML page with a game's display name, as title and heading, and its slug, as the
 * id shown. Both go through html_escape first, so they appear as text and not as markup.
 */
#include "app/online/games/starter_page.h"

#include <fmt/format.h>

namespace brovanthe {

std::string html_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Each input character is handled once, so the ampersand of an entity just written is not
  // escaped again. Single quotes pass unchanged, so the result fits element text or double-quoted
  // attributes.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string starter_page_html(std::string_view display_name, std::string_view slug) {
  const std::string name = html_escape(display_name);
  // The style rules double their braces because fmt reads a single one as the start or end of a
  // field.
  return fmt::format(
      R"(<!doctype html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width,initial-scale=1">
  <title>{0}</title>
  <style>
    html, body {{ margin: 0; height: 100%; background: #0b1118; color: #ecf6ff; font-family: Arial, sans-serif; }}
    main {{ height: 100%; display: grid; place-items: center; text-align: center; }}
    button {{ border: 0; border-radius: 8px; padding: 12px 18px; background: #58b8ff; color: #061018; font-weight: 700; }}
  </style>
</head>
<body>
  <main>
    <section>
      <h1>{0}</h1>
      <p id="score">Game id: {1}</p>
      <button onclick="document.getElementById('score').textContent='Ready to build.'">Start</button>
    </section>
  </main>
</body>
</html>
)",
      name, html_escape(slug));
}

}  // namespace brovanthe
