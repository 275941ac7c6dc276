#pragma once

#include <filesystem>

namespace brovanthe {

// The start's first lines in the UI log. This build never relaunches itself
// as root: an unelevated start says so and goes on.
void report_elevation(bool elevated, const std::filesystem::path& ui_log);

}  // namespace brovanthe
