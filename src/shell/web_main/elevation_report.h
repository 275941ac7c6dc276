#pragma once

namespace brovanthe {

// The start's first lines in the UI log. This build never relaunches itself
// as root: an unelevated start says so and goes on.
void report_elevation(bool elevated);

}  // namespace brovanthe
