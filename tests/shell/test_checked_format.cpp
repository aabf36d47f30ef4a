#include "shell/checked_format.h"

#include <gtest/gtest.h>

TEST(CheckedFormat, ConversionsMustMatchTheArguments)
{
    EXPECT_EQ(qv::formatInts("n=%d\r\n", 7), "n=7\r\n");
    EXPECT_EQ(qv::formatInts("%3d,%-2d|%x", 1, 2, 255, 3), "  1,2 |ff");
    EXPECT_EQ(qv::formatDoubles("%.2f and %g", 1.5, 2.0, 2), "1.50 and 2");
    EXPECT_EQ(qv::formatTexts("free(%s)\r\n", "a"), "free(a)\r\n");
    EXPECT_EQ(qv::formatInts("100%% of %d", 3), "100% of 3");
    // A format that does not fit its arguments is shown as it stands.
    EXPECT_EQ(qv::formatInts("%s", 1), "%s");
    EXPECT_EQ(qv::formatInts("%d %d", 1), "%d %d");
    EXPECT_EQ(qv::formatTexts("%s %n", "x"), "%s %n");
    EXPECT_EQ(qv::formatDoubles("%*f", 1.0), "%*f");
    EXPECT_EQ(qv::formatInts("%ld", 1), "1"); // length modifiers are accepted and ignored
    EXPECT_EQ(qv::formatTexts("%s", nullptr), "");
}
