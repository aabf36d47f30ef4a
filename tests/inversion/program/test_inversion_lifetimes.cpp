// The wave-inversion window keeps the arrays its pages chose while the user works elsewhere.
// When such an array goes (freed from the equation bar, freed on the desktop, its window closed
// or deleted with its data) and a new array of the same size and type takes its place in memory,
// the window must not take the new array for the old one: the data page still names what the
// user typed, the mask page makes no mask from it, and validation says the array is missing,
// as for any deleted array. And an output of a run freed while its window is open is made again
// by the next run.

#include "tests/inversion/program/mu_window_steps.h"
#include "tests/tools/lifetime_fixture.h"

#include "core/window_space.h"
#include "views/base/mdi_frame.h"
#include "views/base/view_base.h"

#include <QToolButton>

#include <string>
#include <vector>

namespace qv::test {
namespace {

class MuLifetimes : public LifetimeProgram, protected MuWindowSteps {
protected:
    using LifetimeProgram::type;
    using MuWindowSteps::click;
    using MuWindowSteps::type;
    using WholeProgram::click;

    // The four inputs of a three-axis run, each with a wave of its own.
    void addInputs()
    {
        addMagnitude("mag", false);
        addReal("phx", offsets(0.030, 0.8, 0.6, 2.5));
        addReal("phy", offsets(0.045, 0.8, 0.6, 1.0));
        addReal("phz", offsets(0.020, -0.6, 0.8, 0.5));
    }
    // The array's 2-D window, opened from the desktop.
    Shown showImage(const std::string& name)
    {
        desktopCommand(name, 25187);
        Shown s;
        s.names.push_back(name);
        const COstData* a = space().FindData(name.c_str());
        if (CMdiView* view = a ? globalWindowSpace().FindView(a, 0x200000) : nullptr)
            if (auto* v = dynamic_cast<CViewBase*>(view))
                s.frame = v->Frame();
        EXPECT_TRUE(s.frame) << "2-D window of " << name;
        return s;
    }
    // New arrays of the sizes and type of the one that went, typed into the equation bar,
    // until one of them is a record at the address the old array had: the allocator mostly
    // hands it out again at once (under the address sanitizer never). True when one is.
    bool fillTheAddress(const COstData* old, const COstData& model)
    {
        const std::string sizes = std::to_string(model.GetRes(0)) + ","
            + std::to_string(model.GetRes(1)) + "," + std::to_string(model.GetRes(2)) + ","
            + std::to_string(model.GetRes(3));
        for (int i = 0; i < 24; ++i) {
            const std::string name = "n" + std::to_string(i);
            type(name + " = (r4)rand({" + sizes + "})");
            if (space().FindData(name.c_str()) == old)
                return true;
        }
        return false;
    }
};

// ORDER: the rows of the data page.
enum class Input { kMagnitude, kPhaseX, kPhaseY, kPhaseZ, kMaskSource };
struct InputCase {
    const char* what;
    Input input;
    const char* name;
    const char* message; // what validation says once it has gone
};
constexpr InputCase kInputs[] = {
    { "magnitude", Input::kMagnitude, "mag", "invalid magnitude data" },
    { "x phase", Input::kPhaseX, "phx", "invalid x phase data" },
    { "y phase", Input::kPhaseY, "phy", "invalid y phase data" },
    { "z phase", Input::kPhaseZ, "phz", "invalid y phase data" },
    // The magnitude as the mask page reads it when it makes the mask.
    { "mask source", Input::kMaskSource, "mag", "invalid magnitude data" },
};
constexpr Going kInputGoings[]
    = { Going::kFree, Going::kDesktopDelete, Going::kFrameClose, Going::kDeleteAndClose };

TEST_F(MuLifetimes, AnInputThatWentIsMissingAlsoWhenANewArrayTakesItsAddress)
{
    const std::vector<std::string> outputs
        = { "lfe_stiff01", "mask_01", "uw_px01", "quilvar.yunwrap", "quilvar.zunwrap" };
    for (const InputCase& c : kInputs)
        for (Going going : kInputGoings) {
            SCOPED_TRACE(std::string(c.what) + ", " + GoingName(going));
            addInputs();
            openWindow();
            Settings s;
            s.xyz = true;
            s.filter = false;
            runAll(s);
            ASSERT_FALSE(HasFatalFailure());
            Shown shown;
            shown.names.push_back(c.name);
            if (going == Going::kFrameClose || going == Going::kDeleteAndClose)
                shown = showImage(c.name);
            const Kept before = keep(outputs);
            const COstData* old = space().FindData(c.name);
            COstData model;
            model.CopyTypeRes(*old);

            makeGo(shown, going, 0);
            ASSERT_EQ(space().FindData(c.name), nullptr);
            // Whether or not a new record took the address, the window answers as for an
            // array that has gone.
            const bool reused = fillTheAddress(old, model);
            SCOPED_TRACE(reused ? "a new array at the old address" : "the address not taken again");

            if (c.input == Input::kMaskSource) {
                // The mask page shown again makes its mask, and a threshold step makes it anew.
                clickTab(2);
                auto* mask = page<CPageMuMask>(2);
                ASSERT_NE(mask, nullptr);
                click(child<QToolButton>(mask, 20690));
                EXPECT_NE(status().find("no mask: no magnitude data"), std::string::npos)
                    << status();
                EXPECT_TRUE(keep({ "mask_01" }) == Kept({ { "mask_01", before.at("mask_01") } }))
                    << "a mask made from the new array";
            } else {
                // The data page shown again keeps the row as the user typed it.
                clickTab(0);
                auto* data = page<CPageMuData>(0);
                ASSERT_NE(data, nullptr);
                const int row = int(c.input);
                EXPECT_EQ(data->NameEdit(row)->text().toStdString(), c.name);
                EXPECT_EQ(data->ResText(row)->text().toStdString(), "");
            }
            // "continue>>" from the page shown: the data page stops the way on.
            clickContinue();
            EXPECT_EQ(status(), c.message);
            EXPECT_EQ(sheet().count(), 1);
            EXPECT_TRUE(keep(outputs) == before) << "an output made from the new array";

            closeWindow();
            closeEverything();
        }
}

// An output freed (or its window closed or deleted with it) while its window is open, then the
// next run: the run makes it again and shows it, and nothing reads the freed record.
TEST_F(MuLifetimes, AnOutputThatWentIsMadeAgainByTheNextRun)
{
    const char* const outputs[]
        = { "lfe_stiff01", "uw_px01", "pre01", "r1i101", "interp01", "mask_01" };
    for (const char* output : outputs)
        for (Going going : kInputGoings) {
            SCOPED_TRACE(std::string(output) + ", " + GoingName(going));
            addInputs();
            openWindow();
            runAll(Settings {});
            ASSERT_FALSE(HasFatalFailure());
            Shown shown;
            shown.names.push_back(output);
            const COstData* made = space().FindData(output);
            ASSERT_NE(made, nullptr);
            if (CMdiView* view = globalWindowSpace().FindView(made, 0x200000))
                shown.frame = dynamic_cast<CViewBase*>(view)->Frame();
            ASSERT_TRUE(shown.frame) << "the run shows its output";
            makeGo(shown, going, 0);
            ASSERT_EQ(space().FindData(output), nullptr);

            viewIt();
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_NE(space().FindData(output), nullptr) << status();
            EXPECT_TRUE(shownAnywhere(output));
            // And once more, with every output there.
            viewIt();
            EXPECT_TRUE(shownAnywhere(output));

            closeWindow();
            closeEverything();
        }
}

} // namespace
} // namespace qv::test
