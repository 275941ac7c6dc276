#pragma once

#include <string>
#include <string_view>

#include "app/history/desktop_persisted_state.h"
#include "base/result.h"

namespace brovanthe {

// The document with every key written, in the records' order: the path
// history (an empty `path_history` array when there is none), then the tables
// `workspace` and `upgrade`.
std::string write_desktop_state_toml(const DesktopPersistedState& state);

// Reads a whole document or nothing. Each record may be a table or an array
// of its values in key order; unknown keys are skipped; history entries need
// all five keys. An empty text is the empty state. The error says where the
// document does not fit.
Result<DesktopPersistedState> read_desktop_state_toml(std::string_view text);

}  // namespace brovanthe
