#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorinth;

TEST(Base64, EncodesEveryPaddingAndHighBytes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},  // bytes above 127 are not sign-extended
        {std::string("\x89PNG", 4), "iVBORw=="},
    };
    for (const auto& c : cases) EXPECT_EQ(Base64(c.in), c.out) << c.out;
}
