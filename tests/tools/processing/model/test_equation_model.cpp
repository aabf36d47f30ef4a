// The plain parts of the expression front ends: the function picker's panel and insertions
// over the real built-in table, statements evaluated for the bar and for each array of the
// equation tool, and the script list's settings block, folder choices and file commands.

#include "tools/processing/model/equation_eval.h"
#include "tools/processing/model/func_picker.h"
#include "tools/processing/model/script_list.h"

#include "core/data_space.h"
#include "core/option_reader.h"
#include "lang/functions.h"
#include "lang/script_space.h"
#include "tests/support/peer.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace qv::proc;
using namespace qv::test;

namespace {

// Checks the picker's descriptions and insertions, the evaluation of statements and the script
// list's settings and file commands without opening a window. Picker tests go from a name to its
// position in PickerEntries, then through DescribeFunction to AppendCall; that position is not the
// row in eval_functions, which the entries hold. Statement tests run in a data space of their own,
// made global for the test, with a recording host that keeps status, history and view updates.
// Settings are written to and read from memory, while the file commands work in a temporary
// folder.
int ListIndexOf(const char* name)
{
    const std::vector<int> rows = PickerEntries();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::strcmp(eval_functions[rows[i]].name, name) == 0)
            return int(i);
    return -1;
}

// The call the picker appends with every argument text left at its label.
std::string Inserted(const char* name, int variant, std::string target = {})
{
    // A name that is not listed gives -1 and so an empty description; AppendCall then refuses and
    // the target comes back unchanged.
    const FuncDetail d = DescribeFunction(ListIndexOf(name), variant);
    std::array<std::string, kPickerArgs> args;
    // The labels fill the leading fields and the rest stay empty. The loop needs at most
    // kPickerArgs labels, which EveryRowAndVariantDescribes checks for the whole list.
    for (std::size_t j = 0; j < d.labels.size(); ++j)
        args[j] = d.labels[j];
    AppendCall(target, d, args);
    return target;
}

} // namespace

TEST(FunctionPicker, ListsRowsWithHelpOnly)
{
    const std::vector<int> rows = PickerEntries();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 0); // "=" leads
    // catz is a row of the table without help, so it is reached as a variant of cat and not from
    // the list.
    EXPECT_EQ(ListIndexOf("catz"), -1);
    EXPECT_GE(ListIndexOf("cat"), 0);
}

// Every row a user calls by its own name is listed with its help; only the per-axis rows
// that follow a row with a direction (cat: catx .. catt; ramp and stuff1d also u and v; for
// ccorr1d the t row is ccorrt) are left out. The help holds a description, a label and a
// meaning for at least every argument the inserted call writes and at most for every one the
// row takes, and at least one example.
TEST(FunctionPicker, EveryBaseRowHasHelpAndIsListed)
{
    const std::vector<int> listed = PickerEntries();
    auto isListed = [&](int row) {
        return std::find(listed.begin(), listed.end(), row) != listed.end();
    };
    std::string base;
    for (int row = 0; row < eval_function_count; ++row) {
        const EvalFunc& f = eval_functions[row];
        const std::string name = f.name;
        // With base "cat", the name "catx" is one letter longer and ends in an axis letter, so it
        // counts as an axis row. "ccorrt" does not extend "ccorr1d" and needs its own condition.
        const bool axisRow = !base.empty()
            && ((name.size() == base.size() + 1 && name.compare(0, base.size(), base) == 0
                    && std::string("xyztuvrs").find(name.back()) != std::string::npos)
                || (base == "ccorr1d" && name == "ccorrt"));
        if (axisRow) {
            EXPECT_EQ(f.help, nullptr) << name;
            EXPECT_FALSE(isListed(row)) << name;
            // base is left alone here, so that catx, caty and the rows after them are all compared
            // with cat.
            continue;
        }
        // Only a row with an axis or radial direction can have axis rows after it. Any other row
        // clears base, so a following name that is one letter longer must have help of its own.
        base = f.dirKind == kDirAxis || f.dirKind == kDirRadial ? name : std::string();
        ASSERT_NE(f.help, nullptr) << name << " has no help lines";
        EXPECT_TRUE(isListed(row)) << name;
        ASSERT_NE(f.help[0], nullptr) << name;
        EXPECT_STRNE(f.help[0], "") << name;
        // help[0] is the description, then come pairs of label and meaning up to a null, then the
        // examples. With two pairs the loop ends at i = 5, and the first example is help[6].
        int pairs = 0, i = 1;
        // The loop steps over two entries at a time, so a missing meaning has to stop the test
        // before i runs past the closing null.
        for (; f.help[i]; i += 2, ++pairs)
            ASSERT_NE(f.help[i + 1], nullptr) << name << ": a label without its meaning";
        EXPECT_GE(pairs, f.minArgs) << name;
        EXPECT_LE(pairs, f.maxArgs) << name;
        EXPECT_NE(f.help[i + 1], nullptr) << name << " has no example";
    }
    // The matrix operators among them, with the operator rows' insertion.
    EXPECT_EQ(Inserted("*xy", 0), "d0*xyd1");
    EXPECT_EQ(Inserted("/xy", 0), "d0/xyd1");
    EXPECT_EQ(Inserted("minv", 0), "minv(\"xy\",d0)");
    EXPECT_EQ(Inserted("pnft", 1), "pnftx(d0,center,filter,options)");
    // Variant 4 is the t direction, and the call uses the name of the t row, ccorrt, instead of
    // adding a letter to ccorr1d.
    EXPECT_EQ(Inserted("ccorr1d", 4), "ccorrt(d0,d1)");
    EXPECT_EQ(Inserted("bart", 0), "bart(\"xyzt\",cut,n,lo)");
}

TEST(FunctionPicker, InsertionsByVariant)
{
    struct Case {
        const char* name;
        int variant;
        const char* expected;
    };
    // Variant 0 is the general call. For directions 1 to 4 are x, y, z, t, then 5 is r and 6 is s;
    // for trans 1 to 6 are the pairs xy to zt. An index past the end falls back to the last
    // choice, so trans 9 gives "zt". A function without per-axis rows keeps its name and gets the
    // axis as a quoted argument.
    const Case cases[] = {
        { "=", 0, "d1=d0" },
        { "-", 3, "d0-d1" }, // no variants: the index is limited to 0
        { "cat", 0, "cat(\"xyzt\",d0,d1)" },
        { "cat", 3, "catz(d0,d1)" },
        { "cat", 6, "catt(d0,d1)" }, // a kind-1 row limits "spherical volume" to t
        { "fill", 5, "fillr(d0,i,j,fill)" },
        { "fill", 6, "fills(d0,i,j,fill)" },
        { "reshape", 0, "reshape(d0,x)" }, // minimum count 2 of 7
        { "trans", 0, "trans(\"xy\",d0)" },
        { "trans", 1, "trans(\"xy\",d0)" },
        { "trans", 2, "trans(\"xz\",d0)" },
        { "trans", 3, "trans(\"xt\",d0)" },
        { "trans", 4, "trans(\"yz\",d0)" },
        { "trans", 5, "trans(\"yt\",d0)" },
        { "trans", 6, "trans(\"zt\",d0)" },
        { "trans", 9, "trans(\"zt\",d0)" },
        // Kind-1 rows without per-axis rows, the last row of the table among them.
        { "mean", 1, "mean(\"x\",d0)" },
        { "interp", 2, "interp(\"y\",d0,res)" },
        { "wrap1d", 4, "wrap1d(\"t\",d0)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Inserted(c.name, c.variant), c.expected) << c.name << " " << c.variant;
    // Always appended, whatever the text holds.
    EXPECT_EQ(Inserted("cat", 3, "a=b;c="), "a=b;c=catz(d0,d1)");
}

TEST(FunctionPicker, PanelOfGeneralAndVariantRows)
{
    const FuncDetail general = DescribeFunction(ListIndexOf("cat"), 0);
    EXPECT_EQ(general.title, "concatenate data");
    EXPECT_TRUE(general.showVariant);
    EXPECT_EQ(general.variantLabel, "cat");
    // In the general form the quoted direction is an argument with a field of its own; the variant
    // below has it in the name and shows one field less.
    EXPECT_EQ(general.labels, (std::vector<std::string> { "\"xyzt\"", "d0", "d1" }));
    EXPECT_EQ(general.examples,
        (std::vector<std::string> { "c0=catz(d0,d1)", "c0=cat(\"z\",d0,d1)",
            "concatenate the two arrays d0 and d1 along z" }));

    const FuncDetail z = DescribeFunction(ListIndexOf("cat"), 3);
    EXPECT_EQ(z.variantLabel, "catz");
    EXPECT_EQ(z.labels, (std::vector<std::string> { "d0", "d1" }));
    // The catz row has no help, so the text comes from cat's lines, moved on by one because the
    // direction argument is gone.
    EXPECT_EQ(z.meanings[0], "input array to concatenate");
    EXPECT_EQ(z.examples.size(), 3u);

    // Every described argument gets a row, even past the minimum count, up to the picker's
    // six fields.
    const FuncDetail reshape = DescribeFunction(ListIndexOf("reshape"), 0);
    // The panel shows six fields, yet with untouched texts the call written is only
    // "reshape(d0,x)"; the number of fields and the length of the call follow different rules.
    EXPECT_EQ(reshape.labels, (std::vector<std::string> { "d0", "x", "y", "z", "t", "u" }));
    EXPECT_FALSE(reshape.showVariant);

    const FuncDetail pair = DescribeFunction(ListIndexOf("trans"), 5);
    EXPECT_EQ(pair.variantLabel, "trans yt");
    // For a pair the function name stays "trans" and the choice goes into the first argument, so
    // both fields remain.
    EXPECT_EQ(pair.labels, (std::vector<std::string> { "\"yt\"", "d0" }));
    // Seven entries: the general one and the six pairs of the four axes.
    EXPECT_EQ(VariantMenu(pair.kind).size(), 7u);
    EXPECT_EQ(VariantMenu(2).back(), "spherical volume");

    const FuncDetail none = DescribeFunction(-1, 0);
    EXPECT_EQ(none.entry, -1);
    EXPECT_TRUE(none.labels.empty());
    std::string text = "keep";
    // The false result tells the caller that nothing was added, and the text must be untouched.
    EXPECT_FALSE(AppendCall(text, none, {}));
    EXPECT_EQ(text, "keep");
}

// Every listed row with every variant stays inside the table and its help lines.
TEST(FunctionPicker, EveryRowAndVariantDescribes)
{
    const int n = int(PickerEntries().size());
    for (int i = 0; i < n; ++i)
        for (int v = 0; v <= 6; ++v) {
            const FuncDetail d = DescribeFunction(i, v);
            // callEntry is used as an index into eval_functions, so both bounds are asserted.
            ASSERT_GE(d.callEntry, 0);
            ASSERT_LT(d.callEntry, eval_function_count);
            EXPECT_LE(d.labels.size(), std::size_t(kPickerArgs));
            EXPECT_LE(d.examples.size(), std::size_t(kPickerExamples));
        }
}

namespace {

class Statements : public ::testing::Test {
protected:
    // The order of the members matters: scope_ refers to space_, so space_ is built first and
    // destroyed last, and the global data space does not outlive its object.
    CDataSpace space_;
    qv::ScopedGlobalDataSpace scope_ { space_ };
    RecordingHostScope host_;

    Statements()
    {
        // Each test gets a new space, so the reserved data and the unique names are set up again
        // every time.
        space_.InitReservedData();
        space_.SetUniqueNames();
    }
    // The elements count up from first, so expected results can be worked out by hand: 3 x 2 from
    // 1 is 1 to 6.
    COstData* Floats(const char* name, std::uint64_t nx, std::uint64_t ny, float first)
    {
        COstData* a = space_.NewData(qv::kTypeR4, nx, ny, 1, 1, 1, 1, name);
        auto* p = static_cast<float*>(a->GetBuffer());
        for (std::uint64_t i = 0; i < a->GetCount(); ++i)
            p[i] = first + float(i);
        return a;
    }
    static std::vector<float> Values(const COstData& a)
    {
        // The cast needs an r4 array. A copy is returned, so values taken before an undo or a new
        // statement stay valid.
        const auto* p = static_cast<const float*>(a.GetBuffer());
        return std::vector<float>(p, p + a.GetCount());
    }
};

} // namespace

TEST_F(Statements, BarSuccessLogsTextAndEmptiesIt)
{
    Floats("a", 3, 2, 1.0f);
    std::string text = "b=a*2";
    // The text is passed by reference: success empties it, while failure leaves it for the user to
    // correct.
    EXPECT_TRUE(EvaluateStatement(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(host_->historyLog(), "b=a*2\r\n");
    // front() and back() are undefined on an empty vector, hence the assertion before them.
    ASSERT_FALSE(host_->status.empty());
    EXPECT_EQ(host_->status.front(), "calculating...");
    // The last status is empty, so "calculating..." does not stay in the pane after a success.
    EXPECT_EQ(host_->status.back(), "");
    EXPECT_GE(host_->viewUpdates, 1);
    COstData* b = space_.FindData("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Values(*b), (std::vector<float> { 2, 4, 6, 8, 10, 12 }));
    EXPECT_TRUE(host_->warnings.empty());
}

TEST_F(Statements, BarFailureKeepsTextAndShowsTheOperation)
{
    Floats("a", 3, 2, 1.0f);
    std::string text = "b=pad(\"x\",a)";
    EXPECT_FALSE(EvaluateStatement(text));
    EXPECT_EQ(text, "b=pad(\"x\",a)");
    EXPECT_TRUE(host_->history.empty());
    ASSERT_FALSE(host_->status.empty());
    // On failure the error takes the place of "calculating..." as the last message.
    const std::string& error = host_->status.back();
    // rfind with position 0 matches only at the start of the string, so this checks that the
    // message does not begin with "in file ".
    EXPECT_EQ(error.rfind("in file ", 0), std::string::npos) << error;
    EXPECT_NE(error.find(" returned '"), std::string::npos) << error;
    EXPECT_EQ(space_.FindData("b"), nullptr);
    // The views are refreshed after a failure too.
    EXPECT_GE(host_->viewUpdates, 1);
}

TEST_F(Statements, EachArrayTakesItsOwnResultWithUndo)
{
    COstData* a = Floats("a", 3, 2, 1.0f);
    COstData* c = Floats("c", 2, 1, -4.0f);
    std::string status;
    // The same text runs for two arrays of different size, and status has to come back empty each
    // time.
    for (COstData* array : { a, c }) {
        EXPECT_TRUE(EvaluateForArray("this*2", *array, 1, status));
        EXPECT_EQ(status, "");
        EXPECT_STREQ(array->GetUndoText(), "undo equation");
    }
    EXPECT_EQ(Values(*a), (std::vector<float> { 2, 4, 6, 8, 10, 12 }));
    EXPECT_EQ(Values(*c), (std::vector<float> { -8, -6 }));
    EXPECT_EQ(host_->historyLog(), "a=this*2\r\nc=this*2\r\n");
    EXPECT_EQ(space_.FindData("this"), nullptr);
    // Each array has its own undo state: taking back c leaves a at its doubled values.
    c->Undo();
    EXPECT_EQ(Values(*c), (std::vector<float> { -4, -3 }));
    EXPECT_EQ(Values(*a)[0], 2.0f);

    // A statement without "this" is assigned to the array all the same, layout included.
    EXPECT_TRUE(EvaluateForArray("a+1", *c, 0, status));
    // By now a holds 2 to 12 in 3 x 2, so a+1 is 3 to 13. Array c was 2 x 1 and takes over both
    // the values and the width of 3.
    EXPECT_EQ(c->GetResX(), 3u);
    EXPECT_EQ(Values(*c), (std::vector<float> { 3, 5, 7, 9, 11, 13 }));
}

TEST_F(Statements, AFailingStatementLeavesTheArray)
{
    COstData* a = Floats("a", 3, 2, 1.0f);
    std::string status;
    EXPECT_FALSE(EvaluateForArray("pad(\"x\",this)", *a, 0, status));
    EXPECT_NE(status.find(" returned '"), std::string::npos) << status;
    // The same error goes to the caller's string and to the host's status.
    EXPECT_EQ(host_->status.back(), status);
    EXPECT_EQ(Values(*a), (std::vector<float> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_TRUE(host_->history.empty());
    EXPECT_EQ(space_.FindData("this"), nullptr);
    // The name must still lead to the same object, not to a replacement with equal values.
    EXPECT_EQ(space_.FindData("a"), a);
}

namespace {

std::string Written(const ScriptSettings& s)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    s.PrintfOptions(f);
    // Pointer and size from open_memstream are dependable only after a flush or close, so the
    // stream is closed before the text is copied. The buffer then belongs to this function, which
    // frees it.
    std::fclose(f);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

ScriptSettings Read(const std::string& text)
{
    ScriptSettings s;
    // The stream reads the string's own bytes, so text has to outlive it. Mode "r" does not write,
    // which makes the const_cast harmless.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    OptionReader reader(f, 1);
    // An int thrown by the reader ends the loop, and the settings read up to then are kept. The
    // stream is closed on both ways out.
    try {
        while (reader.NextToken(1))
            s.ScanfOptions(reader);
    } catch (int) {
    }
    std::fclose(f);
    return s;
}

} // namespace

TEST(ScriptSettingsBlock, DefaultsByteForByteAndRoundTrip)
{
    ScriptSettings s;
    // The whole block is compared, so the order of the lines, the space after each "=" and the
    // leading empty line all count.
    EXPECT_EQ(Written(s),
        "\n// script options\nview_script= 0\nscript_minimized= 0\n"
        "script_loc= 25 25 258 450\nscript_details= 1\nscript_bytes= 0\nscript_iqmp= 2\n"
        "script_npath= 0\nscript_selpath= 0\nscript_script_editor= xdg-open\n");

    // The values differ from the defaults, so a field that is not written or not read back shows
    // up.
    s.displayed = 1;
    s.top = 40;
    s.right = 700;
    s.sizeUnit = 1;
    s.folderCount = 2;
    s.selected = 2;
    s.folders[0] = "/home/u/my scripts";
    s.folders[1] = "/tmp/b";
    s.editor = "/opt/My Editor/bin/edit";
    const std::string text = Written(s);
    EXPECT_NE(
        text.find("script_path0= /home/u/my scripts\nscript_path1= /tmp/b\n"), std::string::npos);
    const ScriptSettings back = Read(text + "\r\n");
    // view_script is written from displayed but read into viewOnStart, so a window open at exit
    // becomes a request for the next start.
    EXPECT_EQ(back.viewOnStart, 1);
    EXPECT_EQ(back.top, 40);
    EXPECT_EQ(back.right, 700);
    EXPECT_EQ(back.sizeUnit, 1);
    EXPECT_EQ(back.folderCount, 2);
    EXPECT_EQ(back.selected, 2);
    EXPECT_EQ(back.folders[0], "/home/u/my scripts");
    EXPECT_EQ(back.editor, "/opt/My Editor/bin/edit");
    // displayed is not set by reading, so the second writing gives "view_script= 0". The leading
    // line break is cut from both texts, hence the - 1 on the position found in the full text.
    EXPECT_EQ(Written(back).substr(1),
        text.substr(1).replace(text.find("view_script= 1") - 1,
            std::string("view_script= 1").size(), "view_script= 0"));
}

TEST(ScriptSettingsBlock, OutOfRangeValuesAreClamped)
{
    const std::string longFolder(300, 'a');
    const ScriptSettings s = Read("script_npath= 9 script_selpath= -3 script_bytes= 7\n"
                                  "script_path0= /"
        + longFolder + "\nscript_path1= /ok\r\n");
    // Each number goes to the nearest allowed value: 9 folders become 5, selection -3 becomes 0
    // and unit 7 becomes 2.
    EXPECT_EQ(s.folderCount, 5);
    EXPECT_EQ(s.selected, 0);
    EXPECT_EQ(s.sizeUnit, 2);
    // The folder of 301 characters is too long and leaves its slot empty, while the next line is
    // still read into slot 1.
    EXPECT_EQ(s.folders[0], "");
    EXPECT_EQ(s.folders[1], "/ok");
    EXPECT_EQ(Read("script_selpath= 6\n").selected, 5);
}

TEST(ScriptFolderCombo, BrowseRememberNone)
{
    ScriptSettings s;
    const std::string def = "/data/script";
    // With no folder selected, the default passed in is used.
    std::string current = s.FolderOf(def);
    EXPECT_EQ(current, def);
    // Six folders for five places: each new one goes to the front, so "/f1" drops off the end.
    for (int i = 1; i <= 6; ++i)
        current = s.ChooseEntry(s.BrowseEntry(), "/f" + std::to_string(i), def, current);
    EXPECT_EQ(current, "/f6");
    EXPECT_EQ(s.folderCount, 5);
    // Entry 0 is the default and the remembered folders follow, newest first; the browse and none
    // entries come after them, so their index moves with the number of folders.
    EXPECT_EQ(s.ComboEntries(def),
        (std::vector<std::string> {
            def, "/f6", "/f5", "/f4", "/f3", "/f2", "browse ...", "---none---" }));
    // A cancelled or over-long browse changes nothing.
    EXPECT_EQ(s.ChooseEntry(s.BrowseEntry(), "", def, current), "/f6");
    // The slash and 259 letters make 260 characters, which is already refused.
    EXPECT_EQ(s.ChooseEntry(s.BrowseEntry(), "/" + std::string(259, 'x'), def, current), "/f6");
    EXPECT_EQ(s.folders[0], "/f6");
    // A remembered folder moves to the front.
    current = s.ChooseEntry(4, "", def, current);
    EXPECT_EQ(current, "/f3");
    EXPECT_EQ(s.selected, 1);
    EXPECT_EQ(s.ComboEntries(def)[1], "/f3");
    EXPECT_EQ(s.ComboEntries(def)[4], "/f4");
    current = s.ChooseEntry(s.NoneEntry(), "", def, current);
    EXPECT_EQ(current, "");
    // None means an empty folder, and the default does not take its place until entry 0 is chosen.
    EXPECT_EQ(s.FolderOf(def), "");
    current = s.ChooseEntry(0, "", def, current);
    EXPECT_EQ(current, def);
}

TEST(ScriptFiles, NamesAndCommands)
{
    // Empty names, the two dot names and names with a slash are refused, since they could lead out
    // of the folder. "..x" is allowed because only the exact ".." is special.
    for (const char* bad : { "", ".", "..", "../x", "a/b", "/etc" })
        EXPECT_FALSE(IsValidScriptName(bad)) << bad;
    for (const char* good : { "run.txt", ".new", "..x", "a b" })
        EXPECT_TRUE(IsValidScriptName(good)) << good;

    TempDir dir;
    RecordingHostScope host;
    CScriptSpace& store = scriptSpace();
    // The script store is shared through scriptSpace(), so the switch is set back at the end of
    // the test.
    store.SetUniqueNames(1);
    const std::string folder = (dir / "my scripts").string();
    std::filesystem::create_directories(folder);
    RereadScripts(folder);
    const std::string first = NewScript(folder);
    // The store is read again after each new file, so that it matches the folder before the next
    // command.
    RereadScripts(folder);
    const std::string second = NewScript(folder);
    RereadScripts(folder);
    EXPECT_EQ(first, ".new");
    EXPECT_NE(second, first);
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_TRUE(std::filesystem::is_regular_file(ScriptPath(folder, second)));
    EXPECT_EQ(std::filesystem::file_size(ScriptPath(folder, second)), 0u);

    {
        // The unnamed stream is destroyed at the end of the statement, so the file is complete on
        // disk before it is duplicated.
        std::ofstream(ScriptPath(folder, "run.txt")) << "a=1\n";
    }
    const std::string dup = DuplicateScript(folder, "run.txt");
    EXPECT_EQ(dup, "run.txt.dup");
    // The log holds a status line, then the source path and the path of the copy, each on its own
    // line.
    EXPECT_EQ(host->historyLog(),
        "status 0 0 2\n" + ScriptPath(folder, "run.txt") + "\n" + ScriptPath(folder, dup) + "\n");
    RereadScripts(folder);
    // Two new scripts, run.txt and its copy make four. The copy has 4 bytes, the length of "a=1"
    // with its line end.
    EXPECT_EQ(store.GetCount(), 4);
    ASSERT_NE(store.FindData("run.txt.dup"), nullptr);
    EXPECT_EQ(store.FindData("run.txt.dup")->size, 4);

    // Outside the folder, or with no folder, nothing is touched.
    {
        // The file lies in the folder above, which is just where "../x" would lead from the script
        // folder.
        std::ofstream(dir / "x") << "keep";
    }
    EXPECT_FALSE(DeleteScript(folder, "../x"));
    EXPECT_TRUE(std::filesystem::exists(dir / "x"));
    EXPECT_EQ(NewScript(""), "");
    EXPECT_FALSE(DeleteScript("", "x"));
    EXPECT_TRUE(DeleteScript(folder, "run.txt"));
    EXPECT_FALSE(std::filesystem::exists(ScriptPath(folder, "run.txt")));
    // Reading with no folder empties the store, so no scripts of the temporary folder remain in
    // it.
    RereadScripts("");
    EXPECT_EQ(store.GetCount(), 0);
    store.SetUniqueNames(0);
}

TEST(ScriptFiles, SizeAndStatusTexts)
{
    EXPECT_EQ(SizeText(1535, 0), "1535");
    // Unit 1 divides by 1024 and rounds halves up: 1535 is just below 1.5 and gives 1, while 1536
    // is exactly 1.5 and gives 2.
    EXPECT_EQ(SizeText(1535, 1), "1");
    EXPECT_EQ(SizeText(1536, 1), "2");
    // One and a half times 1048576 bytes is 1.5 in unit 2 and rounds up to 2 in the same way.
    EXPECT_EQ(SizeText(3 * 1048576LL / 2, 2), "2");
    // The total follows the unit as well: 2048 bytes in unit 1 are shown as 2.
    EXPECT_EQ(ScriptStatusText(2048, 1), "data space 2; undo space 0; total bytes 2");
}
