#include "app/online/exchange/form_urlencoded.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

TEST(FormUrlencodedTest, OnlyLettersDigitsAndFourMarksStay) {
  EXPECT_EQ(form_urlencode("aZ09*-._"), "aZ09*-._");
  EXPECT_EQ(form_urlencode("a b+c~/:?&=%"), "a+b%2Bc%7E%2F%3A%3F%26%3D%25");
  EXPECT_EQ(form_urlencode("é\n"), "%C3%A9%0A");
  EXPECT_EQ(form_urlencode(std::string("\0\xff", 2)), "%00%FF");
  EXPECT_EQ(form_urlencoded_query({{"device id", "a&b"}, {"device_type", ""}}),
            "device+id=a%26b&device_type=");
  EXPECT_EQ(form_urlencoded_query({}), "");
}

}  // namespace
}  // namespace brovanthe
