// The later file kinds from the open dialog: their panels, and each filter loading its
// fixture through the load dialog; pictures against PIL's pixels.

#include "fileio/dialogs/bitmap_reader.h"
#include "fileio/dialogs/load_dialog.h"
#include "fileio/dialogs/open_dialog.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/open_types.h"
#include "tests/fileio/dialogs/dialog_fixture.h"
#include "tests/support/special_files.h"

#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <utility>

namespace qv::test {
namespace {

// Puts files through the open dialog and the picture reader and checks what arrives in the shared
// data space. One test checks which panels each file type shows, the next loads fixtures by way of
// the load dialog, and the last three take pictures: pixels against PIL, then failures with the
// header and data steps called directly. The options and the space outlive one pass, so the
// loading loops empty the space and set the options before they build a dialog.
class LaterTypesDialogTest : public DialogTest {
protected:
    // The generator script runs as a main program with the test's folder as its argument. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void fixtures()
    {
        const PeerResult r = runPython(std::string("import runpy; runpy.run_path('") + QV_TEST_TOOLS_DIR
                + "/make_scanner_fixtures.py', run_name='__main__')",
            { dir.path().string() });
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // Plays the user in the load dialog. The click does the loading, so the arrays are in the
    // space even though the dialog is then answered with Rejected.
    void answerLoadOne()
    {
        onDialog = [](QDialog& d) {
            auto* load = dynamic_cast<CDialogLoad*>(&d);
            EXPECT_NE(load, nullptr);
            // EXPECT does not stop the hook, and ASSERT cannot be used in a lambda that returns a
            // value, so the null case is guarded by hand.
            if (load)
                QTest::mouseClick(load->Button("load_one"), Qt::LeftButton);
            return int(QDialog::Rejected);
        };
    }
    // Used on kTypeN1 arrays, where a picture of 5 by 3 gives 15 bytes to compare.
    std::vector<std::uint8_t> bytes(const COstData& d)
    {
        const auto* p = static_cast<const std::uint8_t*>(d.GetBuffer());
        return { p, p + d.GetCount() };
    }
};

TEST_F(LaterTypesDialogTest, PanelsOfTheLaterTypes)
{
    CDialogOpen dialog;
    dialog.show();
    const char* names[] = { "resolution", "byte_skip", "data_type", "byte_offset", "byte_swap",
        "dicom_scale", "preview", "preview_frame", "info", "baselines" };
    struct Case {
        int type;
        // For example "0000001111" of type 7 means that preview, preview_frame, info and baselines
        // are shown and the first six names are hidden.
        const char* shown; // one letter per name above
    };
    const Case cases[] = {
        { 7, "0000001111" },
        { 8, "0000000000" },
        { 9, "0000000000" },
        { 10, "0000001110" },
        { 12, "0000001110" },
    };
    for (const Case& c : cases) {
        // One dialog goes through all the types, so a switch must also hide what the type before
        // it showed: going from 7 to 8 takes away four panels.
        dialog.SelectType(c.type);
        EXPECT_EQ(dialog.OpenType(), c.type);
        for (std::size_t i = 0; i < std::size(names); ++i) {
            QWidget* w = dialog.findChild<QWidget*>(names[i]);
            ASSERT_NE(w, nullptr) << names[i];
            EXPECT_EQ(w->isVisibleTo(&dialog), c.shown[i] == '1') << c.type << " " << names[i];
        }
    }
}

TEST_F(LaterTypesDialogTest, EachLaterFilterLoadsItsFile)
{
    fixtures();
    struct Case {
        int type;
        const char* file;
        ElementType elementType;
        std::uint64_t x;
    };
    const Case cases[] = {
        { 7, "raw9.dat", kTypeComplexI2, 4 },
        { 8, "dft2.pg", kTypeComplexI2, 100 },
        { 9, "pp_pdp.pp", kTypeI2, 10 },
        { 12, "s11x_variant.img", kTypeI2, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Index 0 is deleted until nothing is left, since the array of the case before would break
        // the count of 1 below.
        while (space.GetCount() > 0)
            space.DelData(0);
        dialogs.clear();
        // Must be set before the dialog is built, which takes its starting type from here.
        openOptions().filetype = c.type;
        answerLoadOne();
        CDialogOpen dialog;
        EXPECT_EQ(dialog.OpenType(), c.type);
        dialog.show();
        // The load dialog opens and is answered by the hook within this call, so its name, the
        // array and the status can be checked right after it.
        dialog.OnFileNameOK({ QString::fromStdString(file(c.file)) });
        EXPECT_EQ(dialogs, std::vector<std::string>({ "CDialogLoad" }));
        ASSERT_EQ(space.GetCount(), 1);
        EXPECT_EQ(space.GetData(0)->GetType(), c.elementType);
        EXPECT_EQ(space.GetData(0)->GetRes(0), c.x);
        EXPECT_EQ(dialog.StatusText(), "read success");
    }
}

TEST_F(LaterTypesDialogTest, PicturesGiveRedGreenBlueAsPilDecodesThem)
{
    // The formula stays within a byte: the last pixel, x = 4 and y = 2, is (170, 145, 40). GIF and
    // JPEG may change colours, so the reference is what PIL reads back from each saved file, not
    // the formula.
    const PeerResult py = runPython(
        "import sys\n"
        "from PIL import Image\n"
        "d = sys.argv[1]\n"
        "img = Image.new('RGB', (5, 3))\n"
        "img.putdata([(40 * x + 10, 70 * y + 5, 200 - 30 * x - 20 * y) for y in range(3) for x in range(5)])\n"
        "for ext in ('bmp', 'png', 'gif', 'jpg'):\n"
        "    img.save(d + '/p.' + ext)\n"
        "    rgb = Image.open(d + '/p.' + ext).convert('RGB').tobytes()\n"
        "    open(d + '/p.' + ext + '.rgb', 'wb').write(rgb)\n",
        { dir.path().string() });
    ASSERT_EQ(py.exitCode, 0) << py.err;
    for (const char* ext : { "bmp", "png", "gif", "jpg" }) {
        SCOPED_TRACE(ext);
        while (space.GetCount() > 0)
            space.DelData(0);
        openOptions().filetype = 10;
        openOptions().preview = 1;
        answerLoadOne();
        CDialogOpen dialog;
        dialog.show();
        const std::string path = file(std::string("p.") + ext);
        // With the preview on, selecting the file is enough to read its sizes, given as width and
        // then height.
        dialog.SelectFile(QString::fromStdString(path));
        EXPECT_EQ(dialog.StatusText(), "bitmap image [5][3]");
        dialog.OnFileNameOK({ QString::fromStdString(path) });
        ASSERT_EQ(space.GetCount(), 3);
        const std::vector<char> rgb = readFileBytes(path + ".rgb");
        // 5 x 3 pixels of three bytes each.
        ASSERT_EQ(rgb.size(), 45u);
        for (int c = 0; c < 3; ++c) {
            // The arrays are named after the file with ".r", ".g" and ".b".
            const COstData* a = nullptr;
            for (int i = 0; i < 3; ++i) {
                const std::string name = space.GetData(i)->GetName();
                // The order of the three arrays in the space is not relied on; for c = 1 the name
                // must end in ".g". The size check keeps the substr start from wrapping below
                // zero.
                if (name.size() > 2 && name.substr(name.size() - 2) == std::string(".") + "rgb"[c])
                    a = space.GetData(i);
            }
            ASSERT_NE(a, nullptr) << c;
            EXPECT_EQ(a->GetType(), kTypeN1);
            EXPECT_EQ(a->GetRes(0), 5u);
            EXPECT_EQ(a->GetRes(1), 3u);
            std::vector<std::uint8_t> want;
            for (int i = 0; i < 15; ++i)
                want.push_back(static_cast<std::uint8_t>(rgb[static_cast<std::size_t>(3 * i + c)]));
            EXPECT_EQ(bytes(*a), want) << "component " << c;
        }
    }
}

TEST_F(LaterTypesDialogTest, PictureStepsReportTheirFailures)
{
    writeFileBytes(file("bad.png"), "not a picture", 13);
    OpenFileInfo r;
    r.path = file("bad.png");
    r.name = "bad.png";
    COpen options;
    HeaderContext context { options, 10 };
    EXPECT_EQ(ReadBitmapHeader(context, r), 0);
    // rfind from position 0 is a test for the beginning of the text; what follows the colon is
    // left open.
    EXPECT_EQ(context.status.rfind("open failed:", 0), 0u) << context.status;
    EXPECT_EQ(r.failed, 1);
    // The data step of a record whose sizes no longer fit the picture makes nothing and says
    // so, instead of reporting success.
    runPython("from PIL import Image\nimport sys\nImage.new('RGB', (2, 2)).save(sys.argv[1] + '/s.png')\n",
        { dir.path().string() });
    r.path = file("s.png");
    // The record claims 7 by 2 while the file holds 2 by 2, as if the picture had changed after
    // its header was read.
    r.desc.SetTypeRes(kTypeN1, 7, 2, 1, 1, 1, 1);
    LoadSession session(10, &r, 1);
    session.data_name = "pic";
    EXPECT_EQ(ReadBitmapData(session, r), 0);
    EXPECT_EQ(r.status, kAllocFailed);
    EXPECT_EQ(space.GetCount(), 0);
    // The same record and session again, now with the unreadable file: the new status must replace
    // kAllocFailed.
    r.path = file("bad.png");
    EXPECT_EQ(ReadBitmapData(session, r), 0);
    EXPECT_EQ(r.status.rfind("open failed:", 0), 0u);
}

// A pipe, a device or a kernel file under a picture's name: both steps refuse it at once,
// with its name and kind, instead of waiting in the picture reader.
TEST_F(LaterTypesDialogTest, PictureStepsRefuseNoPlainFileWithItsName)
{
    const std::vector<SpecialFile> cases = MakeSpecialFiles(dir.path(), ".png");
    ASSERT_EQ(cases.size(), 3u);
    for (const auto& [path, kind] : cases) {
        SCOPED_TRACE(path);
        const std::string refused = path + " is " + kind + ": not read";
        OpenFileInfo r;
        r.path = path;
        r.name = std::filesystem::path(path).filename().string();
        COpen options;
        HeaderContext context { options, 10 };
        EXPECT_EQ(ReadBitmapHeader(context, r), 0);
        EXPECT_EQ(context.status, refused);
        // Sizes are filled in by hand because the refused header step gave none; the data step
        // must still refuse by the kind of file.
        r.desc.SetTypeRes(kTypeN1, 2, 2, 1, 1, 1, 1);
        LoadSession session(10, &r, 1);
        session.data_name = "pic";
        EXPECT_EQ(ReadBitmapData(session, r), 0);
        EXPECT_EQ(r.status, refused);
    }
    // Neither step may leave an array behind for any of the three files.
    EXPECT_EQ(space.GetCount(), 0);
}

} // namespace
} // namespace qv::test
