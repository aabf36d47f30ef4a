// A random walk (fixed seed) over the operations that move array storage around: creating
// and deleting entries, undoable steps, undo, evaluation temporaries with aliases and shared
// copies followed by the purges, and views that show, own and recycle arrays. After every
// step each buffer an entry holds is read in full and must carry the stamp of exactly one
// allocation; the sanitizer build turns any use after free, double free or leak into a
// failure.

#include "core/data_space.h"
#include "core/window_space.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class WalkView : public CMdiView {
public:
    explicit WalkView(int kind)
        : CMdiView(kind)
    {
    }
    bool closed = false;

protected:
    void CloseWindow() override
    {
        closed = true;
        ReleaseFromSpaces();
    }
};

// Element types whose sizes are multiples of four bytes, so a buffer holds whole stamps.
const ElementType kStampTypes[] = { 2, 3, 6, 8, 9, 12, 16, 18, 19 };

class OwnershipWalk : public ::testing::Test {
protected:
    CDataSpace data;
    CWindowSpace windows;
    qv::ScopedGlobalDataSpace globalData { data };
    qv::ScopedGlobalWindowSpace globalWindows { windows };
    qv::test::RecordingHostScope rec;
    std::vector<std::unique_ptr<WalkView>> views;
    std::mt19937 rng { 20261216u };
    std::uint32_t nextStamp = 1;

    void SetUp() override
    {
        data.InitReservedData();
        data.SetUniqueNames();
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    static void fill(void* buffer, std::uint64_t bytes, std::uint32_t stamp)
    {
        auto* p = static_cast<std::uint32_t*>(buffer);
        for (std::uint64_t i = 0; i < bytes / 4; ++i)
            p[i] = stamp;
    }

    // The stamp every word of a buffer carries; 0 when the words differ.
    static std::uint32_t stampOf(const void* buffer, std::uint64_t bytes)
    {
        const auto* p = static_cast<const std::uint32_t*>(buffer);
        for (std::uint64_t i = 1; i < bytes / 4; ++i)
            if (p[i] != p[0])
                return 0;
        return bytes >= 4 ? p[0] : 0;
    }

    // A new typed array holding a fresh stamp, not inserted anywhere.
    void stampNew(COstData& a)
    {
        a.SetTypeRes(kStampTypes[pick(9)], std::uint64_t(1 + pick(5)), std::uint64_t(1 + pick(3)),
            std::uint64_t(1 + pick(2)), 1, 1, 1);
        ASSERT_NE(a.Allocate(), nullptr);
        fill(a.GetBuffer(), a.GetBytes(), nextStamp++);
    }

    COstData* randomEntry()
    {
        int n = data.GetCount();
        return n ? data.GetListItem(pick(n)) : nullptr;
    }

    std::string freshName()
    {
        char name[8];
        std::snprintf(name, sizeof name, "a%d", pick(12));
        return name;
    }

    std::uint32_t contentStamp(const COstData* a)
    {
        return a->GetType() >= 0 && a->GetBuffer() ? stampOf(a->GetBuffer(), a->GetBytes()) : 0;
    }

    std::uint32_t undoStamp(const COstData* a)
    {
        return a->GetUndoBuffer() ? stampOf(a->GetUndoBuffer(), a->GetUndoBytes()) : 0;
    }

    // Every buffer is readable and whole; two entries never hold the same allocation, and
    // one entry holds one allocation in both slots only as the same storage.
    void checkSpaces()
    {
        std::map<std::uint32_t, const void*> seen;
        for (int i = 0; i < data.GetCount(); ++i) {
            COstData* a = data.GetListItem(i);
            ASSERT_NE(a, nullptr);
            ASSERT_EQ(a->GetAlias(), nullptr) << "aliases live only during an evaluation";
            std::set<const void*> own;
            for (auto [buffer, stamp] : { std::pair { a->GetBuffer(), contentStamp(a) },
                     std::pair { a->GetUndoBuffer(), undoStamp(a) } }) {
                if (!buffer || (buffer == a->GetBuffer() && a->GetType() < 0))
                    continue;
                ASSERT_NE(stamp, 0u) << a->GetName() << " holds a torn or foreign buffer";
                if (!own.insert(buffer).second)
                    continue;
                auto [it, fresh] = seen.emplace(stamp, buffer);
                ASSERT_TRUE(fresh) << "stamp " << stamp << " held twice";
            }
        }
        for (int i = 0; i < windows.GetCount(); ++i)
            ASSERT_NE(windows.GetData(i)->view, nullptr);
    }

    void step(int what)
    {
        switch (what) {
        case 0: { // a new array
            COstData* a = data.NewData(kStampTypes[pick(9)], std::uint64_t(1 + pick(6)),
                std::uint64_t(1 + pick(4)), 1, std::uint64_t(1 + pick(2)), 1, 1,
                freshName().c_str());
            ASSERT_NE(a, nullptr);
            fill(a->GetBuffer(), a->GetBytes(), nextStamp++);
            break;
        }
        case 1: // a typeless entry
            data.NewData(freshName().c_str());
            break;
        case 2: { // an undoable step with a temporary result (sometimes typeless)
            COstData* t = randomEntry();
            if (!t)
                break;
            COstData result;
            if (pick(4))
                stampNew(result);
            std::uint32_t before = contentStamp(t), expect = contentStamp(&result);
            bool had = t->GetType() >= 0 && t->GetBuffer();
            t->NewUndo("step", &result);
            EXPECT_EQ(contentStamp(t), expect);
            if (had) {
                EXPECT_EQ(undoStamp(t), before);
            }
            EXPECT_EQ(result.GetBuffer(), nullptr);
            break;
        }
        case 3: { // an undoable step that takes another entry's content
            COstData* t = randomEntry();
            COstData* s = randomEntry();
            if (!t || !s || s == t)
                break;
            std::uint32_t expect = contentStamp(s);
            t->NewUndo("move", s);
            EXPECT_EQ(contentStamp(t), expect);
            EXPECT_EQ(s->GetBuffer(), nullptr);
            break;
        }
        case 4: { // undo
            COstData* t = randomEntry();
            if (!t)
                break;
            bool has = t->HasUndo();
            std::uint32_t expect = undoStamp(t);
            t->Undo();
            if (has) {
                EXPECT_EQ(contentStamp(t), expect);
            }
            EXPECT_FALSE(t->HasUndo());
            break;
        }
        case 5: // drop the undo
            if (COstData* t = randomEntry())
                t->NoUndo();
            break;
        case 6: { // an evaluation: aliases, shared copies and an in-place step, then purges
            COstData* x = randomEntry();
            if (!x)
                break;
            COstData* alias = data.NewData("this");
            alias->SetAlias(x);
            COstData* shared = data.NewData("tmp");
            shared->CopyNoUndo(*x);
            shared->SetName("tmp");
            shared->SetAlias(x);
            if (pick(2) && x->GetType() >= 0) {
                // x = x: the new content is the old storage (a shared, non-owning copy)
                COstData same;
                same.CopyNoUndo(*x);
                x->NewUndo("same", &same);
            }
            if (pick(2)) {
                COstData nothing;
                if (COstData* t = randomEntry(); t && t->GetAlias() == nullptr)
                    t->NewUndo("clear", &nothing);
            }
            data.PurgeAliases();
            data.PurgeEmpty();
            break;
        }
        case 7: { // a view opens on an array
            COstData* a = randomEntry();
            if (!a)
                break;
            static const int kinds[] = { CMdiView::kKind1d, CMdiView::kKind2d,
                CMdiView::kKindEdit, CMdiView::kKindRgb, CMdiView::kKindXy };
            int kind = kinds[pick(5)];
            views.push_back(std::make_unique<WalkView>(kind));
            WalkView* v = views.back().get();
            v->m_data[0] = a;
            if (kind == CMdiView::kKindXy || kind == CMdiView::kKindRgb)
                v->m_data[1] = randomEntry();
            v->m_ownsData = kind == CMdiView::kKind2d || (kind == CMdiView::kKindEdit && pick(2));
            WindowItem* item = windows.NewData();
            ASSERT_NE(item, nullptr);
            qv::CopyName(item->name, a->GetName());
            v->AttachItem(item);
            windows.SortList();
            break;
        }
        case 8: { // a view closes
            std::vector<WalkView*> open;
            for (auto& v : views)
                if (!v->closed)
                    open.push_back(v.get());
            if (!open.empty())
                open[std::size_t(pick(int(open.size())))]->OnViewCancel();
            break;
        }
        case 9: // an array is freed (its views close first)
            if (COstData* a = randomEntry())
                FreeData(a);
            break;
        case 10: { // a range is freed
            COstData* a = randomEntry();
            COstData* b = randomEntry();
            if (a && b && pick(3) == 0)
                FreeDataRange(a, b);
            break;
        }
        case 11: { // a copy of an array enters the space
            COstData* a = randomEntry();
            if (!a || a->GetType() < 0 || !a->GetBuffer())
                break;
            COstData* copy = a->Duplicate();
            ASSERT_NE(copy, nullptr);
            fill(copy->GetBuffer(), copy->GetBytes(), nextStamp++);
            ASSERT_EQ(data.AddToList(copy, a->GetName()), copy);
            break;
        }
        }
    }

    // Views pointing at arrays deleted without them stay as they would in the program: the
    // walk never dereferences them. Only arrays that no view shows are deleted directly.
    void deleteUnshown()
    {
        COstData* a = randomEntry();
        if (a && windows.GetViewFlags(a) == 1)
            data.DelData(a);
    }
};

TEST_F(OwnershipWalk, StorageStaysOwnedOnceThroughARandomWalk)
{
    int recycled = 0;
    for (int i = 0; i < 4000; ++i) {
        int what = pick(13);
        if (what == 12)
            deleteUnshown();
        else
            step(what);
        ASSERT_NO_FATAL_FAILURE(checkSpaces()) << "after step " << i << " (" << what << ")";
        ASSERT_TRUE(rec->questions.empty()) << rec->questions.front();
        if (COstData* bin = data.FindData("recycle_bin"); bin && bin->HasUndo())
            ++recycled;
    }
    // Closing the remaining views and the spaces' destructors release the rest.
    for (auto& v : views)
        if (!v->closed)
            v->OnViewCancel();
    EXPECT_EQ(windows.GetCount(), 0);
    EXPECT_GT(recycled, 0); // owning views did close on the way
}

} // namespace
