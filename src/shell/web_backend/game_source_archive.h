#pragma once

#include <filesystem>

#include "base/result.h"

namespace brovanthe {

// Packs what `folder` holds into a new ZIP archive at `archive`, names relative to the folder with
// "/" between their parts. Plain files and folders only: symbolic links are neither followed nor
// stored, and special files are skipped.
Result<void> pack_game_source(const std::filesystem::path& folder, const std::filesystem::path& archive);

// Unpacks the ZIP archive into `destination`, an empty folder of ours. Every entry is checked before
// anything is written, and the whole archive is refused when one is an absolute path, has a ".."
// part, is a symbolic link or would land outside the destination; "\" counts as "/". A corrupt
// archive fails too; whatever was written by then is the caller's to remove.
Result<void> unpack_game_source(const std::filesystem::path& archive,
                                const std::filesystem::path& destination);

}  // namespace brovanthe
