#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"
#include "platform/stop_flag.h"

namespace brovanthe {

// What one archive may unpack to. The platform's archives are not trusted: a small archive can
// inflate to gigabytes, so bytes are counted as they are written.
struct UnpackLimits {
  std::uint64_t max_total_bytes = std::uint64_t{1} << 30;
  std::uint64_t max_entries = 20'000;
  // Looked at before each entry and each block of an entry's bytes: a raised flag refuses the
  // archive, so a close waits neither for the archive nor for one large entry of it. None: only
  // the limits end an unpack.
  const platform::StopFlag* stop = nullptr;
};

// Packs what `folder` holds into a new ZIP archive at `archive`, names relative to the folder with
// "/" between their parts. Plain files and folders only: symbolic links are neither followed nor
// stored, and special files are skipped.
Result<void> pack_game_source(const std::filesystem::path& folder, const std::filesystem::path& archive);

// Unpacks the ZIP archive into `destination`, an empty folder of ours. Every entry is checked before
// anything is written, and the whole archive is refused when one is an absolute path, has a ".."
// part, is a symbolic link or would land outside the destination; "\" counts as "/". It is refused
// too when it has more entries than the limit, when an entry inflates to more than the size it
// declares, when more bytes than the limit would be written in all, or when the limits' stop flag is
// raised before the last byte is out. A corrupt archive fails too; whatever was written by then is
// the caller's to remove.
Result<void> unpack_game_source(const std::filesystem::path& archive,
                                const std::filesystem::path& destination, const UnpackLimits& limits);

}  // namespace brovanthe
