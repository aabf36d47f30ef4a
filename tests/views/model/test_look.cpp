// The look record: kind defaults, deep copy, the text block round trip and hostile blocks.

#include "tests/views/model/model_fixture.h"

#include "core/mdi_view.h"
#include "core/option_reader.h"
#include "views/model/display_options.h"
#include "views/model/look.h"

#include <cstring>
#include <memory>

namespace {

using qv::test::textFile;
using qv::test::writeToText;

// Exercises the look record mostly through its text form: a test builds a CLook for one view kind,
// or reads one from literal text, and then compares fields. read() feeds a FILE made from the text
// through OptionReader into a new look. roundTrip() writes a look, strips the leading key and
// hands the rest to read(), while readThrows() turns an exception from that same path into a
// number. The display options are shared singletons consulted when a look is constructed, so a
// test that changes them does so before construction and restores them afterwards.
class LookTest : public qv::test::ViewsModelTest {
protected:
    // Reads a block (the text after "look=") into a fresh look of the kind.
    std::unique_ptr<CLook> read(const std::string& block, int kind, int newFormat = 1)
    {
        // The kind has to be known before reading: the constructor sets up the defaults of that
        // kind, and the block is then read on top of them.
        auto look = std::make_unique<CLook>(kind);
        std::FILE* f = textFile(block);
        OptionReader r(f, newFormat);
        // ScanfLook reports a bad block by throwing. The handle is a plain FILE without an owner,
        // so the failing path closes it here before the exception goes on to the caller.
        try {
            look->ScanfLook(r);
        } catch (...) {
            std::fclose(f);
            throw;
        }
        std::fclose(f);
        return look;
    }
    // Writes the look and reads it back as the workspace reader does.
    std::unique_ptr<CLook> roundTrip(const CLook& look, std::string* text = nullptr)
    {
        std::string t = writeToText([&](std::FILE* f) { look.PrintfLook(f); });
        if (text)
            *text = t;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The prefix is cut off below because read() expects the text after it. EXPECT is
        // used since the ASSERT macros cannot return from a function with a result.
        EXPECT_EQ(t.rfind("look= \n", 0), 0u);
        return read(t.substr(std::strlen("look= \n")), look.kind);
    }
    // Gives the thrown int, or 0 when the block reads without an exception. An exception of
    // another type is not caught here and fails the calling test.
    int readThrows(const std::string& block, int kind = CMdiView::kKind1d)
    {
        try {
            read(block, kind);
        } catch (int e) {
            return e;
        }
        return 0;
    }
};

TEST_F(LookTest, KindDefaultsComeFromTheDisplayOptions)
{
    CNew2d& o2 = CNew2d::Instance();
    // The options object is shared by the whole process, so a full copy is kept and put back as
    // soon as the look exists. Restoring before the checks also shows that the look holds its own
    // values, and a failing ASSERT cannot leave changed options behind for later tests.
    const CNew2d saved2 = o2;
    o2.iqmp = 3;
    std::strcpy(o2.palname, "jet");
    o2.scrollTime = 250;
    o2.radians = 1;
    o2.units = 2;
    o2.roicolor = 0x00ff00;
    CLook two(CMdiView::kKind2d);
    o2 = saved2;
    EXPECT_EQ(two.PalPlane().component, 3);
    // An ASSERT, because the next line dereferences the palette.
    ASSERT_TRUE(two.PalPlane().palette);
    EXPECT_EQ(two.PalPlane().palette->GetName(), "jet");
    EXPECT_EQ(two.scrollTime, 250);
    EXPECT_EQ(two.radians, 1);
    EXPECT_EQ(two.units, 2);
    EXPECT_EQ(two.roiColor, 0x00ff00u);
    EXPECT_EQ(two.AxisCount(), 0);

    CLook one(CMdiView::kKind1d);
    ASSERT_EQ(one.AxisCount(), 4);
    // bottom and left carry text by default, top and right do not; tick sides differ.
    EXPECT_EQ(one.axes[0]->xyz, 1);
    EXPECT_EQ(one.axes[0]->label, 1);
    EXPECT_EQ(one.axes[2]->label, 0);
    // Index 1 of the tick lengths is used by bottom and left, index 0 by top and right. The slots
    // run bottom, left, top, right, and xyz is the slot number plus one.
    EXPECT_EQ(one.axes[0]->ticklen[1], 4);
    EXPECT_EQ(one.axes[2]->ticklen[0], 4);
    EXPECT_EQ(one.axes[1]->mticklen[1], 2);
    EXPECT_EQ(one.axes[3]->mticklen[0], 2);
    EXPECT_FALSE(one.PalPlane().palette);

    CLook edit(CMdiView::kKindEdit);
    EXPECT_EQ(edit.scrollTime, 1000);
    EXPECT_EQ(edit.ScrollPeriod(), 1000);
    // A stored time of zero or less is replaced by a period of 100 when it is asked for, so a
    // timer does not get a zero or negative interval.
    edit.scrollTime = 0;
    EXPECT_EQ(edit.ScrollPeriod(), 100);
    edit.scrollTime = -5;
    EXPECT_EQ(edit.ScrollPeriod(), 100);

    CNewRgb& orgb = CNewRgb::Instance();
    const CNewRgb savedRgb = orgb;
    // Three different components show that options 0, 1 and 2 land in planes 1, 2 and 3 in that
    // order; the plane index is one higher than the option index.
    orgb.iqmp[0] = 0;
    orgb.iqmp[1] = 1;
    orgb.iqmp[2] = 3;
    CLook rgb(CMdiView::kKindRgb);
    orgb = savedRgb;
    EXPECT_EQ(rgb.planes[1].component, 0);
    EXPECT_EQ(rgb.planes[2].component, 1);
    EXPECT_EQ(rgb.planes[3].component, 3);
}

TEST_F(LookTest, CopySharesNothing)
{
    CLook a(CMdiView::kKind2d);
    a.arrows.push_back(std::make_unique<LookArrow>());
    a.arrows[0]->thick = 3;
    a.texts.push_back(std::make_unique<LookText>());
    std::strcpy(a.texts[0]->str, "hello");
    a.NewLines(2);
    // A 2-D look starts without axes, as the defaults test shows, so they are created here to give
    // the copy something to duplicate.
    a.DefaultAxes();
    a.PalPlane().wl.window = 7.0f;
    auto b = a.Copy();
    ASSERT_TRUE(b);
    EXPECT_NE(b->arrows[0].get(), a.arrows[0].get());
    EXPECT_NE(b->texts[0].get(), a.texts[0].get());
    EXPECT_NE(b->axes[1].get(), a.axes[1].get());
    ASSERT_TRUE(b->PalPlane().palette);
    EXPECT_NE(b->PalPlane().palette.get(), a.PalPlane().palette.get());
    // Different addresses alone would not show that the contents are separate, so the source is
    // changed after the copy. The copy must still show thickness 3, "hello" and the grey palette
    // it had when it was made.
    a.arrows[0]->thick = 9;
    std::strcpy(a.texts[0]->str, "bye");
    a.PalPlane().palette->SelectByName("jet");
    EXPECT_EQ(b->arrows[0]->thick, 3);
    EXPECT_STREQ(b->texts[0]->str, "hello");
    EXPECT_EQ(b->PalPlane().palette->GetName(), "grey");
    EXPECT_EQ(b->PalPlane().wl.window, 7.0f);
    EXPECT_EQ(b->lines.size(), 2u);
}

TEST_F(LookTest, RoundTripKeepsEveryCarriedField)
{
    CLook a(CMdiView::kKind1d);
    a.scrollTime = 333;
    a.roiColor = 0x123456;
    a.radians = 0;
    a.units = 7;
    a.legend.show = 1;
    // The fractions used in this test, such as 1.5, -2.25 and 20.25, are exact in binary, so the
    // values read back can be compared with EXPECT_EQ without a tolerance.
    a.legend.posX = 1.5f;
    a.legend.posY = -2.25f;
    a.legend.length = 3.0f;
    a.legend.spaceX = 4;
    a.legend.spaceY = 6;
    a.legend.font.height = -20;
    std::strcpy(a.legend.font.faceName, "courier");
    auto arrow = std::make_unique<LookArrow>();
    arrow->start[0] = 1, arrow->start[1] = 2, arrow->end[0] = 3, arrow->end[1] = -4;
    arrow->arrow0 = 1, arrow->arrow1 = 0, arrow->thick = 2, arrow->size = 7, arrow->color = 0xabcdef;
    a.arrows.push_back(std::move(arrow));
    auto text = std::make_unique<LookText>();
    // The double blank would be lost if the text were split at white space on reading, so the
    // whole string has to come back as one value.
    std::strcpy(text->str, "a text with  blanks");
    text->pos[0] = 10.5f, text->pos[1] = 20.25f, text->hv = 1, text->color = 0x0000ff;
    a.texts.push_back(std::move(text));
    a.NewLines(2);
    std::strcpy(a.lines[0].text, "first label");
    std::strcpy(a.lines[1].text, "x");
    a.lines[1].symbol = 5, a.lines[1].line = 2, a.lines[1].color = 0x00ffff, a.lines[1].thick = 3;
    a.lines[1].symsize = 4, a.lines[1].overlay = 0.5f, a.lines[1].iqmp = 1, a.lines[1].iqmpy = 3;
    a.lines[1].errY = 1, a.lines[1].errWings = 2, a.lines[1].errColor = 0x111111, a.lines[1].errXy = 1;
    a.screen.pixWidth = 300, a.screen.pixHeight = 140, a.screen.zoom = 2, a.screen.background = 0x202020;
    a.screen.userX[0] = -1, a.screen.userX[1] = 5, a.screen.userY[0] = 2, a.screen.userY[1] = 8;
    // Removing the last axis leaves an empty slot rather than a shorter array. After reading, the
    // count must be 3 and slot 3 must still be null.
    a.axes[3].reset(); // three axes: bottom, left, top
    a.axes[1]->range[0] = -3, a.axes[1]->range[1] = 12, a.axes[1]->tick = 2.5f;
    a.axes[1]->grid = 1, a.axes[1]->crossat = 1.25f, a.axes[1]->tickscale = 2.0f;
    std::strcpy(a.axes[1]->tickformat, "%.2f");

    std::string first;
    auto b = roundTrip(a, &first);
    EXPECT_EQ(b->scrollTime, 333);
    EXPECT_EQ(b->roiColor, 0x123456u);
    EXPECT_EQ(b->radians, 0);
    EXPECT_EQ(b->units, 7);
    EXPECT_EQ(b->legend.show, 1);
    EXPECT_EQ(b->legend.posY, -2.25f);
    EXPECT_EQ(b->legend.spaceY, 6);
    EXPECT_EQ(b->legend.font.height, -20);
    EXPECT_STREQ(b->legend.font.faceName, "courier");
    ASSERT_EQ(b->arrows.size(), 1u);
    EXPECT_EQ(b->arrows[0]->end[1], -4.0f);
    EXPECT_EQ(b->arrows[0]->size, 7);
    EXPECT_EQ(b->arrows[0]->color, 0xabcdefu);
    ASSERT_EQ(b->texts.size(), 1u);
    EXPECT_STREQ(b->texts[0]->str, "a text with  blanks");
    EXPECT_EQ(b->texts[0]->pos[1], 20.25f);
    EXPECT_EQ(b->texts[0]->hv, 1);
    ASSERT_EQ(b->lines.size(), 2u);
    EXPECT_STREQ(b->lines[0].text, "first label");
    EXPECT_STREQ(b->lines[1].text, "x");
    EXPECT_EQ(b->lines[1].symbol, 5);
    EXPECT_EQ(b->lines[1].overlay, 0.5f);
    EXPECT_EQ(b->lines[1].iqmpy, 3);
    EXPECT_EQ(b->lines[1].errColor, 0x111111u);
    EXPECT_EQ(b->screen.pixWidth, 300);
    EXPECT_EQ(b->screen.userX[1], 5.0f);
    EXPECT_EQ(b->screen.background, 0x202020u);
    EXPECT_EQ(b->AxisCount(), 3);
    EXPECT_FALSE(b->axes[3]);
    EXPECT_EQ(b->axes[1]->range[1], 12.0f);
    EXPECT_EQ(b->axes[1]->crossat, 1.25f);
    EXPECT_STREQ(b->axes[1]->tickformat, "%.2f");
    // This field was not set above: the default length of the top axis has to survive the trip as
    // well.
    EXPECT_EQ(b->axes[2]->ticklen[0], 4);

    // A second write is byte-identical to the first.
    std::string second;
    // Comparing the two texts also covers fields without a check of their own: a written value
    // that changes on reading would show up as a difference here.
    roundTrip(*b, &second);
    EXPECT_EQ(first, second);
}

TEST_F(LookTest, BlocksByKind)
{
    CLook two(CMdiView::kKind2d);
    two.PalPlane().palette->SelectByName("thallium");
    // The members are filled by position: window, level, inv, wlcycles, wscale, nonlin, datamax,
    // datamin. Reordering the struct would shift these values silently, and the checks below would
    // then fail by name.
    two.PalPlane().wl = { 120.0f, -3.5f, 1, 3, 2, 4.0f, 99.0f, -9.0f };
    two.PalPlane().zoomX = 150.0f;
    two.PalPlane().zoomY = 75.0f;
    two.PalPlane().panX = -4;
    two.PalPlane().component = 3;
    std::string text;
    auto back = roundTrip(two, &text);
    EXPECT_NE(text.find("palplane=\n"), std::string::npos);
    EXPECT_EQ(text.find("rplane="), std::string::npos);
    EXPECT_EQ(text.find("lines="), std::string::npos); // no lines, no "lines=" line
    EXPECT_EQ(back->PalPlane().palette->GetName(), "thallium");
    const WindowLevel& w = back->PalPlane().wl;
    EXPECT_EQ(w.window, 120.0f);
    EXPECT_EQ(w.level, -3.5f);
    EXPECT_EQ(w.inv, 1);
    EXPECT_EQ(w.wlcycles, 3);
    EXPECT_EQ(w.wscale, 2);
    EXPECT_EQ(w.nonlin, 4.0f);
    EXPECT_EQ(w.datamax, 99.0f);
    EXPECT_EQ(w.datamin, -9.0f);
    EXPECT_EQ(back->PalPlane().zoomY, 75.0f);
    EXPECT_EQ(back->PalPlane().panX, -4);
    EXPECT_EQ(back->PalPlane().component, 3);

    CLook one(CMdiView::kKind1d);
    const std::string oneText = writeToText([&](std::FILE* f) { one.PrintfLook(f); });
    // The search text is the common tail of "palplane=", "rplane=" and "bplane=", so one search
    // rules out those three blocks for a 1-D look.
    EXPECT_EQ(oneText.find("plane="), std::string::npos);

    CLook rgb(CMdiView::kKindRgb);
    const std::string rgbText = writeToText([&](std::FILE* f) { rgb.PrintfLook(f); });
    EXPECT_NE(rgbText.find("rplane=\n"), std::string::npos);
    EXPECT_NE(rgbText.find("bplane=\n"), std::string::npos);
    EXPECT_EQ(rgbText.find("palplane="), std::string::npos);
}

TEST_F(LookTest, OldKeysAndUnknownKeys)
{
    // "pal= 7" alone selects spectrum; unknown keys are skipped; old window/level keys reach
    // the palette plane.
    auto a = read("frobnicate= 3 4\nwindow= 40\nlevel= 2\npal= 7\nendlook\n", CMdiView::kKind2d);
    EXPECT_EQ(a->PalPlane().palette->GetName(), "spectrum");
    EXPECT_EQ(a->PalPlane().wl.window, 40.0f);
    EXPECT_EQ(a->PalPlane().wl.level, 2.0f);
    // An index outside the table gives grey; "pal=" wins over a name.
    auto b = read("palname= jet\npal= 42\nendlook\n", CMdiView::kKind2d);
    EXPECT_EQ(b->PalPlane().palette->GetName(), "grey");
    auto c = read("palname= jet\nendlook\n", CMdiView::kKind2d);
    EXPECT_EQ(c->PalPlane().palette->GetName(), "jet");
    // "naxis= 0" deletes every axis.
    auto d = read("naxis= 0\nendlook\n", CMdiView::kKind1d);
    EXPECT_EQ(d->AxisCount(), 0);
    // An old x axis block sets the user x range and clears the pixel size.
    auto e = read("xaxis= doaxis= 1\nplt_range= -2 6\ntick= 2\nend\nendlook\n", CMdiView::kKind1d);
    EXPECT_EQ(e->screen.userX[0], -2.0f);
    EXPECT_EQ(e->screen.userX[1], 6.0f);
    EXPECT_EQ(e->screen.pixWidth, 0);
    EXPECT_EQ(e->axes[0]->tick, 2.0f);
    // The doaxis= 1 in the old block does not switch on the new bottom axis: its tick step is
    // taken over, but show reads 0.
    EXPECT_EQ(e->axes[0]->show, 0);
}

TEST_F(LookTest, HostileBlocksEndAsDamaged)
{
    // The counts must fit what a look can hold: there are four axis slots, so 5 and -1 are
    // refused. An axis block must name its slot with xyz from 1 to 4, so 0, 5 and a missing xyz
    // are damaged too. Running out of text gives -1 instead, as when a string announces 100000
    // characters and the file holds far fewer.
    struct Case {
        const char* block;
        int thrown; // 1 damaged, -1 end of file
    } cases[] = {
        { "naxis= 5\n", 1 },
        { "naxis= -1\n", 1 },
        { "arrows= -3\n", 1 },
        { "arrows= 5000\n", 1 },
        { "text= 2147483647\n", 1 },
        { "lines= 99999\n", 1 },
        { "naxis= 1\nxyz= 0\nend\nendlook\n", 1 },
        { "naxis= 1\nxyz= 5\nend\nendlook\n", 1 },
        { "naxis= 1\nshow= 1\nend\nendlook\n", 1 },
        { "legend= 1\npos= 1 2\n", -1 }, // the file ends inside a block
        { "text= 1\nstr= 100000 short\n", -1 },
    };
    for (const Case& c : cases) {
        // Adds the block text to a failure message, since the cases share one EXPECT line.
        SCOPED_TRACE(c.block);
        EXPECT_EQ(readThrows(c.block), c.thrown);
    }
}

TEST_F(LookTest, TextsAndNamesAreBounded)
{
    const std::string longText(300, 'q');
    // The string announces its true length of 300, far more than the field keeps. The reader has
    // to consume the surplus as well, or the font and axis keys after it would be misread.
    auto a = read("text= 1\nstr= 300 " + longText + "\nfont= -12 0 0 0 400 0 0 0 0 3 2 1 34 "
            + std::string(200, 'f') + "\nend\nnaxis= 1\nxyz= 2\ntickformat= %n%s%n\nend\n"
            + "palplane=\npalname= " + std::string(500, 'p') + "\nendplane\nendlook\n",
        CMdiView::kKind2d);
    ASSERT_EQ(a->texts.size(), 1u);
    // Of the 300 characters, 79 are kept and the string is still terminated.
    EXPECT_EQ(std::strlen(a->texts[0]->str), 79u);
    EXPECT_LT(std::strlen(a->texts[0]->font.faceName), sizeof a->texts[0]->font.faceName);
    // A tick format that is no number format for one value falls back to "default".
    EXPECT_STREQ(a->axes[1]->tickformat, "default");
    // The 500-character name matches no palette, so the look ends up with grey.
    EXPECT_EQ(a->PalPlane().palette->GetName(), "grey");
}

} // namespace
