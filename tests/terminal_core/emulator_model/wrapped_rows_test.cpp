#include "terminal_core/emulator_model/wrapped_rows.h"

#include <gtest/gtest.h>

#include <tuple>

namespace brovanthe {
namespace {

// A stretch of plain or wide characters laid out at once lands where laying
// them out a cell at a time does, from any column of any width, odd widths included.
TEST(RowLayoutTest, AlikeCharactersAtOnceLandAsOneAtATime) {
  for (const std::size_t span : {1, 2}) {
    for (std::size_t columns = 2; columns <= 9; ++columns) {
      for (std::size_t start = 0; start <= columns; ++start) {
        for (std::size_t count = 0; count <= 3 * columns; ++count) {
          RowLayout at_once(columns);
          RowLayout one_at_a_time(columns);
          for (std::size_t i = 0; i < start; ++i) {
            at_once.add(CellWidth::normal);
            one_at_a_time.add(CellWidth::normal);
          }
          at_once.add_alike(count, span);
          for (std::size_t i = 0; i < count; ++i) {
            if (span == 1) {
              one_at_a_time.add(CellWidth::normal);
            } else {
              one_at_a_time.add(CellWidth::wide);
              one_at_a_time.add(CellWidth::wide_spacer);
            }
          }
          const auto where = [](const RowLayout& layout) {
            return std::tuple(layout.rows(), layout.column(), layout.cells());
          };
          ASSERT_EQ(where(at_once), where(one_at_a_time))
              << columns << " columns, from column " << start << ", " << count << " of span " << span;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brovanthe
