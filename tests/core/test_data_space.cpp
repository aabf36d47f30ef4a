/*
 * Exercises CDataSpace as an owning list of named arrays: naming, ordering, lookup, aliases,
 * purging, allocation and the options text. Most tests use a fixture whose space is sorted, makes
 * names unique and is installed as the global one; the rest build plain spaces to show what
 * happens without those settings. Insertion runs through naming and then sorting, so the expected
 * positions and names depend on every earlier insertion in the test. The order among equal names
 * is checked against a reference sort under random operations.
 */
#include "core/data_space.h"
#include "core/diagnostics.h"
#include "tests/core/option_text.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Huge requests answer null rather than abort under the address sanitizer (asan_options.cpp).

using qv::test::OptionText;

namespace {

// Reads the records themselves through GetListItem, which does not follow aliases, so an alias
// shows up under its own name.
std::vector<std::string> names(CDataSpace& s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.GetCount(); ++i)
        out.emplace_back(s.GetListItem(i)->GetName());
    return out;
}

// Gives each test an empty space that is sorted, keeps names unique and serves as the global
// space. The space is declared before the scope that refers to it, so it is destroyed after that
// scope has ended.
class SortedSpace : public ::testing::Test {
protected:
    CDataSpace space;
    qv::ScopedGlobalDataSpace global { space };
    qv::test::RecordingHostScope rec;
    void SetUp() override
    {
        // Switches sorting on and adds no entries, so counts in the tests start at 0.
        space.InitReservedData();
        space.SetUniqueNames();
    }
};

TEST_F(SortedSpace, UniqueNamesGainDots)
{
    COstData* a = space.NewData("x");
    COstData* b = space.NewData("x");
    // Dots are added until the name is free: "x" and "x." are both taken, which leaves "x..".
    COstData* c = space.NewData("x");
    EXPECT_STREQ(a->GetName(), "x");
    EXPECT_STREQ(b->GetName(), "x.");
    EXPECT_STREQ(c->GetName(), "x..");
    EXPECT_EQ(space.FindData("x."), b);
    EXPECT_EQ(space.GetCount(), 3);
}

TEST_F(SortedSpace, LongNamesAreCutAndAFullNameStaysTaken)
{
    // Names hold at most 127 characters. One of 126 has room for a single dot, one of 127 has none
    // and so ends up as a duplicate despite unique names, and one of 300 is cut.
    std::string n127(127, 'q'), n126(126, 'r'), n300(300, 's');
    COstData* a = space.NewData(n127.c_str());
    COstData* b = space.NewData(n127.c_str());
    EXPECT_EQ(std::string(b->GetName()), n127); // 127 characters: stays unchanged
    COstData* c = space.NewData(n126.c_str());
    COstData* d = space.NewData(n126.c_str());
    EXPECT_EQ(std::string(d->GetName()), n126 + ".");
    COstData* e = space.NewData(n300.c_str());
    EXPECT_EQ(std::strlen(e->GetName()), 127u);
    (void)a;
    (void)c;
}

TEST_F(SortedSpace, UnsignedByteOrder)
{
    space.NewData("b");
    space.NewData("a");
    space.NewData("B");
    space.NewData("\xc3\xa9");
    space.NewData("ab");
    space.NewData("");
    // Names compare byte by byte as unsigned values: B is 0x42, a is 0x61 and the accented letter
    // starts with 0xc3. Compared as signed chars, that last name would come before the ASCII ones.
    // A prefix sorts before the longer name.
    EXPECT_EQ(names(space), (std::vector<std::string> { "", "B", "a", "ab", "b", "\xc3\xa9" }));
}

// The exchange sort run after every insertion, written out as the reference.
struct ReferenceList {
    // The number is the step at which the entry was inserted; it matches the selection value given
    // to the real entry.
    std::vector<std::pair<std::string, int>> items;
    void sort()
    {
        // The comparison swaps equal names too, so the sort is not stable and running it again
        // changes the order. Two equal entries 0, 1 become 1, 0; adding 2 gives 1, 0, 2, which the
        // sort turns into 2, 0, 1. Using > instead would make the reference disagree with the
        // space.
        for (std::size_t j = 0; j < items.size(); ++j)
            for (std::size_t l = j + 1; l < items.size(); ++l)
                if (items[j].first.compare(items[l].first) >= 0)
                    std::swap(items[j], items[l]);
    }
};

TEST(DataSpaceOrder, EqualNamesFollowTheExchangeSortExactly)
{
    // The fixed seed makes a failing trial and step repeatable.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        CDataSpace space;
        space.InitReservedData(); // sorted, names not made unique
        ReferenceList ref;
        std::vector<COstData*> made;
        for (int i = 0; i < 30; ++i) {
            int op = int(rng() % 10);
            // One step in ten re-sorts without inserting, which reorders equal names. The vector
            // is only asked whether it is empty; its pointers may belong to entries deleted since,
            // so do not dereference them.
            if (op == 0 && !made.empty()) {
                space.SortList();
                ref.sort();
            } else if (op == 1 && space.GetCount() > 0) {
                int pos = int(rng() % unsigned(space.GetCount()));
                // Deletion closes the gap and must not sort: the reference only erases here, and
                // an extra sort would reorder equal names.
                space.DelData(pos);
                ref.items.erase(ref.items.begin() + pos);
            } else {
                // Three possible names for up to 30 entries make duplicates frequent.
                std::string name(1, char('a' + rng() % 3));
                COstData* d = space.NewData(name.c_str());
                // The selection serves as a tag that tells entries of equal name apart.
                d->SetSelection(unsigned(i));
                made.push_back(d);
                ref.items.emplace_back(name, i);
                ref.sort();
            }
            ASSERT_EQ(space.GetCount(), int(ref.items.size()));
            for (int p = 0; p < space.GetCount(); ++p) {
                ASSERT_EQ(space.GetListItem(p)->GetName(), ref.items[std::size_t(p)].first);
                ASSERT_EQ(
                    int(space.GetListItem(p)->GetSelection()), ref.items[std::size_t(p)].second)
                    << "trial " << trial << " step " << i << " position " << p;
            }
            for (const char* n : { "a", "b", "c" }) {
                // Among equal names, a lookup has to return the first in list order, by pointer
                // and by index alike.
                auto it = std::find_if(ref.items.begin(), ref.items.end(),
                    [&](const auto& e) { return e.first == n; });
                COstData* found = space.FindData(n);
                if (it == ref.items.end()) {
                    EXPECT_EQ(found, nullptr);
                } else {
                    ASSERT_NE(found, nullptr);
                    EXPECT_EQ(int(found->GetSelection()), it->second);
                    EXPECT_EQ(space.GetIndex(n), int(it - ref.items.begin()));
                }
            }
        }
    }
}

TEST(DataSpaceOrder, UnsortedSpacesKeepInsertionOrder)
{
    CDataSpace local;
    local.SetUniqueNames();
    local.NewData("z");
    local.NewData("a");
    // Unnamed entries are exempt from uniqueness: both keep the empty name, while the second "z"
    // gains its dot.
    local.NewData();
    local.NewData();
    local.NewData("z");
    EXPECT_EQ(names(local), (std::vector<std::string> { "z", "a", "", "", "z." }));
    EXPECT_EQ(local.GetIndex("a"), 1);
    CDataSpace temps; // no unique names: duplicates, the first is found
    COstData* first = temps.NewData("t");
    temps.NewData("t");
    EXPECT_EQ(temps.FindData("t"), first);
    // Deleting by name removes only the first match, so the other "t" is found afterwards.
    EXPECT_EQ(temps.DelData("t"), 1);
    EXPECT_NE(temps.FindData("t"), first);
    EXPECT_EQ(temps.GetCount(), 1);
}

TEST_F(SortedSpace, AliasesAreFollowedByNameAndPositionOnly)
{
    COstData* target = space.NewData(8, 2, 1, 1, 1, 1, 1, "target");
    COstData* alias = space.NewData("this");
    // Lookups by name or position hand out the target, while GetIndex and GetListItem keep to the
    // alias's own record. Code that edits the list needs the latter pair.
    alias->SetAlias(target);
    EXPECT_EQ(space.FindData("this"), target);
    int pos = space.GetIndex("this");
    EXPECT_EQ(space.GetListItem(pos), alias);
    EXPECT_EQ(space.GetData(pos), target);
    COstData* out = nullptr;
    // The length returned is that of the alias's name, 4 for "this", although the array handed
    // back is the target.
    EXPECT_EQ(space.GetLongestData("this+1", &out), 4);
    EXPECT_EQ(out, target);
}

TEST_F(SortedSpace, PurgesRemoveAdjacentEntries)
{
    COstData* t = space.NewData(4, 3, 1, 1, 1, 1, 1, "t");
    // A marker value, read back after the purge to show that the shared buffer still holds its
    // content.
    std::memset(t->GetBuffer(), 5, 3);
    COstData* a1 = space.NewData("p1");
    COstData* a2 = space.NewData("p2");
    a1->CopyNoUndo(*t); // shares the buffer: the purge must not free it
    a1->SetName("p1");
    a1->SetAlias(t);
    a2->SetAlias(t);
    space.NewData("q");
    // Has a type, which is enough for PurgeEmpty to keep it; "q" has none and goes.
    space.NewData("r")->SetType(8);
    space.PurgeAliases();
    // The aliases p1 and p2 are neighbours. A loop that stepped on after deleting p1 would skip
    // p2, which has moved into its place.
    EXPECT_EQ(names(space), (std::vector<std::string> { "q", "r", "t" }));
    EXPECT_EQ(static_cast<unsigned char*>(t->GetBuffer())[2], 5); // not freed by the purge
    space.PurgeEmpty();
    EXPECT_EQ(names(space), (std::vector<std::string> { "r", "t" }));

    // The same in an unsorted space, with the two aliases between entries that must stay in order.
    CDataSpace local;
    COstData* x = local.NewData("x");
    local.NewData("y")->SetAlias(x);
    local.NewData("z")->SetAlias(x);
    local.NewData("w");
    local.PurgeAliases();
    EXPECT_EQ(names(local), (std::vector<std::string> { "x", "w" }));
}

TEST_F(SortedSpace, PurgingATypelessEntryReleasesItsUndoBuffer)
{
    // An entry made typeless by an undoable step still owns its former content as undo; the
    // purge must release it (the leak check of the sanitizer build sees it otherwise). An
    // alias that owns storage of its own loses it with the record as well.
    COstData* x = space.NewData(8, 16, 1, 1, 1, 1, 1, "x");
    COstData nothing;
    // Replaces the content with that of a typeless array and keeps the former 16 elements as undo.
    x->NewUndo("clear", &nothing);
    ASSERT_EQ(x->GetType(), -1);
    ASSERT_TRUE(x->HasUndo());
    COstData* target = space.NewData(4, 3, 1, 1, 1, 1, 1, "target");
    COstData* alias = space.NewData(2, 5, 1, 1, 1, 1, 1, "alias");
    alias->SetAlias(target);
    space.PurgeEmpty();
    space.PurgeAliases();
    EXPECT_EQ(names(space), (std::vector<std::string> { "target" }));
}

TEST_F(SortedSpace, LookupsOfAbsentNames)
{
    space.NewData("m");
    // An absent name gives 0, which is also the first valid position, so only FindData can tell
    // whether a name exists.
    EXPECT_EQ(space.GetIndex("nothing"), 0);
    EXPECT_EQ(space.FindData("nothing"), nullptr);
    EXPECT_EQ(space.FindData(nullptr), nullptr);
    EXPECT_EQ(space.GetData(1), nullptr);
    EXPECT_EQ(space.GetListItem(-1), nullptr);
    COstData* out = nullptr;
    EXPECT_EQ(space.GetLongestData("zzz", &out), 0);
    EXPECT_EQ(out, nullptr);
    COstData stranger;
    try {
        // A pointer that is not in the list makes FindSlot throw a text instead of returning null.
        // IsDataValid is the query that answers without throwing.
        space.FindSlot(&stranger);
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "internal error, invalid data");
    }
    COstData* m = space.FindData("m");
    EXPECT_EQ(*space.FindSlot(m), m);
    EXPECT_EQ(space.IsDataValid(m), 1);
    EXPECT_EQ(space.IsDataValid(&stranger), 0);
}

TEST_F(SortedSpace, NewDataSizes)
{
    // A zero dimension is accepted: the entry exists with its type but has no buffer.
    COstData* empty = space.NewData(8, 4, 0, 1, 1, 1, 1, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetType(), 8);
    EXPECT_EQ(empty->GetBuffer(), nullptr);
    COstData* ok = space.NewData(19, 3, 2, 1, 1, 1, 1, "ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetBytes(), 96u);
    int before = space.GetCount();
    // 2^60 elements of 8 bytes make 2^63 bytes, and the next request 2^53. Both must fail with
    // null, leave no entry behind and raise neither a warning nor a question.
    EXPECT_EQ(space.NewData(9, 1ull << 40, 1ull << 20, 1, 1, 1, 1, "huge"), nullptr);
    EXPECT_EQ(space.NewData(9, 1ull << 50, 1, 1, 1, 1, 1, "huge"), nullptr);
    EXPECT_EQ(space.GetCount(), before);
    EXPECT_EQ(space.FindData("huge"), nullptr);
    EXPECT_TRUE(rec->warnings.empty());
    EXPECT_TRUE(rec->questions.empty());

    COstData model;
    model.SetTypeRes(2, 2, 2, 1, 1, 1, 1);
    COstData* like = space.NewData(&model, "like");
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->GetBytes(), 16u);
    // Modelled on another array, a zero dimension gives null, unlike the explicit sizes above.
    model.SetRes(2, 2, 0, 1, 1, 1);
    EXPECT_EQ(space.NewData(&model, "like"), nullptr);
    // The sum is "ok" with 6 elements of 16 bytes plus "like" with 4 of 4 bytes. "empty" adds
    // nothing and is left out of the non-null count.
    EXPECT_EQ(space.GetBytes(), 96u + 16u);
    EXPECT_EQ(space.GetNonNullCount(), 2);
}

TEST_F(SortedSpace, LongestPrefixPrefersTheLongestThenTheFirst)
{
    space.NewData("a");
    COstData* abc = space.NewData("abc");
    space.NewData("ab");
    COstData* out = nullptr;
    // All three names are prefixes of the text and the longest wins. For "abd" the name "abc" no
    // longer matches, which leaves "ab" with length 2.
    EXPECT_EQ(space.GetLongestData("abc+1", &out), 3);
    EXPECT_EQ(out, abc);
    EXPECT_EQ(space.GetLongestData("abd", &out), 2);
    EXPECT_STREQ(out->GetName(), "ab");
}

TEST_F(SortedSpace, DeletionAndSelection)
{
    COstData* a = space.NewData("a");
    COstData* b = space.NewData("b");
    COstData* c = space.NewData("c");
    a->SetSelection(0x1);
    // Selections are bit masks. This entry carries both 0x200 and 0x1, so it counts for either.
    b->SetSelection(0x201);
    c->SetSelection(0x200);
    EXPECT_EQ(space.CountSel(0x1), 2);
    // The index counts from 0 among the matching entries: b is 0, c is 1 and there is no 2.
    EXPECT_EQ(space.GetSel(0x200, 1), c);
    EXPECT_EQ(space.GetSel(0x200, 2), nullptr);
    // Clears the given bit in the whole list and leaves other bits alone, so b keeps 0x200.
    space.ClearSel(0x1);
    EXPECT_EQ(space.CountSel(0x1), 0);
    EXPECT_EQ(b->GetSelection(), 0x200u);
    c->SetModified(1);
    EXPECT_EQ(space.IsAnyModified(), 1);
    EXPECT_EQ(space.DelData(c), 1);
    EXPECT_EQ(space.IsAnyModified(), 0);
    EXPECT_EQ(space.DelData("a"), 1);
    EXPECT_EQ(space.DelData("a"), 0);
    // With c and a gone, b has moved to position 0.
    space.DelData(0);
    EXPECT_EQ(space.GetCount(), 0);
}

TEST_F(SortedSpace, RenamingKeepsTheOrder)
{
    space.NewData("m");
    COstData* d = space.NewData("z");
    // Renaming an entry moves it to its sorted place, here from behind "m" to before it.
    d->SetName("a");
    EXPECT_EQ(space.FindData("a"), d);
    EXPECT_EQ(space.FindData("z"), nullptr);
    EXPECT_EQ(names(space), (std::vector<std::string> { "a", "m" }));
}

TEST_F(SortedSpace, FindOrNewDataCreatesInTheGlobalSpace)
{
    CDataSpace local;
    // The search covers the space it is called on, but a new array goes to the global one. The
    // local space therefore stays empty, and the same call again finds nothing and creates another
    // entry.
    COstData* d = local.FindOrNewData("fresh");
    EXPECT_EQ(local.GetCount(), 0);
    EXPECT_EQ(space.FindData("fresh"), d);
    COstData* second = local.FindOrNewData("fresh"); // a second, unique one
    EXPECT_EQ(second, space.FindData("fresh."));
    COstData loose;
    // An array outside any list still gets a name that is free in the global space, where "fresh"
    // and "fresh." are taken by now.
    loose.SetTypeResBufferName(8, 1, 1, 1, 1, 1, 1, nullptr, "fresh");
    EXPECT_STREQ(loose.GetName(), "fresh..");
}

// Creating an array runs guarded steps (naming, list update, re-sort) that return normally;
// a caller that throws afterwards is reported at the last of them, as with any guarded call.
TEST_F(SortedSpace, AFaultAfterCreatingAnArrayIsReportedAtTheLastGuardedStep)
{
    // Answers the question raised by the fault with no; the recorded text is then inspected for
    // the location it names.
    rec->defaultAnswer = false;
    qv::Guarded("Caller::Make", [&] {
        space.NewData(8, 2, 1, 1, 1, 1, 1, "made");
        throw "later fault";
    });
    ASSERT_EQ(rec->questions.size(), 1u);
    EXPECT_NE(rec->questions[0].find("\n\tCDataSpace::SortList\n"), std::string::npos)
        << rec->questions[0];
    // Adding an existing array ends in the same guarded sort, and the last location stays set
    // after that step has returned.
    auto* d = new COstData;
    space.AddToList(d, "added");
    EXPECT_STREQ(qv::LastLocation(), "CDataSpace::SortList");
}

TEST_F(SortedSpace, AddToListTakesOwnership)
{
    // Must come from new and is not deleted here, since the space takes it over.
    auto* d = new COstData;
    d->SetTypeRes(4, 8, 1, 1, 1, 1, 1);
    d->Allocate();
    space.NewData("k");
    EXPECT_EQ(space.AddToList(d, "k"), d);
    EXPECT_STREQ(d->GetName(), "k.");
    EXPECT_EQ(space.AddToList(d, "again"), nullptr); // already an entry
}

TEST_F(SortedSpace, OptionsBlockRoundTrip)
{
    OptionText in("histogram_range= 0.25 8\nother= 1\nhistogram_bins= 300\n");
    try {
        // Tokens are read until the end of the text, which NextToken reports by throwing an int.
        // ScanfOptions sees each token in turn and passes over "other=".
        for (;;) {
            in->NextToken(1);
            space.ScanfOptions(*in);
        }
    } catch (int) {
    }
    // The key in the text and the entry's name differ: histogram_range fills "hist_range" with two
    // floats, and histogram_bins fills "hist_nbins" with one int32.
    COstData* range = space.FindData("hist_range");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetType(), 8);
    EXPECT_EQ(range->GetCount(), 2u);
    EXPECT_EQ(static_cast<float*>(range->GetBuffer())[1], 8.0f);
    COstData* bins = space.FindData("hist_nbins");
    ASSERT_NE(bins, nullptr);
    EXPECT_EQ(bins->GetType(), 2);
    EXPECT_EQ(*static_cast<std::int32_t*>(bins->GetBuffer()), 300);

    std::FILE* f = std::tmpfile();
    space.PrintfOptions(f);
    std::rewind(f);
    char text[256] = {};
    std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    // Printing follows a fixed order, bins before range, whatever order the input had.
    EXPECT_EQ(std::string(text, n),
        "\n//data space options\nhistogram_bins= 300\nhistogram_range= 0.250000 8.000000\n");

    // A user who retyped "hist_nbins" as r8 still gets the value stored and printed.
    space.DelData("hist_nbins");
    // The old entry had to be deleted first, or this name would have gained a dot and no longer
    // been the one the options look up.
    COstData* r8 = space.NewData(9, 1, 1, 1, 1, 1, 1, "hist_nbins");
    *static_cast<double*>(r8->GetBuffer()) = 12.9;
    OptionText again("histogram_bins= 77\n");
    again->NextToken(1);
    space.ScanfOptions(*again);
    // The value is converted to the type the entry already has, in its existing buffer, so the
    // pointer taken before the scan is still good.
    EXPECT_EQ(*static_cast<double*>(r8->GetBuffer()), 77.0);
}

TEST(DataSpaceNames, ReservedNames)
{
    for (const char* n :
        { "binary_copy", "recycle_bin", "pi", "e", "this", "quilvar.curlz", "hist_range", "roi_y" })
        EXPECT_EQ(IsReservedName(n), 1) << n;
    // Only the exact whole name is reserved, with case observed: "E" is not "e", and an added dot
    // or digit makes a user name. The empty name counts as a user name as well.
    for (const char* n : { "", "E", "pi.", "quilvar", "roi", "recycle_bin2" }) {
        EXPECT_EQ(IsReservedName(n), 0) << n;
        EXPECT_EQ(IsUserDataName(n), 1) << n;
    }
    EXPECT_EQ(IsReservedName(nullptr), 0);
}

} // namespace
