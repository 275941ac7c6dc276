#pragma once

#include <nlohmann/json.hpp>

namespace brovanthe::bench {

// Milliseconds of the wall clock: the flooding session stamps each line with them.
long long now_ms();

// The newest stamp in a view's or a snapshot's text: each flood line starts with one.
long long newest_stamp(const nlohmann::json& view);

}  // namespace brovanthe::bench
