#include "app/window_host/desktop_scripts.h"

#include <gtest/gtest.h>

#include "app/window_host/clipboard_paste.h"

namespace brovanthe {
namespace {

// Texts that are not UTF-8 cannot be written as JSON: the answer is dropped, and a warning
// falls back to its fixed text.
TEST(DesktopScripts, TextsThatAreNotUtf8) {
  EXPECT_EQ(paste_availability_script("\xff", true), std::nullopt);
  EXPECT_EQ(native_paste_script(NativePaste{"s", "bad \xc3", std::nullopt}), std::nullopt);
  EXPECT_EQ(clipboard_failure_script("bad \xff"), "console.warn(\"剪贴板读取失败\");");
  EXPECT_EQ(clipboard_failure_script("字 \"q\""), "console.warn(\"字 \\\"q\\\"\");");
}

}  // namespace
}  // namespace brovanthe
