/*
 * Reads the wall clock in milliseconds and picks the largest such stamp out of a view's text,
 * giving 0 when no line has one.
 */
#include "flood_stamps.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

namespace brovanthe::bench {

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

long long newest_stamp(const nlohmann::json& view) {
  long long newest = 0;
  std::istringstream text(view.value("plain_text", std::string()));
  for (std::string line; std::getline(text, line);) {
    // Stamps have 13 digits, as in "1750000000000 flood". The length test comes first because
    // compare throws when its start lies past the end.
    if (line.size() > 13 && line.compare(13, 6, " flood") == 0) {
      newest = std::max(newest, std::atoll(line.substr(0, 13).c_str()));
    }
  }
  return newest;
}

}  // namespace brovanthe::bench
