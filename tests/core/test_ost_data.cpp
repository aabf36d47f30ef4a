#include "core/diagnostics.h"
#include "core/ost_data.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Huge requests answer null rather than abort under the address sanitizer (asan_options.cpp).

namespace {

// An owning array of the given type and sizes whose elements are 0, 1, 2, ... in bytes.
void fill(COstData& d, ElementType type, std::uint64_t x, std::uint64_t y = 1, std::uint64_t z = 1)
{
    d.SetTypeRes(type, x, y, z, 1, 1, 1);
    ASSERT_NE(d.Allocate(), nullptr);
    auto* p = static_cast<unsigned char*>(d.GetBuffer());
    for (std::uint64_t i = 0; i < d.GetBytes(); ++i)
        p[i] = static_cast<unsigned char>(i);
}

std::string decl(const COstData& d)
{
    std::string s = "unchanged";
    d.GetDeclaration(s);
    return s;
}

TEST(OstData, ANewArrayIsATypelessPlaceholder)
{
    COstData d;
    EXPECT_EQ(d.GetType(), -1);
    EXPECT_EQ(d.GetCount(), 0u);
    EXPECT_EQ(d.GetBytes(), 0u);
    EXPECT_EQ(d.GetResXy(), 0u);
    EXPECT_STREQ(d.GetTypeName(), "null");
    EXPECT_STREQ(d.GetUndoText(), "no undo to do");
    EXPECT_EQ(d.HasUndo(), 0);
    EXPECT_EQ(d.GetRes(4), 1u);
    EXPECT_EQ(d.GetRes(5), 1u);
    EXPECT_EQ(d.GetRes(0), 0u);
    EXPECT_EQ(d.GetRes(9), 1u);
    EXPECT_EQ(d.GetNumberFormat(), "default");
    EXPECT_EQ(d.GetReserved(), 1);
    std::string dims = "unchanged";
    d.GetDims(dims);
    EXPECT_EQ(dims, "unchanged");
    EXPECT_EQ(decl(d), "unchanged");
    EXPECT_EQ(d.Allocate(), nullptr);
    EXPECT_THROW(d.AllocateOrThrow(), const char*);
}

TEST(OstData, TextFormsPrintTheLeadingSizes)
{
    struct Case {
        std::uint64_t res[6];
        const char* declaration;
        const char* typeDims;
        const char* dims;
    };
    const Case cases[] = {
        { { 5, 1, 1, 1, 1, 1 }, "r4 a[5]", "r4 [5]", "[5]" },
        { { 1, 1, 1, 1, 1, 1 }, "r4 a", "r4", "[1]" },
        { { 4, 1, 3, 1, 1, 1 }, "r4 a[4][1][3]", "r4 [4][1][3]", "[4][1][3]" },
        { { 2, 2, 2, 2, 2, 2 }, "r4 a[2][2][2][2][2][2]", "r4 [2][2][2][2][2][2]",
            "[2][2][2][2][2][2]" },
        { { 1, 1, 1, 1, 1, 7 }, "r4 a[1][1][1][1][1][7]", "r4 [1][1][1][1][1][7]",
            "[1][1][1][1][1][7]" },
        // 64-bit sizes print in full.
        { { 5000000000ull, 1, 1, 1, 1, 1 }, "r4 a[5000000000]", "r4 [5000000000]", "[5000000000]" },
    };
    for (const Case& c : cases) {
        COstData d;
        d.SetName("a");
        d.SetTypeRes(8, c.res[0], c.res[1], c.res[2], c.res[3], c.res[4], c.res[5]);
        std::string s;
        d.GetDeclaration(s);
        EXPECT_EQ(s, c.declaration);
        d.GetTypeDims(s);
        EXPECT_EQ(s, c.typeDims);
        d.GetDims(s);
        EXPECT_EQ(s, c.dims);
    }
}

TEST(OstData, TypeChangesKeepTheByteSizes)
{
    COstData d;
    d.SetType(5); // n2
    EXPECT_EQ(d.GetElementSize(), 2);
    d.ToComplex();
    EXPECT_EQ(d.GetType(), 15);
    EXPECT_EQ(d.GetElementSize(), 4);
    EXPECT_EQ(d.GetComponentSize(), 2u);
    d.ToSigned();
    EXPECT_EQ(d.GetType(), 11);
    d.ToFloat();
    EXPECT_EQ(d.GetType(), 18);
    d.ToReal();
    EXPECT_EQ(d.GetType(), 8);
    EXPECT_EQ(d.GetElementSize(), 4);
    d.SetType(7);
    d.ToSigned();
    EXPECT_EQ(d.GetType(), 7); // n8 stays
    d.SetType(17);
    d.ToSigned();
    EXPECT_EQ(d.GetType(), 17);
    d.SetType(19);
    d.ToFloat();
    EXPECT_EQ(d.GetType(), 19);
    COstData none;
    none.ToFloat();
    EXPECT_EQ(none.GetType(), -1);
    EXPECT_EQ(none.GetElementSize(), 0);
    EXPECT_EQ(none.GetResultType(d), -1);
    EXPECT_EQ(d.GetResultTypeOf(16), 18);
    COstData i1, n4;
    i1.SetType(0);
    n4.SetType(6);
    EXPECT_EQ(i1.GetIntResultType(n4), 2);
    EXPECT_EQ(n4.GetIntResultType(i1), 6);
}

TEST(OstData, ResultTypeAndLargestSizes)
{
    COstData a, b, r;
    a.SetTypeRes(2, 4, 1, 3, 1, 1, 1);
    b.SetTypeRes(18, 1, 5, 1, 1, 1, 2);
    r.SetResultTypeRes(a, b);
    EXPECT_EQ(r.GetType(), 18);
    EXPECT_EQ(r.GetElementSize(), 8);
    for (int axis = 0; axis < 6; ++axis)
        EXPECT_EQ(r.GetRes(axis), std::max(a.GetRes(axis), b.GetRes(axis)));
    EXPECT_THROW(a.CheckResX(b), const char*);
    try {
        a.CheckResV(b);
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "v resolutions not equal");
    }
    EXPECT_NO_THROW(a.CheckResT(b));
}

TEST(OstData, AllocationIsAlignedAndOverflowChecked)
{
    COstData d;
    d.SetTypeRes(19, 3, 5, 7, 1, 1, 1);
    void* p = d.Allocate();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(d.GetBytes(), 16u * 105u);
    EXPECT_TRUE(d.OwnsBuffer());
    d.FreeData();
    EXPECT_EQ(d.GetBuffer(), nullptr);

    // 2^40 x 2^40 elements overflow 64 bits; the product must not wrap to a small size.
    COstData huge;
    huge.SetTypeRes(8, 1ull << 40, 1ull << 40, 1, 1, 1, 1);
    EXPECT_EQ(huge.Allocate(), nullptr);
    EXPECT_EQ(huge.GetBytes(), UINT64_MAX);
    try {
        huge.AllocateOrThrow();
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "out of memory");
    }
    // 2^62 - 1 elements of 4 bytes: a wrap to 2^64 - 4 bytes must not be requested either.
    huge.SetTypeRes(8, (1ull << 62) - 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(huge.Allocate(), nullptr);
    // Representable but impossible.
    huge.SetTypeRes(9, 1ull << 50, 1, 1, 1, 1, 1);
    EXPECT_EQ(huge.Allocate(), nullptr);
}

TEST(OstData, AddressesFollowTheLayout)
{
    COstData d;
    fill(d, 1, 3, 4, 5);
    d.SetRes(3, 4, 5, 1, 1, 1);
    auto* base = static_cast<char*>(d.GetBuffer());
    EXPECT_EQ(d.GetAddress(2, 3, 4, 0, 0, 0), base + 2 * (2 + 3 * (3 + 4 * 4)));
    EXPECT_EQ(d.GetAddressXyz(1, 2, 3), d.GetAddress(1, 2, 3, 0, 0, 0));
    EXPECT_EQ(d.GetAddressXy(1, 2), d.GetAddress(1, 2, 0, 0, 0, 0));
    EXPECT_EQ(d.GetAddressWrap(4, 5, 6, 1, 2, 3), d.GetAddress(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(d.GetIndexClamped(10, 10, 10), 2u + 3u * (3u + 4u * 4u));
    EXPECT_EQ(d.GetBytesX(), 6u);
    EXPECT_EQ(d.GetBytesXy(), 24u);
    EXPECT_EQ(d.GetBytesXyz(), 120u);
    EXPECT_EQ(d.GetPlaneCount(), 5u);
    ResClamped r {};
    d.SetRes(5000000000ull, 3, 4, 5, 6, 7);
    d.GetResClamped(r);
    EXPECT_EQ(r.x, 2147483647);
    EXPECT_EQ(r.y, 3);
    EXPECT_EQ(r.v, 7u);
    d.SetRes(3, 4, 5, 1, 1, 1);
}

TEST(OstData, MergesKeepTheElementCount)
{
    struct Case {
        void (COstData::*merge)();
        std::uint64_t expect[6];
    };
    const Case cases[] = {
        { &COstData::MergeYIntoX, { 6, 4, 5, 6, 7, 1 } },
        { &COstData::MergeYzIntoX, { 24, 5, 6, 7, 1, 1 } },
        { &COstData::MergeYztIntoX, { 120, 6, 7, 1, 1, 1 } },
        { &COstData::MergeYztuIntoX, { 720, 7, 1, 1, 1, 1 } },
        { &COstData::MergeZtuvIntoY, { 2, 2520, 1, 1, 1, 1 } },
        { &COstData::MergeTuvIntoZ, { 2, 3, 840, 1, 1, 1 } },
        { &COstData::MergeUvIntoT, { 2, 3, 4, 210, 1, 1 } },
        { &COstData::MergeVIntoU, { 2, 3, 4, 5, 42, 1 } },
    };
    for (const Case& c : cases) {
        COstData d;
        d.SetTypeRes(8, 2, 3, 4, 5, 6, 7);
        (d.*c.merge)();
        for (int a = 0; a < 6; ++a)
            EXPECT_EQ(d.GetRes(a), c.expect[a]) << a;
        EXPECT_EQ(d.GetCount(), 5040u);
    }
}

TEST(OstData, SpacingsAndAxisSpans)
{
    COstData d;
    d.SetTypeRes(18, 2, 3, 4, 5, 1, 1);
    d.SetSpacing(0.5f, 2, 3, 4, 5, 6);
    EXPECT_EQ(d.GetSpacing("x"), 0.5f);
    EXPECT_EQ(d.GetSpacing("t"), 4.0f);
    EXPECT_EQ(d.GetSpacing("xy"), 1.0f);
    EXPECT_EQ(d.GetSpacing("u"), 1.0f);
    struct Case {
        const char* name;
        std::uint64_t count, stride;
    };
    const Case cases[] = { { "x", 2, 8 }, { "y", 3, 16 }, { "z", 4, 48 }, { "t", 5, 192 },
        { "xy", 6, 8 }, { "xyz", 24, 8 }, { "xyzt", 120, 8 }, { "yz", 12, 16 }, { "yzt", 60, 16 },
        { "zt", 20, 48 }, { "u", 0, 0 }, { "X", 0, 0 } };
    for (const Case& c : cases) {
        AxisSpan s = d.GetAxisSpan(c.name);
        EXPECT_EQ(s.count, c.count) << c.name;
        EXPECT_EQ(s.stride, c.stride) << c.name;
    }
    AxisSpans rec;
    std::memset(&rec, 0x5a, sizeof rec);
    const char* names[4] = { "x", "zt", "yz", "q" };
    for (int i = 0; i < 4; ++i) {
        std::memset(rec.names[i], 0, 10);
        std::strcpy(rec.names[i], names[i]);
    }
    d.GetAxisSpans(rec);
    EXPECT_EQ(rec.counts[1], 20u);
    EXPECT_EQ(rec.strides[2], 16u);
    EXPECT_EQ(rec.counts[3], 0u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rec.positions[i], 0u);
        EXPECT_EQ(rec.steps[i], 0u);
    }
}

TEST(OstData, NamesAreCutAt127Bytes)
{
    COstData d;
    std::string longName(300, 'n');
    d.SetName(longName.c_str());
    EXPECT_EQ(std::strlen(d.GetName()), 127u);
}

class UndoTest : public ::testing::Test {
protected:
    qv::test::RecordingHostScope rec;
    COstData a;

    // A source array of sizes (n, 1, ...) filled with value.
    COstData* source(std::uint64_t n, unsigned char value)
    {
        auto* s = new COstData;
        s->SetTypeRes(4, n, 1, 1, 1, 1, 1);
        s->Allocate();
        std::memset(s->GetBuffer(), value, n);
        return s;
    }
    unsigned char first() const { return *static_cast<unsigned char*>(a.GetBuffer()); }
};

TEST_F(UndoTest, SequencesKeepOneLevelAndShowTheLabel)
{
    COstData* s1 = source(4, 1);
    a.NewUndo("fill", s1);
    EXPECT_EQ(a.GetBuffer() != nullptr, true);
    EXPECT_EQ(s1->GetBuffer(), nullptr);
    EXPECT_EQ(a.IsModified(), 1);
    EXPECT_EQ(a.IsSizesChanged(), 1); // from (0,0,0,0,1,1)
    EXPECT_STREQ(a.GetUndoText(), "undo fill");
    EXPECT_EQ(a.HasUndo(), 0); // there was no content before
    EXPECT_EQ(a.GetUndoType(), -1);
    delete s1;

    COstData* s2 = source(4, 2);
    a.ClearChangeFlags();
    a.NewUndo("add", s2);
    delete s2;
    EXPECT_EQ(a.IsSizesChanged(), 0);
    EXPECT_EQ(first(), 2);
    EXPECT_EQ(a.HasUndo(), 1);
    EXPECT_EQ(a.GetUndoType(), 4);
    EXPECT_EQ(a.GetUndoBytes(), 4u);

    COstData* s3 = source(6, 3);
    a.NewUndo(nullptr, s3);
    delete s3;
    EXPECT_STREQ(a.GetUndoText(), "undo ");
    EXPECT_EQ(a.IsSizesChanged(), 1);

    // The content before the last change comes back; the one before that is gone.
    a.Undo();
    EXPECT_EQ(first(), 2);
    EXPECT_EQ(a.GetRes(0), 4u);
    EXPECT_EQ(a.IsSizesChanged(), 1);
    EXPECT_EQ(a.HasUndo(), 0);
    EXPECT_STREQ(a.GetUndoText(), "no undo to do");
    void* kept = a.GetBuffer();
    a.Undo();
    EXPECT_EQ(a.GetBuffer(), kept);
    EXPECT_EQ(first(), 2);

    EXPECT_EQ(rec->undo,
        (std::vector<std::string> {
            "undo fill", "undo add", "undo ", "no undo to do", "no undo to do" }));
}

TEST_F(UndoTest, NewUndoWithItselfChangesNothing)
{
    COstData* s = source(2, 7);
    a.NewUndo("x", s);
    delete s;
    a.ClearChangeFlags();
    rec->undo.clear();
    SetLastLocation("Caller::Method");
    a.NewUndo("self", &a);
    EXPECT_STREQ(a.GetUndoText(), "undo x");
    EXPECT_EQ(a.IsModified(), 0);
    EXPECT_TRUE(rec->undo.empty());
    // Still a guarded call: it records where it is before deciding there is nothing to do.
    EXPECT_STREQ(qv::LastLocation(), "COstData::NewUndo");
}

TEST_F(UndoTest, NoUndoDropsTheUndoBuffer)
{
    COstData* s = source(2, 7);
    a.NewUndo("x", s);
    delete s;
    s = source(2, 8);
    a.NewUndo("y", s);
    delete s;
    a.NoUndo();
    EXPECT_EQ(a.HasUndo(), 0);
    EXPECT_EQ(a.GetUndoRes(0), 0u);
    EXPECT_STREQ(a.GetUndoText(), "no undo to do");
    EXPECT_EQ(first(), 8);
    EXPECT_EQ(rec->undo.back(), "no undo to do");
}

TEST_F(UndoTest, SourceLosesItsOwnUndoToo)
{
    COstData* s = source(2, 1);
    COstData* inner = source(2, 2);
    s->NewUndo("inner", inner);
    delete inner;
    ASSERT_EQ(s->HasUndo(), 1);
    a.NewUndo("outer", s);
    EXPECT_EQ(s->HasUndo(), 0);
    EXPECT_EQ(s->GetType(), 4); // keeps type and sizes
    delete s;
    EXPECT_EQ(first(), 2);
}

TEST(OstDataOwnership, CopiesShareButNeverFree)
{
    auto* owner = new COstData;
    fill(*owner, 8, 16);
    {
        COstData copy(*owner);
        EXPECT_EQ(copy.GetBuffer(), owner->GetBuffer());
        EXPECT_FALSE(copy.OwnsBuffer());
        copy.FreeData(); // must not release the owner's buffer
        EXPECT_EQ(copy.GetBuffer(), nullptr);
    }
    COstData* copy2 = COstData::CopyFrom(*owner);
    delete copy2;
    COstData noUndo;
    noUndo.CopyNoUndo(*owner);
    EXPECT_STREQ(noUndo.GetUndoText(), "");
    noUndo.FreeData();
    COstData view;
    view.CopyTypeResBuffer(*owner);
    view.FreeData();
    // Still readable: nobody else freed it.
    EXPECT_EQ(static_cast<unsigned char*>(owner->GetBuffer())[5], 5);

    // A shared source handed to NewUndo stays owned by its owner.
    COstData target;
    COstData* shared = new COstData;
    shared->CopyNoUndo(*owner);
    target.NewUndo("share", shared);
    delete shared;
    target.FreeData();
    EXPECT_EQ(static_cast<unsigned char*>(owner->GetBuffer())[7], 7);
    delete owner; // the destructor releases what it owns
}

// An undoable change whose new content is the storage the array already shows (a source
// that shares the array's buffer) leaves that storage in both slots: it is released exactly
// once, whichever slot lets go of it last.
TEST(OstDataOwnership, StorageInBothSlotsIsReleasedOnce)
{
    qv::test::RecordingHostScope rec;
    for (int ending = 0; ending < 3; ++ending) {
        auto* a = new COstData;
        fill(*a, 8, 16);
        void* storage = a->GetBuffer();
        COstData shared;
        shared.CopyNoUndo(*a);
        a->NewUndo("in place", &shared);
        EXPECT_EQ(a->GetBuffer(), storage);
        EXPECT_EQ(a->GetUndoBuffer(), storage);
        if (ending == 0) {
            a->NoUndo();
            EXPECT_TRUE(a->OwnsBuffer());
        } else if (ending == 1) {
            a->Undo();
            EXPECT_TRUE(a->OwnsBuffer());
        }
        EXPECT_EQ(static_cast<unsigned char*>(a->GetBuffer())[3], 3);
        delete a; // the leak checker of the sanitizer build sees a storage nobody released
    }
}

// The content of an array after an in-place step, taken by another array's undoable step:
// the storage (owned through the source's undo slot) moves whole and is freed by nobody else.
TEST(OstDataOwnership, InPlaceContentMovesWithItsOwnership)
{
    qv::test::RecordingHostScope rec;
    COstData a;
    fill(a, 8, 16);
    void* storage = a.GetBuffer();
    COstData shared;
    shared.CopyNoUndo(a);
    a.NewUndo("in place", &shared);
    COstData bin;
    bin.NewUndo("a", &a);
    EXPECT_EQ(bin.GetBuffer(), storage);
    EXPECT_TRUE(bin.OwnsBuffer());
    EXPECT_EQ(a.GetBuffer(), nullptr);
    EXPECT_FALSE(a.HasUndo());
    EXPECT_EQ(static_cast<unsigned char*>(bin.GetBuffer())[3], 3); // not freed with a's undo
}

// A copy is a record of its own: the serial that tells records apart (the range freeing
// relies on it) must not come from whatever the copy's memory held before.
TEST(OstDataOwnership, CopiesGetTheirOwnSerial)
{
    COstData original;
    alignas(COstData) unsigned char storage[sizeof(COstData)];
    std::memcpy(storage, static_cast<const void*>(&original), sizeof storage);
    COstData* copy = new (storage) COstData(original);
    EXPECT_NE(copy->GetSerial(), original.GetSerial());
    COstData* other = COstData::CopyFrom(original);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetSerial(), original.GetSerial());
    EXPECT_NE(other->GetSerial(), copy->GetSerial());
    delete other;
    copy->~COstData();
}

TEST(OstDataOwnership, DuplicateCopiesTheElements)
{
    COstData d;
    d.SetName("orig");
    fill(d, 2, 3, 2);
    d.SetSpacing(2, 3, 4, 5, 6, 7);
    d.SetNumberFormat("%g");
    COstData* dup = d.Duplicate();
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup->GetName(), "");
    EXPECT_EQ(dup->GetNumberFormat(), "default");
    EXPECT_NE(dup->GetBuffer(), d.GetBuffer());
    EXPECT_EQ(std::memcmp(dup->GetBuffer(), d.GetBuffer(), d.GetBytes()), 0);
    EXPECT_EQ(dup->GetSpacing("y"), 3.0f);
    EXPECT_TRUE(dup->SameRes(d));
    delete dup;
}

// Every way an array's elements, sizes or type change gives it a new change stamp, one no
// other state of any array had; reading, naming, selecting and clearing the redraw marks
// keep it. A step that remembered the stamp of what it read relies on both.
TEST(OstDataChangeStamp, EveryChangeRenewsItAndReadingKeepsIt)
{
    qv::test::RecordingHostScope rec;
    struct Case {
        const char* what;
        bool changes;
        void (*apply)(COstData&);
    };
    const Case cases[] = {
        { "SetModified(1): elements written in place", true, [](COstData& d) {
             static_cast<unsigned char*>(d.GetBuffer())[0] = 99;
             d.SetModified(1);
         } },
        { "SetSizesChanged(1)", true, [](COstData& d) { d.SetSizesChanged(1); } },
        { "NewUndo with a new buffer", true, [](COstData& d) {
             COstData fresh;
             fresh.CopyTypeRes(d);
             fresh.Allocate();
             d.NewUndo("step", &fresh);
         } },
        { "Undo", true, [](COstData& d) {
             COstData fresh;
             fresh.CopyTypeRes(d);
             fresh.Allocate();
             d.NewUndo("step", &fresh);
             const std::uint64_t before = d.GetChangeStamp();
             d.Undo();
             EXPECT_NE(d.GetChangeStamp(), before);
         } },
        { "FreeData", true, [](COstData& d) { d.FreeData(); } },
        { "Allocate", true, [](COstData& d) {
             d.FreeData();
             const std::uint64_t freed = d.GetChangeStamp();
             d.Allocate();
             EXPECT_NE(d.GetChangeStamp(), freed);
         } },
        { "SetType", true, [](COstData& d) { d.SetType(8); } },
        { "ToComplex", true, [](COstData& d) { d.ToComplex(); } },
        { "SetRes", true, [](COstData& d) { d.SetRes(2, 3, 1, 1, 1, 1); } },
        { "MergeYIntoX", true, [](COstData& d) { d.MergeYIntoX(); } },
        { "CopyTypeRes", true, [](COstData& d) {
             COstData other;
             other.SetTypeRes(9, 1, 6, 1, 1, 1, 1);
             d.CopyTypeRes(other);
         } },
        { "assignment from another record", true, [](COstData& d) {
             COstData other;
             fill(other, 2, 3, 2);
             d.FreeData(); // a copy drops what it held without freeing it
             const std::uint64_t freed = d.GetChangeStamp();
             d = other;
             EXPECT_NE(d.GetChangeStamp(), freed);
             d.FreeData();
         } },
        { "TakeBufferOf", true, [](COstData& d) {
             COstData other;
             fill(other, 2, 3, 2);
             d.TakeBufferOf(other);
         } },
        { "reading: sizes, bytes, texts, elements", false, [](COstData& d) {
             std::string text;
             d.GetTypeDims(text);
             d.GetDeclaration(text);
             float first = 0;
             d.CopyToFloat(&first);
             (void)d.GetBytes();
             (void)d.GetAddress(1, 1, 0, 0, 0, 0);
             (void)d.ExceedsRange(0, 0);
         } },
        { "SetName", false, [](COstData& d) { d.SetName("renamed"); } },
        { "SetSelection", false, [](COstData& d) { d.SetSelection(4); } },
        { "SetModified(0) and ClearChangeFlags", false, [](COstData& d) {
             d.SetModified(0);
             d.SetRescaleRequest(1);
             d.ClearChangeFlags();
         } },
        { "NewUndo with itself", false, [](COstData& d) { d.NewUndo("step", &d); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COstData d;
        fill(d, 4, 3, 2);
        COstData neighbour;
        fill(neighbour, 4, 3, 2);
        const std::uint64_t before = d.GetChangeStamp();
        EXPECT_NE(before, neighbour.GetChangeStamp());
        c.apply(d);
        if (c.changes) {
            EXPECT_NE(d.GetChangeStamp(), before);
            // A later change of another array never hands out the same stamp.
            neighbour.SetModified(1);
            EXPECT_NE(neighbour.GetChangeStamp(), d.GetChangeStamp());
        } else {
            EXPECT_EQ(d.GetChangeStamp(), before);
        }
    }
}

// A record made at the address of a deleted one, or a copy, has a stamp of its own.
TEST(OstDataChangeStamp, NewRecordsAndCopiesNeverShareAStamp)
{
    auto* first = new COstData;
    const std::uint64_t old = first->GetChangeStamp();
    first->~COstData();
    auto* second = new (first) COstData;
    EXPECT_NE(second->GetChangeStamp(), old);
    COstData copy(*second);
    EXPECT_NE(copy.GetChangeStamp(), second->GetChangeStamp());
    second->~COstData();
    ::operator delete(static_cast<void*>(second));
}

} // namespace
