// Saving pictures: the files open in Python's imaging library with the right format, size and
// pixels; other extensions get ".bmp"; failures are reported.

#include "tests/support/peer.h"
#include "tests/support/recording_host.h"
#include "tests/views/test_imaging_support.h"
#include "views/imaging/image_file.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

// A 7 x 5 picture of flat colour blocks (JPEG keeps flat areas close).
QImage testPicture(QImage::Format format = QImage::Format_RGB888)
{
    // The picture is drawn in RGB888 and converted at the end, so different formats start from
    // identical colours.
    QImage image(7, 5, QImage::Format_RGB888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixel(x, y, x < 4 ? qRgb(200, 30, 40) : qRgb(20, 90, 250));
    // A single odd pixel in one corner exposes a picture saved upside down, mirrored or with
    // swapped channels.
    image.setPixel(0, 0, qRgb(1, 2, 3));
    return image.convertToFormat(format);
}

// What Python's imaging library reads: "FORMAT W H" then "r g b" of the listed pixels.
std::string readWithPil(const std::string& path)
{
    // The three points are the odd corner pixel, the first block and the opposite corner in the
    // second block. Converting to RGB first lets palette files print colours rather than indices.
    const auto r = qv::test::runPython("import sys\n"
                                       "from PIL import Image\n"
                                       "im = Image.open(sys.argv[1])\n"
                                       "fmt = im.format\n"
                                       "im = im.convert('RGB')\n"
                                       "print(fmt, im.size[0], im.size[1])\n"
                                       "for x, y in ((0, 0), (1, 0), (6, 4)):\n"
                                       "    print(*im.getpixel((x, y)))\n",
        { path });
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a string. After a failure the output is still returned, and the caller's own
    // comparison runs on it.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// SaveImageFile returns 1 on success and writes the name it really used back into its path
// argument, so the later checks read the path after the call.
TEST(SaveImageFile, PngAndBmpAreExact)
{
    qv::test::imagingApp();
    qv::test::RecordingHostScope host;
    qv::test::TempDir dir;
    const std::string expected = "1 2 3\n200 30 40\n20 90 250\n";

    QString png = QString::fromStdString((dir / "a.png").string());
    EXPECT_EQ(SaveImageFile(png, testPicture()), 1);
    EXPECT_TRUE(png.endsWith("a.png"));
    EXPECT_EQ(readWithPil(png.toStdString()), "PNG 7 5\n" + expected);

    QString upper = QString::fromStdString((dir / "b.PNG").string());
    // A 32-bit source must give the same file contents as the 24-bit one.
    EXPECT_EQ(SaveImageFile(upper, testPicture(QImage::Format_RGB32)), 1);
    EXPECT_TRUE(upper.endsWith("b.PNG")); // any case: kept as it is
    EXPECT_EQ(readWithPil(upper.toStdString()), "PNG 7 5\n" + expected);

    QString bmp = QString::fromStdString((dir / "c.bmp").string());
    EXPECT_EQ(SaveImageFile(bmp, testPicture()), 1);
    EXPECT_EQ(readWithPil(bmp.toStdString()), "BMP 7 5\n" + expected);

    QString tif = QString::fromStdString((dir / "d.tif").string());
    EXPECT_EQ(SaveImageFile(tif, testPicture()), 1);
    // The suffix is appended, not exchanged, so the original name stays visible in the result.
    EXPECT_TRUE(tif.endsWith("d.tif.bmp"));
    EXPECT_TRUE(std::filesystem::exists(tif.toStdString()));
    // Nothing may be left under the name that was first asked for.
    EXPECT_FALSE(std::filesystem::exists(dir / "d.tif"));
    EXPECT_EQ(readWithPil(tif.toStdString()), "BMP 7 5\n" + expected);

    QString jpeg = QString::fromStdString((dir / "e.jpeg").string());
    EXPECT_EQ(SaveImageFile(jpeg, testPicture()), 1);
    EXPECT_TRUE(jpeg.endsWith("e.jpeg.bmp")); // only .bmp, .jpg and .png are kept
    QString bare = QString::fromStdString((dir / "png").string());
    EXPECT_EQ(SaveImageFile(bare, testPicture()), 1);
    EXPECT_TRUE(bare.endsWith("/png.bmp")); // an extension needs its dot
    EXPECT_TRUE(host->warnings.empty());
}

// Red equals the index in this colour table, so a wrong table entry or a file holding bare indices
// is easy to spot: index 10 is (10, 245, 5) and index 200 is (200, 55, 100).
TEST(SaveImageFile, IndexedPicturesKeepTheirColours)
{
    qv::test::imagingApp();
    qv::test::TempDir dir;
    QImage indexed(7, 5, QImage::Format_Indexed8);
    indexed.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        indexed.setColor(i, qRgb(i, 255 - i, i / 2));
    // The fill comes before the single pixel, which it would otherwise overwrite; both calls take
    // an index, not a colour.
    indexed.fill(10);
    indexed.setPixel(0, 0, 200);
    for (const char* name : { "i.bmp", "i.png" }) {
        QString path = QString::fromStdString((dir / name).string());
        EXPECT_EQ(SaveImageFile(path, indexed), 1);
        const std::string out = readWithPil(path.toStdString());
        // The search starts after the format word, so one expected text serves both file types.
        EXPECT_NE(out.find("7 5\n200 55 100\n10 245 5\n10 245 5\n"), std::string::npos) << out;
    }
}

// JPEG is lossy, so the values are parsed and compared with a tolerance instead of as text. The
// upper-case extension also has to select JPEG.
TEST(SaveImageFile, JpegIsCloseAndReadableByQt)
{
    qv::test::imagingApp();
    qv::test::TempDir dir;
    QString path = QString::fromStdString((dir / "f.JPG").string());
    EXPECT_EQ(SaveImageFile(path, testPicture()), 1);
    const std::string out = readWithPil(path.toStdString());
    std::istringstream in(out);
    std::string format;
    int w = 0, h = 0;
    in >> format >> w >> h;
    EXPECT_EQ(format, "JPEG");
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    // The first pixel is read only to advance the stream; a lone pixel of another colour does not
    // survive the compression well enough to check.
    int first[3], second[3], last[3];
    in >> first[0] >> first[1] >> first[2] >> second[0] >> second[1] >> second[2] >> last[0]
        >> last[1] >> last[2];
    const int blue[3] = { 20, 90, 250 };
    // Pixel (6, 4) lies away from the colour change, so it may be held to 24 steps per channel: 66
    // to 114 for green, for example.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(last[c], blue[c], 24) << c;
    // Pixel (1, 0) touches the odd corner pixel, so its limits are looser than those for the blue
    // block.
    EXPECT_GT(second[0], 150); // the red block stays red
    EXPECT_LT(second[2], 100);

    // Qt reads the file back as a second, independent decoder.
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(7, 5));
}

TEST(SaveImageFile, FailureIsReported)
{
    qv::test::imagingApp();
    qv::test::RecordingHostScope host;
    qv::test::TempDir dir;
    // The parent folder is never created, so the file cannot be opened for writing.
    QString path = QString::fromStdString((dir / "missing" / "x.png").string());
    EXPECT_EQ(SaveImageFile(path, testPicture()), 0);
    ASSERT_EQ(host->warnings.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a test for the prefix.
    EXPECT_EQ(host->warnings[0].rfind("Save image failed:\n", 0), 0u) << host->warnings[0];
    EXPECT_NE(host->warnings[0].find(" - "), std::string::npos);

    QString empty = QString::fromStdString((dir / "y.png").string());
    // The path is writable this time; the null picture alone causes the failure, which adds a
    // second warning to the first.
    EXPECT_EQ(SaveImageFile(empty, QImage()), 0);
    EXPECT_EQ(host->warnings.size(), 2u);
}

} // namespace
