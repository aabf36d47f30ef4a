/*
 * Keeps named arrays in three containers that must agree: an index ordered by name and rank, a set
 * of pointers for membership tests, and a list that gives positions. Creation names an array
 * before inserting it, because the index copies the name into its key; deletion takes the entry
 * out of the containers, closes its views and only then destroys it. In a sorted space the list is
 * a cache: insertions, renames and sorts mark it stale, and the next positional call rebuilds it
 * from the index. Sorting only turns a direction flag that says from which end a run of equal
 * names is read. Lookups by name go to the index and need no list.
 */
#include "core/data_space.h"
#include "core/window_space.h"

#include "core/cursors.h"
#include "core/diagnostics.h"
#include "core/option_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

CDataSpace* g_globalOverride = nullptr;

// The histogram preference arrays are read and written through the element cursors, so any
// element type converts by the engine's rules; a stored value clears the imaginary part of a
// complex element.
std::int32_t firstInt(const COstData& d)
{
    Int32Cursor c;
    c.Bind(&d);
    return c.GetAt(0);
}

void putFirstInt(COstData& d, std::int32_t value)
{
    Int32Cursor c;
    c.Bind(&d);
    // The second number is the imaginary part, so a complex element ends up as value + 0i.
    const std::int32_t pair[2] = { value, 0 };
    c.WriteComplexAt(pair, 0);
}

float floatAt(const COstData& d, std::uint64_t i)
{
    FloatCursor c;
    c.Bind(&d);
    return c.GetAt(i);
}

void putFloatAt(COstData& d, std::uint64_t i, float value)
{
    FloatCursor c;
    c.Bind(&d);
    c.PutComplexAt(value, 0.0f, i);
}

// The cursor helpers above check nothing themselves, so callers ask this first. Null is tested
// before the array is read; a typeless array, one without a buffer and one with fewer than n
// elements are refused too.
bool hasElements(const COstData* d, std::uint64_t n)
{
    return d && d->GetType() >= 0 && d->GetBuffer() && d->GetCount() >= n;
}

} // namespace

// --- COstData operations that rest on the data spaces ---------------------------------------

void COstData::SetName(const char* name)
{
    // The name is part of the index key of a stored array, so the change must go through the
    // space. Writing the field alone would leave the old key behind, and a later removal would not
    // find the entry.
    if (m_space)
        m_space->rename(this, name);
    else
        qv::CopyName(m_name, name);
}

void COstData::SetTypeResBufferName(ElementType type, std::uint64_t x, std::uint64_t y,
    std::uint64_t z, std::uint64_t t, std::uint64_t u, std::uint64_t v, void* buffer,
    const char* name)
{
    SetTypeResBuffer(type, x, y, z, t, u, v, buffer);
    char field[qv::kNameBytes];
    // The name is made unique against the global space, even when the array belongs to another
    // space or to none.
    qv::globalDataSpace().UniqueName(field, name);
    SetName(field);
}

// --- CDataSpace -----------------------------------------------------------------------------

CDataSpace::CDataSpace()
{
    SetLastLocation("CDataSpace::CDataSpace");
}

CDataSpace::~CDataSpace()
{
    // Guarded because an exception that leaves a destructor ends the program.
    qv::Guarded("CDataSpace::~CDataSpace", [&] {
        for (auto& [key, array] : m_index) {
            array->m_space = nullptr;
            array->FreeData();
            delete array;
        }
        // The keys own copies of the names and the set holds bare pointers, so emptying the
        // containers after the deletes reads no destroyed array.
        m_index.clear();
        m_members.clear();
        m_list.clear();
    });
}

// Arrays inserted earlier keep their ranks; the stale mark makes the next list() call put them in
// name order. A second call changes nothing.
void CDataSpace::InitReservedData()
{
    qv::Guarded("CDataSpace::InitReservedData", [&] {
        if (!m_sorted)
            m_listValid = false;
        m_sorted = 1;
    });
}

// Affects only names chosen from now on; duplicates already stored stay as they are.
void CDataSpace::SetUniqueNames()
{
    m_uniqueNames = 1;
}

// An unsorted space returns its list untouched, in insertion order. The reference shows later
// changes, so callers must not keep iterators or slots across an insertion or removal.
const std::vector<COstData*>& CDataSpace::list()
{
    if (m_sorted && !m_listValid) {
        m_list.clear();
        m_list.reserve(m_index.size());
        auto it = m_index.begin();
        while (it != m_index.end()) {
            auto end = it;
            // [it, end) is one run of equal names, in ascending rank.
            while (end != m_index.end() && end->first.name == it->first.name)
                ++end;
            std::size_t first = m_list.size();
            for (auto g = it; g != end; ++g)
                m_list.push_back(g->second);
            // Only the run just appended is reversed; the names themselves stay ascending.
            if (m_flipped)
                std::reverse(m_list.begin() + std::ptrdiff_t(first), m_list.end());
            it = end;
        }
        m_listValid = true;
    }
    return m_list;
}

// The array must already carry its final name and must not be an entry yet. On false the space is
// unchanged and the caller still owns the array.
bool CDataSpace::insert(COstData* array)
{
    std::int64_t rank;
    bool flipped = m_flipped;
    if (m_sorted) {
        // Re-sorting after the append reverses every run of equal names and puts the new
        // entry first in its run.
        flipped = !m_flipped;
        // Three arrays of one name show the rule. A gets rank 1 and the run reads downwards: A. B
        // gets -1 and it reads upwards: B, A. C gets 2 and it reads downwards: C, A, B, which is
        // the previous order reversed with C in front.
        rank = flipped ? m_highRank + 1 : m_lowRank - 1;
    } else {
        rank = m_highRank + 1;
    }
    try {
        // Room is made before the index and the set change, so the push_back below cannot fail and
        // leave the containers disagreeing.
        if (!m_sorted)
            m_list.reserve(m_list.size() + 1);
        m_members.insert(array);
        try {
            m_index.emplace(Key { array->m_name, rank }, array);
        } catch (...) {
            m_members.erase(array);
            throw;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!m_sorted)
        m_list.push_back(array);
    else
        m_listValid = false;
    // The two limits only widen, and a removal gives no rank back. A new rank therefore lies
    // outside those used before, and keys stay distinct even for equal names.
    if (rank > m_highRank)
        m_highRank = rank;
    if (rank < m_lowRank)
        m_lowRank = rank;
    m_flipped = flipped;
    array->m_space = this;
    array->m_rank = rank;
    // An insertion ends with the guarded list update and re-sort; like every guarded step the
    // re-sort leaves its location behind (a caller that throws later is reported there).
    SetLastLocation("CDataSpace::SortList");
    return true;
}

int CDataSpace::positionOf(const COstData* array)
{
    const auto& l = list();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i] == array)
            return static_cast<int>(i);
    return -1;
}

// Takes an entry out of the space and destroys it; position is its list position when the
// caller knows it, else -1.
void CDataSpace::remove(COstData* array, int position, bool freeBuffers)
{
    // Must run while m_name and m_rank still match the stored key.
    m_index.erase(Key { array->m_name, array->m_rank });
    m_members.erase(array);
    // A stale sorted list is skipped, since its rebuild starts from the index, which no longer has
    // the entry. A current list is patched instead and stays valid, because a removal does not
    // disturb the order of the rest.
    if (!m_sorted || m_listValid) {
        // The given position is only a hint; if another entry stands there, the list is searched.
        if (position < 0 || std::size_t(position) >= m_list.size()
            || m_list[std::size_t(position)] != array)
            position = -1;
        if (position < 0)
            for (std::size_t i = 0; i < m_list.size(); ++i)
                if (m_list[i] == array) {
                    position = static_cast<int>(i);
                    break;
                }
        if (position >= 0)
            m_list.erase(m_list.begin() + position);
    }
    array->m_space = nullptr;
    leaving(array);
    if (freeBuffers)
        array->FreeData();
    else
        array->m_ownsBuffer = array->m_ownsUndo = false;
    delete array;
}

// The test is against the space installed as global at this moment. While another one is
// installed, deletions in the built-in space close no views.
void CDataSpace::leaving(COstData* array)
{
    // An array of the global space may be shown: its views close (keeping their other arrays)
    // while the record still exists, so no view reads it once it is gone.
    if (this == &qv::globalDataSpace())
        qv::globalWindowSpace().ReleaseArray(array);
}

// Moves the entry to its new key and keeps its rank. The name is not made unique here; a caller
// that needs that runs UniqueName first.
void CDataSpace::rename(COstData* array, const char* name)
{
    auto node = m_index.extract(Key { array->m_name, array->m_rank });
    qv::CopyName(array->m_name, name);
    if (node) {
        // The key takes the stored field, not the argument, so it matches even when the copy was
        // cut.
        node.key().name = array->m_name;
        m_index.insert(std::move(node));
    }
    // In an unsorted space a position does not depend on the name, so its list stays as it is.
    if (m_sorted)
        m_listValid = false;
}

void CDataSpace::UniqueName(char* field, const char* name)
{
    qv::Guarded("CDataSpace::UniqueName", [&] {
        qv::CopyName(field, name);
        if (!m_uniqueNames)
            return;
        std::size_t n = std::strlen(field);
        // With "a" and "a." taken, "a" becomes "a..". The last dot can go in at index 126, with
        // the terminator at 127, the end of the 128-byte field. A name that long is kept even if
        // taken, so equal names remain possible.
        while (n <= 126 && firstNamed(field)) {
            field[n++] = '.';
            field[n] = 0;
        }
    });
}

// Gives the entry that list() would show first for this name, without rebuilding the list.
COstData* CDataSpace::firstNamed(const char* name)
{
    if (!name)
        return nullptr;
    std::string key(name);
    // The lowest possible rank makes the search land on the first key of the run, if the name
    // exists.
    auto lo = m_index.lower_bound(Key { key, INT64_MIN });
    if (lo == m_index.end() || lo->first.name != key)
        return nullptr;
    if (!m_flipped)
        return lo->second;
    // When runs read downwards, the first entry in list order is the one of highest rank. The run
    // is known not to be empty, so the step back stays inside it.
    auto hi = m_index.upper_bound(Key { key, INT64_MAX });
    return std::prev(hi)->second;
}

COstData* CDataSpace::NewData(ElementType type, std::uint64_t nx, std::uint64_t ny,
    std::uint64_t nz, std::uint64_t nt, std::uint64_t nu, std::uint64_t nv, const char* name)
{
    return qv::Guarded("CDataSpace::NewData", static_cast<COstData*>(nullptr), [&]() -> COstData* {
        COstData* d = new (std::nothrow) COstData;
        if (!d)
            return nullptr;
        // Written straight into the field: the array is in no space yet, so there is no key to
        // keep in step.
        UniqueName(d->m_name, name);
        d->SetTypeRes(type, nx, ny, nz, nt, nu, nv);
        // A zero extent is accepted: the entry is stored with its type and extents but without an
        // allocation.
        bool empty = !nx || !ny || !nz || !nt || !nu || !nv;
        if (!empty && !d->Allocate()) {
            delete d;
            return nullptr;
        }
        if (!insert(d)) {
            delete d;
            return nullptr;
        }
        return d;
    });
}

COstData* CDataSpace::NewData(const char* name)
{
    return qv::Guarded("CDataSpace::NewData", static_cast<COstData*>(nullptr), [&]() -> COstData* {
        COstData* d = new (std::nothrow) COstData;
        if (!d)
            return nullptr;
        UniqueName(d->m_name, name);
        if (!insert(d)) {
            delete d;
            return nullptr;
        }
        return d;
    });
}

COstData* CDataSpace::NewData(const COstData* model, const char* name)
{
    return qv::Guarded("CDataSpace::NewData", static_cast<COstData*>(nullptr), [&]() -> COstData* {
        if (!model)
            return nullptr;
        // Unlike the overload that takes extents, a model with a zero extent is refused.
        for (int a = 0; a < 6; ++a)
            if (model->GetRes(a) == 0)
                return nullptr;
        return NewData(model->GetType(), model->GetRes(0), model->GetRes(1), model->GetRes(2),
            model->GetRes(3), model->GetRes(4), model->GetRes(5), name);
    });
}

COstData* CDataSpace::NewData()
{
    return qv::Guarded("CDataSpace::NewData", static_cast<COstData*>(nullptr), [&]() -> COstData* {
        COstData* d = new (std::nothrow) COstData;
        if (!d)
            return nullptr;
        // The array is filed under the name its constructor gave it, without a check for
        // uniqueness.
        if (!insert(d)) {
            delete d;
            return nullptr;
        }
        return d;
    });
}

COstData* CDataSpace::AddToList(COstData* array, const char* name)
{
    return qv::Guarded(
        "CDataSpace::AddToList", static_cast<COstData*>(nullptr), [&]() -> COstData* {
            // An array that already belongs to this or another space is refused, so that no two
            // spaces own it.
            if (!array || m_members.count(array) || array->m_space)
                return nullptr;
            // Built in a separate buffer, so name may point into the array's own field.
            char field[qv::kNameBytes];
            UniqueName(field, name);
            qv::CopyName(array->m_name, field);
            // If the insertion fails, the caller keeps the array, though its name has already
            // changed.
            return insert(array) ? array : nullptr;
        });
}

int CDataSpace::DelData(const char* name)
{
    return qv::Guarded("CDataSpace::DelData", 0, [&] {
        // Uses the raw entry, so naming an alias deletes the alias and not its target. Among equal
        // names only the first in list order goes.
        COstData* d = firstNamed(name);
        if (!d)
            return 0;
        remove(d, -1, true);
        return 1;
    });
}

int CDataSpace::DelData(COstData* array)
{
    return qv::Guarded("CDataSpace::DelData", 0, [&] {
        // Membership is looked up by address before the array is read, so a pointer to something
        // else just gives 0.
        if (!array || !m_members.count(array))
            return 0;
        remove(array, -1, true);
        return 1;
    });
}

void CDataSpace::DelData(int position)
{
    qv::Guarded("CDataSpace::DelData", [&] {
        // This call also brings a sorted list up to date, so the position passed on fits it.
        COstData* d = GetListItem(position);
        if (d)
            remove(d, position, true);
    });
}

COstData** CDataSpace::FindSlot(const COstData* array)
{
    if (array && m_members.count(array)) {
        auto& l = const_cast<std::vector<COstData*>&>(list());
        for (auto& slot : l)
            if (slot == array)
                return &slot;
    }
    // The thrown value is a string literal, so a handler must catch const char*.
    throw "internal error, invalid data";
}

COstData* CDataSpace::FindData(const char* name)
{
    COstData* d = firstNamed(name);
    return d ? d->FollowAlias() : nullptr;
}

COstData* CDataSpace::GetListItem(int position)
{
    const auto& l = list();
    if (position < 0 || std::size_t(position) >= l.size())
        return nullptr;
    return l[std::size_t(position)];
}

COstData* CDataSpace::GetData(int position)
{
    COstData* d = GetListItem(position);
    return d ? d->FollowAlias() : nullptr;
}

int CDataSpace::GetIndex(const char* name)
{
    COstData* d = firstNamed(name);
    if (!d)
        return 0;
    int p = positionOf(d);
    // 0 is both the first position and the answer for an absent name; the result alone does not
    // tell them apart.
    return p < 0 ? 0 : p;
}

int CDataSpace::GetLongestData(const char* text, COstData** out)
{
    return qv::Guarded("CDataSpace::GetLongestData", 0, [&] {
        if (!text)
            return 0;
        std::size_t n = strnlen(text, qv::kNameBytes - 1);
        // Tries ever shorter beginnings: with entries "a" and "ab", the text "abc+1" fails at 5, 4
        // and 3 characters and returns 2. When nothing matches, out is left untouched.
        for (; n > 0; --n) {
            std::string prefix(text, n);
            if (COstData* d = firstNamed(prefix.c_str())) {
                if (out)
                    *out = d->FollowAlias();
                return static_cast<int>(n);
            }
        }
        return 0;
    });
}

COstData* CDataSpace::FindOrNewData(const char* name)
{
    COstData* d = FindData(name);
    // The global space is not searched first. If this is another space and the global one has the
    // name already, the new array gets a dotted name when global names are unique.
    return d ? d : qv::globalDataSpace().NewData(name);
}

int CDataSpace::IsDataValid(const COstData* pointer)
{
    return qv::Guarded("CDataSpace::IsDataValid", 0, [&] { return Holds(pointer) ? 1 : 0; });
}

int CDataSpace::IsAnyModified()
{
    for (const auto& [key, d] : m_index)
        if (d->IsModified())
            return 1;
    return 0;
}

std::uint64_t CDataSpace::GetBytes()
{
    return qv::Guarded("CDataSpace::GetBytes", std::uint64_t(0), [&] {
        std::uint64_t sum = 0;
        for (const auto& [key, d] : m_index)
            if (__builtin_add_overflow(sum, d->GetBytes(), &sum))
                return UINT64_MAX;
        return sum;
    });
}

int CDataSpace::GetNonNullCount()
{
    return qv::Guarded("CDataSpace::GetNonNullCount", 0, [&] {
        int n = 0;
        for (const auto& [key, d] : m_index)
            n += d->GetBytes() != 0;
        return n;
    });
}

void CDataSpace::ClearSel(unsigned mask)
{
    qv::Guarded("CDataSpace::ClearSel", [&] {
        for (auto& [key, d] : m_index)
            d->SetSelection(d->GetSelection() & ~mask);
    });
}

int CDataSpace::CountSel(unsigned mask)
{
    int n = 0;
    for (const auto& [key, d] : m_index)
        n += (d->GetSelection() & mask) != 0;
    return n;
}

COstData* CDataSpace::GetSel(unsigned mask, int n)
{
    // Counts n from zero in list order, and n drops only at selected entries: n = 1 passes over
    // the first selected one and returns the second.
    for (COstData* d : list())
        if ((d->GetSelection() & mask) && n-- == 0)
            return d;
    return nullptr;
}

void CDataSpace::purge(bool (*doomed)(const COstData*))
{
    // The records go with what they own (a typeless entry may still hold its undo buffer);
    // buffers they only share (an alias's view of its target) stay with their owner. They
    // leave the store first, then their views close, then they are destroyed.
    std::vector<COstData*> gone;
    for (auto it = m_index.begin(); it != m_index.end();) {
        COstData* d = it->second;
        if (doomed(d)) {
            it = m_index.erase(it);
            m_members.erase(d);
            d->m_space = nullptr;
            gone.push_back(d);
        } else {
            ++it;
        }
    }
    // The unsorted list is the only record of its order, so it is filtered in place of a rebuild.
    if (!m_sorted) {
        std::vector<COstData*> keep;
        keep.reserve(m_list.size());
        for (COstData* d : m_list)
            if (m_members.count(d))
                keep.push_back(d);
        m_list.swap(keep);
    } else {
        m_listValid = false;
    }
    for (COstData* d : gone)
        leaving(d);
    for (COstData* d : gone) {
        d->FreeData();
        delete d;
    }
}

void CDataSpace::PurgeAliases()
{
    purge([](const COstData* d) { return d->GetAlias() != nullptr; });
}

void CDataSpace::PurgeEmpty()
{
    purge([](const COstData* d) { return d->GetType() == -1; });
}

void CDataSpace::SortList()
{
    qv::Guarded("CDataSpace::SortList", [&] {
        if (!m_sorted)
            return;
        // No entry moves: list() and firstNamed() read the runs from the other end from now on,
        // and a second call restores the order.
        m_flipped = !m_flipped;
        m_listValid = false;
    });
}

void CDataSpace::PrintfOptions(std::FILE* file)
{
    qv::Guarded("CDataSpace::PrintfOptions", [&] {
        std::fprintf(file, "\n//data space options\n");
        COstData* bins = FindData("hist_nbins");
        // A missing or too small array leaves its line out of the file.
        if (hasElements(bins, 1))
            std::fprintf(file, "histogram_bins= %d\n", firstInt(*bins));
        COstData* range = FindData("hist_range");
        if (hasElements(range, 2))
            std::fprintf(file, "histogram_range= %f %f\n", static_cast<double>(floatAt(*range, 0)),
                static_cast<double>(floatAt(*range, 1)));
    });
}

void CDataSpace::ScanfOptions(OptionReader& reader)
{
    // The reader's end-of-file integer must reach the owner of the file: it is not a fault,
    // so only the work after a matched key runs guarded.
    SetLastLocation("CDataSpace::ScanfOptions");
    int value = 0;
    COstData* bins = FindData("hist_nbins");
    // Starting from the stored number means that a value the reader leaves alone is written back
    // unchanged.
    if (hasElements(bins, 1))
        value = firstInt(*bins);
    if (reader.ScanInt("histogram_bins=", value)) {
        qv::Guarded("CDataSpace::ScanfOptions", [&] {
            if (!bins)
                bins = NewData(2, 1, 1, 1, 1, 1, 1, "hist_nbins");
            // Checked again because the creation may have failed; an existing array without room
            // is left alone and the number is dropped.
            if (hasElements(bins, 1))
                putFirstInt(*bins, value);
        });
        // One call handles at most one of the two keys, so the caller calls again for the next.
        return;
    }
    float lo = 0, hi = 0;
    COstData* range = FindData("hist_range");
    if (hasElements(range, 2)) {
        lo = floatAt(*range, 0);
        hi = floatAt(*range, 1);
    }
    if (reader.ScanFloat2("histogram_range=", lo, hi)) {
        qv::Guarded("CDataSpace::ScanfOptions", [&] {
            if (!range)
                range = NewData(8, 2, 1, 1, 1, 1, 1, "hist_range");
            if (hasElements(range, 2)) {
                putFloatAt(*range, 0, lo);
                putFloatAt(*range, 1, hi);
            }
        });
    }
}

int IsReservedName(const char* name)
{
    static const char* const reserved[] = { "binary_copy", "filt_coef", "ost_angle", "ost_line",
        "ost_profile", "recycle_bin", "roi_mask", "roi_draw", "roi_ellip", "roi_fill", "roi_rect",
        "roi_binary", "roi_x", "roi_y", "hist_nbins", "hist_range", "pi", "e", "this",
        "quilvar.wave_dir", "quilvar.filter", "quilvar.mask", "quilvar.pre", "quilvar.unwrap",
        "quilvar.yunwrap", "quilvar.zunwrap", "quilvar.r1i1", "quilvar.curlx", "quilvar.curly",
        "quilvar.curlz" };
    if (!name)
        return 0;
    // Whole names are compared, case included: "pi" is reserved, "pi." and "PI" are not.
    for (const char* r : reserved)
        if (std::strcmp(name, r) == 0)
            return 1;
    return 0;
}

int IsUserDataName(const char* name)
{
    // A null name is not reserved, so it counts as a user name here.
    return !IsReservedName(name);
}

namespace qv {

CDataSpace& globalDataSpace()
{
    // Built on the first call, so code that runs during static initialisation can already use it.
    static CDataSpace space;
    return g_globalOverride ? *g_globalOverride : space;
}

// Takes no ownership: the space must outlive its time as the global one. Null brings back the
// built-in space, and handing back the previous value lets replacements nest.
CDataSpace* setGlobalDataSpace(CDataSpace* space)
{
    CDataSpace* previous = g_globalOverride;
    g_globalOverride = space;
    return previous;
}

} // namespace qv
