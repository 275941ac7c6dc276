#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace brovanthe {

// Every terminal of the system stays within these sizes: clients send any
// 64-bit value, and beyond them the grid would take unreasonable memory (it
// keeps two screens of cells of about 50 bytes).
inline constexpr std::size_t kMinTerminalColumns = 2;
inline constexpr std::size_t kMaxTerminalColumns = 1000;
inline constexpr std::size_t kMinTerminalRows = 1;
inline constexpr std::size_t kMaxTerminalRows = 500;

struct TerminalSize {
  std::size_t columns = 0;
  std::size_t rows = 0;
};

constexpr TerminalSize clamp_terminal_size(std::uint64_t columns, std::uint64_t rows) {
  return {
      static_cast<std::size_t>(std::clamp<std::uint64_t>(columns, kMinTerminalColumns, kMaxTerminalColumns)),
      static_cast<std::size_t>(std::clamp<std::uint64_t>(rows, kMinTerminalRows, kMaxTerminalRows))};
}

}  // namespace brovanthe
