// Desktop functions over the real array workers, checked against NumPy.

#include "tests/shell/model/model_fixture.h"

#include "arrayops/roi/roi_model.h"
#include "shell/model/desktop_functions.h"
#include "tests/support/peer.h"

#include <cstring>
#include <map>

namespace qv::test {
namespace {

// Fixture that compares the array workers with NumPy. peers() computes the expected results in
// Python, and expectLike() holds an array against one of them.
class DesktopFunctions : public ModelFixture {
protected:
    // The array as NumPy sees it (nz, ny, nx), through expr of "a"; the result's values and
    // shape (x size first).
    struct Peer {
        std::vector<float> values;
        std::vector<std::uint64_t> sizes;
    };
    // Evaluates all the expressions in one Python run. The array goes into in.bin, result i comes
    // back in a file of that name with i appended, and the shapes are read from the output. The
    // array must still be unchanged when this is called.
    std::vector<Peer> peers(const std::vector<std::string>& exprs, const COstData* a)
    {
        const auto in = dir / "in.bin";
        writeFileBytes(in, a->GetBuffer(), std::size_t(a->GetBytes()));
        // x varies fastest in the buffer, hence the shape (nz, ny, nx): NumPy axis 2 is x, 1 is y
        // and 0 is z. Shapes are printed in reverse to give the x size first.
        std::string code = "import sys, numpy as np\n"
                           "nx, ny, nz = (int(v) for v in sys.argv[2:5])\n"
                           "a = np.fromfile(sys.argv[1], '<f4').reshape(nz, ny, nx)\n"
                           "def put(i, r):\n"
                           "    r = np.ascontiguousarray(r)\n"
                           "    r.astype('<f4').tofile(sys.argv[1] + str(i))\n"
                           "    print(' '.join(str(s) for s in reversed(r.shape)))\n";
        for (size_t i = 0; i < exprs.size(); ++i)
            code += "put(" + std::to_string(i) + ", " + exprs[i] + ")\n";
        const PeerResult r = runPython(code,
            { in.string(), std::to_string(a->GetRes(0)), std::to_string(a->GetRes(1)),
                std::to_string(a->GetRes(2)) });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<Peer> out(exprs.size());
        size_t line = 0;
        std::uint64_t v = 0;
        // Gathers the digits into numbers, one line per expression: "3 5 2" on the first line
        // gives out[0].sizes = {3, 5, 2}.
        for (char c : r.out) {
            if (c >= '0' && c <= '9') {
                v = v * 10 + std::uint64_t(c - '0');
                continue;
            }
            // With v at 0 there is no number to store, as when two separators follow each other.
            if (v && line < out.size())
                out[line].sizes.push_back(v);
            v = 0;
            if (c == '\n')
                ++line;
        }
        for (size_t i = 0; i < out.size(); ++i) {
            const std::vector<char> bytes = readFileBytes(in.string() + std::to_string(i));
            out[i].values.resize(bytes.size() / sizeof(float));
            std::memcpy(out[i].values.data(), bytes.data(), out[i].values.size() * sizeof(float));
        }
        return out;
    }
    Peer peer(const std::string& expr, const COstData* a) { return peers({ expr }, a).at(0); }
    void expectLike(const COstData* a, const Peer& p, const char* what)
    {
        // Exact comparison of floats works because these operations move elements without
        // computing new values.
        EXPECT_EQ(values(a), p.values) << what;
        for (size_t k = 0; k < p.sizes.size(); ++k)
            EXPECT_EQ(a->GetRes(int(k)), p.sizes[k]) << what << " axis " << k;
    }
    TempDir dir;
};

TEST_F(DesktopFunctions, DesktopFlipsEveryChosenArrayShownOrNot)
{
    COstData* shown = floats("shown", 4, 3, 2);
    COstData* hidden = floats("hidden", 5, 2, 1, 7);
    COstData* other = floats("other", 3, 3);
    window(CMdiView::kKind2d, "w", 0, { shown });
    // Bit 1 marks an array as chosen on the desktop. The window of "shown" is not selected, so
    // only the desktop's choice can reach the array.
    shown->SetSelection(1);
    hidden->SetSelection(1);
    const std::vector<float> before[] = { values(shown), values(hidden), values(other) };
    // Worked out before the command runs, since it reads the arrays as they are now.
    const Peer expect[] = { peer("np.flip(a, 2)", shown), peer("np.flip(a, 2)", hidden) };

    desktopActive = true;
    DoDesktopFunction(25025);
    expectLike(shown, expect[0], "shown");
    expectLike(hidden, expect[1], "hidden");
    EXPECT_EQ(values(other), before[2]);
    EXPECT_STREQ(shown->GetUndoText(), "undo flip x");
    // Two arrays changed, but the views are refreshed once for the whole command.
    EXPECT_EQ(host->viewUpdates, 1);

    // Undo restores each chosen array.
    UndoTargets();
    EXPECT_EQ(values(shown), before[0]);
    EXPECT_EQ(values(hidden), before[1]);
    EXPECT_EQ(values(other), before[2]);
}

TEST_F(DesktopFunctions, SelectedWindowsMatchNumpy)
{
    struct Case {
        int menuId;
        const char* numpy;
    } cases[] = {
        { 25259, "np.flip(a, 2)" },
        { 25263, "np.flip(a, 1)" },
        { 25267, "np.flip(a, 0)" },
        { 25331, "np.swapaxes(a, 1, 2)" },
        { 25335, "np.swapaxes(a, 0, 2)" },
        { 25340, "np.swapaxes(a, 0, 1)" },
        { 25304, "np.rot90(a, -1, axes=(1, 2))" },
        { 25308, "np.rot90(a, 1, axes=(1, 2))" },
    };
    // All three sizes differ, so a swap or turn about the wrong axes shows in the shape as well as
    // in the values.
    COstData* a = floats("a", 5, 3, 2, 1);
    std::vector<std::string> exprs;
    for (const Case& c : cases)
        exprs.push_back(c.numpy);
    // One Python run serves all eight cases.
    const std::vector<Peer> expect = peers(exprs, a);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case on a fresh copy of the same array in a window of its own (deleting the
        // array closes its window).
        COstData* fresh = floats("b", 5, 3, 2, 1);
        window(CMdiView::kKind2d, "w", 2, { fresh });
        // Cases are named by menu id; the table turns that into the operation the function
        // expects.
        const DesktopOperation* op = FindDesktopOperationByMenu(cases[i].menuId);
        ASSERT_NE(op, nullptr) << cases[i].menuId;
        DoDesktopFunction(op->operation);
        expectLike(fresh, expect[i], cases[i].numpy);
        // Also frees the name "b" for the next round.
        data.DelData(fresh);
    }
}

TEST_F(DesktopFunctions, ArrayInTwoSelectedWindowsIsChangedOnce)
{
    COstData* a = floats("a", 4, 3);
    window(CMdiView::kKind2d, "image", 2, { a });
    window(CMdiView::kKindRgb, "rgb", 2, { a });
    const std::vector<float> original = values(a);
    const Peer turned = peer("np.rot90(a, -1, axes=(1, 2))", a);

    DoDesktopFunction(25439); // rotate +90
    // One turn makes the 4 x 3 array 3 x 4. A second turn, through the other window, would bring
    // it back to 4 x 3 with the values reversed.
    expectLike(a, turned, "+90 once");
    UndoTargets();
    EXPECT_EQ(values(a), original);
    EXPECT_EQ(a->GetRes(0), 4u);

    // A flip is not undone by its own second visit.
    DoDesktopFunction(25025);
    EXPECT_NE(values(a), original);
}

TEST_F(DesktopFunctions, SlotRules)
{
    COstData* red = floats("red", 4, 2);
    COstData* green = floats("green", 4, 2);
    COstData* blue = floats("blue", 4, 2);
    COstData* xs = floats("xs", 4, 2);
    COstData* image = floats("image", 4, 2);
    // red is first in the RGB view and second (y) in the x-y view.
    window(CMdiView::kKindRgb, "1 rgb", 2, { red, green, blue });
    // "red" sits in the second slot here, which is why the "g or y" cases below change it along
    // with "green".
    window(CMdiView::kKindXy, "2 xy", 2, { xs, red });
    window(CMdiView::kKind2d, "3 image", 2, { image });
    const std::map<std::string, COstData*> arrays = { { "red", red }, { "green", green },
        { "blue", blue }, { "xs", xs }, { "image", image } };
    // Each case lists exactly the arrays the entry may change; the others must stay untouched.
    struct Case {
        int menuId;
        std::set<std::string> changed;
    } cases[] = {
        { 25240, { "red", "green", "blue", "xs", "image" } }, // chop x
        { 25241, { "red", "xs", "image" } }, // chop x, r or x axis data
        { 25242, { "red", "green" } }, // chop x, g or y axis data
        { 25243, { "blue" } }, // chop x, b axis data
        { 25261, { "red", "green", "blue" } }, // flip x, g axis data: third arrays too
        { 25262, { "blue" } }, // flip x, b axis data
        { 25266, { "blue" } }, // flip y, b axis data
        { 25306, { "red", "green" } }, // rotate +90, g axis data
        { 25334, { "blue" } }, // transpose x, y, b axis data
    };
    for (const Case& c : cases) {
        // Clears the undo buffers left by the case before, so that having one afterwards means
        // this case changed the array. The values are not restored between cases and are not
        // compared.
        for (auto& [name, d] : arrays)
            d->NoUndo();
        DoDesktopFunction(FindDesktopOperationByMenu(c.menuId)->operation);
        for (auto& [name, d] : arrays)
            EXPECT_EQ(d->HasUndo() != 0, c.changed.count(name) == 1) << c.menuId << " " << name;
    }
}

TEST_F(DesktopFunctions, ThisSliceGoesToTheViewsThatTakeIt)
{
    COstData* a = floats("a", 4, 3);
    COstData* b = floats("b", 4, 3);
    COstData* line = floats("line", 8, 1);
    FakeView& first = window(CMdiView::kKind2d, "1", 2, { a });
    FakeView& refusing = window(CMdiView::kKind2d, "2", 0, { a });
    FakeView& other = window(CMdiView::kKind2d, "3", 2, { b });
    FakeView& plot = window(CMdiView::kKind1d, "4", 2, { line });
    // This view of "a" is not selected and reports the command as disabled, so it must not receive
    // it.
    refusing.disabled = { 25120 };

    DoDesktopFunction(25120); // zero inside, this slice
    EXPECT_EQ(first.received, std::vector<int> { 25120 });
    EXPECT_TRUE(refusing.received.empty());
    EXPECT_EQ(other.received, std::vector<int> { 25120 });
    EXPECT_EQ(plot.received, std::vector<int> { 25120 });
    // The command was passed to the views, and the fake ones do nothing with it. The array itself
    // was not worked on, so it has no undo.
    EXPECT_FALSE(a->HasUndo());

    // The 1-D "this plane" entries reach the views of each array as well.
    DoDesktopFunction(FindDesktopOperationByMenu(25226)->operation);
    // What the plot receives is 25090, not the menu id 25226.
    EXPECT_EQ(plot.received.back(), 25090);
}

TEST_F(DesktopFunctions, FailureIsReportedAndChangedArraysRefreshed)
{
    // A 2-D ROI mask covering x 1..2, y 0..1 of a 4 x 3 plane.
    COstData* mask = data.NewData(kTypeN1, 4, 3, 1, 1, 1, 1, "roi_mask");
    auto* m = static_cast<std::uint8_t*>(mask->GetBuffer());
    // Twelve one-byte elements, the whole 4 x 3 plane.
    std::memset(m, 0, 12);
    // The index is y * 4 + x, so 1 and 2 lie in row 0, and 5 and 6 in row 1.
    m[1] = m[2] = m[5] = m[6] = 1;
    COstData* a = floats("a", 4, 3);
    COstData* b = floats("b", 4, 3);
    const std::vector<float> before = values(a);
    FakeView& first = window(CMdiView::kKind2d, "1", 2, { b });
    FakeView& failing = window(CMdiView::kKind2d, "2", 2, { a });
    // The fake view throws on 25092, which is the command the views receive when the desktop
    // function 25091 runs.
    failing.throwOn = 25092;

    DoDesktopFunction(25091); // crop 2d
    EXPECT_EQ(first.received, std::vector<int> { 25092 });
    EXPECT_EQ(b->GetRes(0), 2u);
    EXPECT_EQ(b->GetRes(1), 2u);
    // Element i holds i * 0.5, so the kept elements 1, 2, 5 and 6 are 0.5, 1.0, 2.5 and 3.0.
    EXPECT_EQ(values(b), (std::vector<float> { 0.5f, 1.0f, 2.5f, 3.0f }));
    EXPECT_EQ(values(a), before);
    // The failing array keeps its values and gains no undo entry, so there is no step to take
    // back.
    EXPECT_FALSE(a->HasUndo());
    ASSERT_EQ(host->questions.size(), 1u);
    EXPECT_NE(host->questions[0].find("FLAKY"), std::string::npos);
    // The failure does not suppress the refresh that the cropped "b" needs.
    EXPECT_EQ(host->viewUpdates, 1);
}

TEST_F(DesktopFunctions, NothingChangedNoRefresh)
{
    // Created with a name but no sizes, so there is nothing to flip: no refresh and no message.
    COstData* empty = data.NewData("empty");
    window(CMdiView::kKind2d, "w", 2, { empty });
    DoDesktopFunction(25025);
    EXPECT_EQ(host->viewUpdates, 0);
    EXPECT_TRUE(host->questions.empty());
    // No target at all.
    windows.ClearSel(2);
    DoDesktopFunction(25025);
    EXPECT_EQ(host->viewUpdates, 0);
}

TEST_F(DesktopFunctions, HistoryTakesTheCommandsWhileActive)
{
    COstData* a = floats("a", 4, 3);
    FakeView& v = window(CMdiView::kKind2d, "w", 2, { a });
    const std::vector<float> before = values(a);
    // While this flag is set, commands go to the history alone, whichever entry point they come
    // through.
    historyActive = true;
    DoDesktopFunction(57637);
    DoDesktopFunction(25025);
    ForwardToSelected(25020);
    EXPECT_EQ(historyCommands, (std::vector<int> { 57637, 25025, 25020 }));
    EXPECT_TRUE(v.received.empty());
    // The selected window's array would have been flipped by 25025 had the command gone past the
    // history.
    EXPECT_EQ(values(a), before);
}

} // namespace
} // namespace qv::test
