#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "platform/file_lock.h"

namespace brovanthe {

// The lock that the program holds on its data folder `data_folder` (the working
// directory without one) for its whole life: two programs on one folder would each save
// their own history and layout over the other's. Fails with "the data folder
// {} is in use by another running instance" while another holds it, and with
// "the data folder {} cannot be locked" (the lock file named in its cause) when
// the lock file cannot be opened in a folder that can be written. None when the
// folder itself cannot be written: that is logged and the start goes on, as
// saving there fails anyway.
Result<std::optional<platform::FileLock>> lock_data_folder(
    const std::optional<std::filesystem::path>& data_folder);

}  // namespace brovanthe
