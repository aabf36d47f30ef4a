// The grey preview: values to palette indices through window and level, NaN and the ends,
// complex data by magnitude, row order and row padding.

#include "core/ost_data.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/preview_grey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace qv {
namespace {

TEST(PreviewGreyTest, IndexOfAValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value, window, level;
        int index;
    } cases[] = {
        { 5, 10, 5, 128 }, // the level sits in the middle
        { 0, 10, 5, 0 }, // level - window / 2
        { -100, 10, 5, 0 },
        { 9.9f, 10, 5, 253 },
        { 10, 10, 5, 255 },
        { 1e30f, 10, 5, 255 },
        { nan, 10, 5, 255 },
        { 2.5f, 10, 5, 64 },
        { 1, 4, 0, 192 }, // an asymmetric window around 0
        { -1.99f, 4, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GreyIndex(c.value, c.window, c.level), c.index) << c.value;
}

TEST(PreviewGreyTest, PlaneFromARealArrayWithNaNAndPaddedRows)
{
    // 5 x 2 r4 values 0..8 and one NaN: the default window is the finite range 0..8.
    COstData a;
    a.SetTypeRes(kTypeR4, 5, 2, 1, 1, 1, 1);
    ASSERT_NE(a.Allocate(), nullptr);
    float* p = static_cast<float*>(a.GetBuffer());
    for (int i = 0; i < 10; ++i)
        p[i] = float(i);
    p[9] = std::numeric_limits<float>::quiet_NaN();
    PreviewPlane plane;
    std::string status;
    ASSERT_TRUE(GenPreviewGreyBitmap(a, plane, status));
    EXPECT_EQ(plane.width, 5);
    EXPECT_EQ(plane.height, 2);
    EXPECT_EQ(plane.stride, 8);
    ASSERT_EQ(plane.bytes.size(), 16u);
    // Row 0 of the data is the top row.
    const int expected[2][5] = { { 0, 32, 64, 96, 128 }, { 160, 192, 224, 255, 255 } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(plane.bytes[static_cast<std::size_t>(y * 8 + x)], expected[y][x]) << x << "," << y;
}

TEST(PreviewGreyTest, ComplexByMagnitudeAndTheViewsWindowLevel)
{
    COstData a;
    a.SetTypeRes(kTypeComplexR4, 3, 1, 1, 1, 1, 1);
    ASSERT_NE(a.Allocate(), nullptr);
    const float pairs[6] = { 3, 4, 0, -1, -6, 8 }; // magnitudes 5, 1, 10
    std::memcpy(a.GetBuffer(), pairs, sizeof pairs);
    int seenComponent = -1;
    fileioHooks().autoWindowLevel = [&](const COstData&, int component, float& w, float& l) {
        seenComponent = component;
        w = 20;
        l = 10;
    };
    PreviewPlane plane;
    std::string status;
    ASSERT_TRUE(GenPreviewGreyBitmap(a, plane, status));
    fileioHooks().autoWindowLevel = nullptr;
    EXPECT_EQ(seenComponent, 2);
    EXPECT_EQ(plane.bytes[0], 64); // (5 - 10) / 20 + 0.5 = 0.25
    EXPECT_EQ(plane.bytes[1], 12); // 0.05 x 256 = 12.8
    EXPECT_EQ(plane.bytes[2], 128);
}

TEST(PreviewGreyTest, FlatAndEmptyArrays)
{
    COstData flat;
    flat.SetTypeRes(kTypeI2, 2, 2, 1, 1, 1, 1);
    ASSERT_NE(flat.Allocate(), nullptr);
    std::memset(flat.GetBuffer(), 0, 8);
    PreviewPlane plane;
    std::string status;
    ASSERT_TRUE(GenPreviewGreyBitmap(flat, plane, status));
    EXPECT_EQ(plane.bytes[0], 128); // window 1 around the one value
    COstData none;
    none.SetTypeRes(kTypeR4, 2, 2, 1, 1, 1, 1);
    EXPECT_FALSE(GenPreviewGreyBitmap(none, plane, status));
    EXPECT_EQ(status, "GenPreviewGreyBitmap() failed for preview");
}

} // namespace
} // namespace qv
