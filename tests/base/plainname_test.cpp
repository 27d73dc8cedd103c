// The one check a name from a card passes before it becomes part of a path.
#include "base/plainname.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tovra::base
{
namespace
{

TEST(PlainName, OnlyPlainFileNamesPass)
{
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"20161231_153000_N.avi", true},
        {"20161231_153005_J.jpg", true},
        {std::string(39, 'a'), true},
        {"a", true},
        {"", false},
        {".", false},
        {"..", false},
        {std::string(40, 'a'), false},
        {"../20161231_153000_N.avi", false},
        {"/etc/passwd", false},
        {"sub/20161231_153000_N.avi", false},
        {"..\\20161231_153000_N.avi", false},
        {"20161231_153000_N.avi\n", false},
        {"20161231\t153000_N.avi", false},
        {"20161231_153000_N\x7f", false},
    };
    // A terminated text and a counted one are judged alike.
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainName(c.name.c_str()), c.plain) << c.name;
        EXPECT_EQ(IsPlainName(std::string_view(c.name)), c.plain) << c.name;
    }
    EXPECT_FALSE(IsPlainName(nullptr));
    // A counted name (bytes a card or a list gave) with a zero byte inside would be cut
    // short as a path: refused.
    EXPECT_FALSE(IsPlainName(std::string_view("a\0b.avi", 7)));
}

} // namespace
} // namespace tovra::base
