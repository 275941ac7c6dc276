#include "terminal_core/sessions/pasted_input.h"

namespace brovanthe {
namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

}  // namespace

std::string bracketed_paste(std::string_view text) {
  std::string pasted(kPasteStart);
  pasted.reserve(kPasteStart.size() + text.size() + kPasteEnd.size());
  for (const char c : text) {
    pasted += c;
    // Only the text before a removed mark stays behind it, so a mark that
    // removing one joins together ends here too.
    if (pasted.ends_with(kPasteEnd)) pasted.resize(pasted.size() - kPasteEnd.size());
  }
  pasted.append(kPasteEnd);
  return pasted;
}

}  // namespace brovanthe
