#pragma once

#include <functional>
#include <string_view>

namespace brovanthe {

// Where an input stage hands on the bytes it lets through, in order.
using ByteSink = std::function<void(std::string_view)>;

}  // namespace brovanthe
