/*
 * Implements a record for an array of up to six axes: element type, sizes, spacing, name, storage
 * and a single step of undo. Type and sizes are set first; then Allocate makes storage of that
 * size, or the record borrows or takes over the storage of another. Ownership flags beside the
 * content and undo pointers decide which record frees a block. NewUndo moves the current content
 * to the undo slot and takes that of a source record, and Undo moves it back. Changes of storage,
 * type or sizes take a new stamp from one shared clock. Records can also link to each other as
 * aliases, and both ends of a link are updated together.
 */
#include "core/ost_data.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/host.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

namespace qv {

// The field must have room for kNameBytes characters. Longer text is cut to kNameBytes - 1
// characters plus the terminator, and null text gives an empty name.
void CopyName(char* field, const char* text)
{
    if (!text)
        text = "";
    std::size_t n = strnlen(text, kNameBytes - 1);
    // memmove rather than memcpy, so that text may point into the field itself.
    std::memmove(field, text, n);
    field[n] = 0;
}

} // namespace qv

namespace {

// Product of the values, saturated at the largest 64-bit value.
std::uint64_t saturatedProduct(std::initializer_list<std::uint64_t> values)
{
    // Starts at 1 so that the first factor passes through unchanged. Saturating keeps an oversized
    // array looking huge, where a wrapped product could look small enough to fit.
    std::uint64_t p = 1;
    for (std::uint64_t v : values)
        if (!qv::MultiplyChecked(p, v, &p))
            return UINT64_MAX;
    return p;
}

std::uint64_t nextSerial()
{
    static std::uint64_t counter = 0;
    return ++counter;
}

// Records may be made and written on the thread pool's workers too.
std::atomic<std::uint64_t> g_changeClock { 0 };

std::uint64_t nextStamp()
{
    // fetch_add answers the old value, so the first stamp is 1. Relaxed order is enough to keep
    // stamps distinct between threads, but a stamp does not publish the data written before it.
    return g_changeClock.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

// The first four sizes start at 0 and the last two at 1, so a fresh record counts no elements
// until its sizes are set, and code that sets just four axes can leave u and v alone.
COstData::COstData()
    : m_serial(nextSerial())
    , m_stamp(nextStamp())
{
    m_res[0] = m_res[1] = m_res[2] = m_res[3] = 0;
    m_res[4] = m_res[5] = 1;
    for (float& s : m_spacing)
        s = 1.0f;
}

COstData::~COstData()
{
    FreeData();
    releaseAliases();
}

// Cuts the links in both directions. Records that pointed here lose their pointer and get
// m_aliasFreed, which lets them tell a target that went away from one that was never set.
void COstData::releaseAliases()
{
    for (COstData* alias : m_aliases) {
        alias->m_alias = nullptr;
        alias->m_aliasFreed = true;
    }
    m_aliases.clear();
    // Also takes this record out of the list of its own target, which would otherwise keep a
    // pointer to a destroyed record.
    SetAlias(nullptr);
}

// Moves the link to a new target, or removes it when target is null. A link is stored twice, as
// m_alias here and as an entry in the target's m_aliases, so both must change together.
void COstData::SetAlias(COstData* target)
{
    if (m_alias) {
        std::vector<COstData*>& links = m_alias->m_aliases;
        auto it = std::find(links.begin(), links.end(), this);
        if (it != links.end())
            links.erase(it);
    }
    m_alias = nullptr;
    m_aliasFreed = false;
    if (target) {
        target->m_aliases.push_back(this);
        m_alias = target;
    }
}

// Looks at the records that link directly to this one; links further back along a chain are not
// followed.
int COstData::IsAliasedFrom(const CDataSpace* space) const
{
    for (const COstData* alias : m_aliases)
        if (alias->m_space == space)
            return 1;
    return 0;
}

// Answers 1 when a direct alias lives in the global space or in a space that reports HoldsTargets.
// Aliases that are in no space don't count.
int COstData::IsHeldByName(const CDataSpace* global) const
{
    for (const COstData* alias : m_aliases)
        if (alias->m_space && (alias->m_space == global || alias->m_space->HoldsTargets()))
            return 1;
    return 0;
}

// The copy gets a serial and a stamp of its own; neither is taken from the other record.
COstData::COstData(const COstData& other)
    : m_serial(nextSerial())
    , m_stamp(nextStamp())
{
    copyFields(other);
}

COstData& COstData::operator=(const COstData& other)
{
    // Without this test a self-assignment would clear the ownership flags, and the record's own
    // storage would not be freed later.
    if (this != &other)
        copyFields(other);
    return *this;
}

void COstData::copyFields(const COstData& other)
{
    // A record that is overwritten drops (never frees) what it held; frees happen only in
    // FreeData, and a copy owns nothing.
    std::memcpy(m_res, other.m_res, sizeof m_res);
    std::memcpy(m_spacing, other.m_spacing, sizeof m_spacing);
    m_reserved = other.m_reserved;
    m_selection = other.m_selection;
    m_modified = other.m_modified;
    m_sizesChanged = other.m_sizesChanged;
    m_rescale = other.m_rescale;
    // A record already placed in a space gets its name through SetName; one outside a space takes
    // the bytes directly.
    if (!m_space)
        std::memcpy(m_name, other.m_name, sizeof m_name);
    else
        SetName(other.m_name);
    m_buffer = other.m_buffer;
    SetAlias(other.m_alias);
    // Must follow SetAlias, which resets this flag.
    m_aliasFreed = other.m_aliasFreed;
    m_format = other.m_format;
    m_type = other.m_type;
    m_componentBytes = other.m_componentBytes;
    m_elementBytes = other.m_elementBytes;
    m_undoType = other.m_undoType;
    std::memcpy(m_undoRes, other.m_undoRes, sizeof m_undoRes);
    m_undoBuffer = other.m_undoBuffer;
    m_undoLabel = other.m_undoLabel;
    // The pointers are now shared with the other record, so they are valid only as long as the
    // owner keeps its storage.
    m_ownsBuffer = false;
    m_ownsUndo = false;
    NoteChange();
}

void COstData::NoteChange()
{
    m_stamp = nextStamp();
}

// Makes a new record that borrows the storage of the other, for the caller to delete. Answers null
// when memory runs out. Duplicate is the one that copies the elements.
COstData* COstData::CopyFrom(const COstData& other)
{
    return new (std::nothrow) COstData(other);
}

// Clearing the undo pointer loses no storage, since the assignment has just left this record
// owning nothing.
void COstData::CopyNoUndo(const COstData& other)
{
    *this = other;
    m_undoType = -1;
    std::memset(m_undoRes, 0, sizeof m_undoRes);
    m_undoBuffer = nullptr;
    m_undoLabel.clear();
}

// Deep copy of type, sizes, spacing and elements; name, alias, selection and undo are left at
// their defaults. A record without a type yields a copy without storage. Null means that the
// record or its buffer could not be allocated.
COstData* COstData::Duplicate() const
{
    COstData* copy = new (std::nothrow) COstData;
    if (!copy)
        return nullptr;
    copy->SetTypeRes(m_type, m_res[0], m_res[1], m_res[2], m_res[3], m_res[4], m_res[5]);
    copy->CopySpacing(*this);
    if (m_type >= 0) {
        if (!copy->Allocate()) {
            delete copy;
            return nullptr;
        }
        // Both sides have the same type and sizes by now, so GetBytes of this record fits the new
        // buffer too. With no source content the new buffer is left as the allocator gave it.
        if (m_buffer)
            std::memcpy(copy->m_buffer, m_buffer, GetBytes());
    }
    return copy;
}

void COstData::FreeData()
{
    if (m_buffer || m_undoBuffer)
        NoteChange();
    // Must run before the content is freed. If both slots hold the same block, it passes the
    // ownership to the content and the block is released once, just below.
    dropUndoSlot();
    if (m_buffer && m_ownsBuffer)
        qv::FreeArrayBuffer(m_buffer);
    m_buffer = nullptr;
    m_undoBuffer = nullptr;
    m_ownsBuffer = false;
    m_ownsUndo = false;
}

// Moves the storage and its ownership, but not type or sizes; the caller has to make those match
// the buffer. The source keeps its undo slot.
void COstData::TakeBufferOf(COstData& source)
{
    FreeData();
    NoteChange();
    source.NoteChange();
    m_buffer = source.m_buffer;
    m_ownsBuffer = source.m_ownsBuffer;
    source.m_buffer = nullptr;
    source.m_ownsBuffer = false;
}

// Releases the undo buffer when this record owns it. When the undo slot holds the very
// storage that is also the current content, that storage is kept and its ownership passes to
// the content, so it is released exactly once later.
void COstData::dropUndoSlot()
{
    if (m_undoBuffer && m_ownsUndo) {
        if (m_undoBuffer != m_buffer)
            qv::FreeArrayBuffer(m_undoBuffer);
        else
            m_ownsBuffer = true;
    }
    m_undoBuffer = nullptr;
    m_ownsUndo = false;
}

// The old pointer is dropped, not freed, so a record that owns storage needs FreeData first. Null
// comes back for a negative type, a byte count beyond 64 bits or a failed allocation, and the
// record then has no content.
void* COstData::Allocate()
{
    NoteChange();
    m_buffer = nullptr;
    m_ownsBuffer = false;
    if (m_type < 0)
        return nullptr;
    // Element size times all six sizes: 4-byte elements at 10 x 20 x 3 x 1 x 1 x 1 need 2400
    // bytes.
    std::uint64_t bytes = static_cast<std::uint64_t>(m_elementBytes);
    for (std::uint64_t r : m_res)
        if (!qv::MultiplyChecked(bytes, r, &bytes))
            return nullptr;
    m_buffer = qv::AllocateArrayBuffer(bytes);
    m_ownsBuffer = m_buffer != nullptr;
    return m_buffer;
}

// Throws plain string literals, so a handler must catch const char*. The type is tested first to
// tell the two reasons apart; a size that overflows is also reported as out of memory.
void* COstData::AllocateOrThrow()
{
    if (m_type < 0)
        throw "invalid data type";
    void* p = Allocate();
    if (!p)
        throw "out of memory";
    return p;
}

void COstData::SetType(ElementType t)
{
    m_type = t;
    UpdateSizes();
}

void COstData::CopyType(const COstData& other)
{
    SetType(other.m_type);
}

// Brings the cached byte sizes in line with m_type. It must follow a change of m_type, because the
// allocation and the address arithmetic use the cached values. An invalid type gives 0 bytes.
void COstData::UpdateSizes()
{
    NoteChange();
    if (qv::IsValidType(m_type)) {
        m_componentBytes = static_cast<unsigned>(TypeComponentSize[m_type]);
        m_elementBytes = TypeElementSize[m_type];
    } else {
        m_componentBytes = 0;
        m_elementBytes = 0;
    }
}

// Complex types sit 10 above their real counterparts, so 3 becomes 13. Types already at 10 or
// above stay as they are.
void COstData::ToComplex()
{
    if (m_type >= 0 && m_type < 10)
        m_type += 10;
    UpdateSizes();
}

void COstData::ToReal()
{
    // The remainder undoes the offset of 10: 13 becomes 3 and 3 stays 3. A negative type is left
    // alone.
    if (m_type >= 0)
        m_type %= 10;
    UpdateSizes();
}

void COstData::ToFloat()
{
    if (qv::IsValidType(m_type))
        m_type = ResultTypeTable[m_type][8];
    UpdateSizes();
}

void COstData::ToSigned()
{
    switch (m_type) {
    case 4:
    case 5:
    case 6:
    case 14:
    case 15:
    case 16:
        // Types 4 to 6 map to 0 to 2, and the complex 14 to 16 map to 10 to 12. Others, 7 and 17
        // included, are unchanged.
        m_type -= 4;
        break;
    default:
        break;
    }
    UpdateSizes();
}

const char* COstData::GetTypeName() const
{
    return qv::IsValidType(m_type) ? TypeNames[m_type] : "null";
}

// The table is indexed with both types, so both are tested first; -1 stands for no type.
ElementType COstData::GetResultType(const COstData& other) const
{
    if (!qv::IsValidType(m_type) || !qv::IsValidType(other.m_type))
        return -1;
    return ResultTypeTable[m_type][other.m_type];
}

ElementType COstData::GetResultTypeOf(ElementType t) const
{
    if (!qv::IsValidType(m_type) || !qv::IsValidType(t))
        return -1;
    return ResultTypeTable[m_type][t];
}

ElementType COstData::GetIntResultType(const COstData& other) const
{
    if (!qv::IsValidType(m_type) || !qv::IsValidType(other.m_type))
        return -1;
    return IntResultTypeTable[m_type][other.m_type];
}

// Prepares this record for the result of combining a and b: the combined type, and the larger size
// on each axis. Sizes 64 x 1 and 1 x 32 give 64 x 32. Storage is not touched.
void COstData::SetResultTypeRes(const COstData& a, const COstData& b)
{
    m_type = (qv::IsValidType(a.m_type) && qv::IsValidType(b.m_type))
        ? ResultTypeTable[a.m_type][b.m_type]
        : -1;
    for (int i = 0; i < 6; ++i)
        m_res[i] = a.m_res[i] > b.m_res[i] ? a.m_res[i] : b.m_res[i];
    UpdateSizes();
}

// Answers 1 for an axis outside 0 to 5, so that such an axis is neutral in a product. Unlike the
// products below, it doesn't look at the type.
std::uint64_t COstData::GetRes(int axis) const
{
    return axis >= 0 && axis < 6 ? m_res[axis] : 1;
}

std::uint64_t COstData::GetResX() const
{
    return m_type < 0 ? 0 : m_res[0];
}
std::uint64_t COstData::GetResXy() const
{
    return m_type < 0 ? 0 : saturatedProduct({ m_res[0], m_res[1] });
}
std::uint64_t COstData::GetResXyz() const
{
    return m_type < 0 ? 0 : saturatedProduct({ m_res[0], m_res[1], m_res[2] });
}
std::uint64_t COstData::GetResXyzt() const
{
    return m_type < 0 ? 0 : saturatedProduct({ m_res[0], m_res[1], m_res[2], m_res[3] });
}
std::uint64_t COstData::GetResXyztu() const
{
    return m_type < 0 ? 0 : saturatedProduct({ m_res[0], m_res[1], m_res[2], m_res[3], m_res[4] });
}
std::uint64_t COstData::GetCount() const
{
    return m_type < 0
        ? 0
        : saturatedProduct({ m_res[0], m_res[1], m_res[2], m_res[3], m_res[4], m_res[5] });
}
// The number of xy planes, that is, the product of the sizes from z to v.
std::uint64_t COstData::GetPlaneCount() const
{
    return m_type < 0 ? 0 : saturatedProduct({ m_res[2], m_res[3], m_res[4], m_res[5] });
}

void COstData::SetRes(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t,
    std::uint64_t u, std::uint64_t v)
{
    NoteChange();
    m_res[0] = x;
    m_res[1] = y;
    m_res[2] = z;
    m_res[3] = t;
    m_res[4] = u;
    m_res[5] = v;
}

void COstData::SetTypeRes(ElementType type, std::uint64_t x, std::uint64_t y, std::uint64_t z,
    std::uint64_t t, std::uint64_t u, std::uint64_t v)
{
    m_type = type;
    SetRes(x, y, z, t, u, v);
    UpdateSizes();
}

void COstData::CopyTypeRes(const COstData& other)
{
    m_type = other.m_type;
    std::memcpy(m_res, other.m_res, sizeof m_res);
    UpdateSizes();
}

void COstData::CopyTypeResXy(const COstData& other)
{
    m_type = other.m_type;
    SetRes(other.m_res[0], other.m_res[1], 1, 1, 1, 1);
    UpdateSizes();
}

// Borrows the storage of the other record, which must outlive its use here. The former pointer is
// dropped without a free.
void COstData::CopyTypeResBuffer(const COstData& other)
{
    CopyTypeRes(other); // a new stamp
    m_buffer = other.m_buffer;
    m_ownsBuffer = false;
}

// The caller stays the owner of buffer, and must make it large enough for the type and sizes
// given.
void COstData::SetTypeResBuffer(ElementType type, std::uint64_t x, std::uint64_t y, std::uint64_t z,
    std::uint64_t t, std::uint64_t u, std::uint64_t v, void* buffer)
{
    SetTypeRes(type, x, y, z, t, u, v);
    m_buffer = buffer;
    m_ownsBuffer = false;
}

void COstData::SetMaxRes(const COstData& a, const COstData& b, const COstData& c)
{
    NoteChange();
    for (int i = 0; i < 6; ++i) {
        std::uint64_t m = a.m_res[i];
        if (b.m_res[i] > m)
            m = b.m_res[i];
        if (c.m_res[i] > m)
            m = c.m_res[i];
        m_res[i] = m;
    }
}

int COstData::SameRes(const COstData& other) const
{
    return std::memcmp(m_res, other.m_res, sizeof m_res) == 0;
}

// Only x and y are narrowed to 32 bits and stop at 2147483647; the other four keep their full
// values.
void COstData::GetResClamped(ResClamped& record) const
{
    record.x = m_res[0] > 2147483647u ? 2147483647 : static_cast<std::int32_t>(m_res[0]);
    record.y = m_res[1] > 2147483647u ? 2147483647 : static_cast<std::int32_t>(m_res[1]);
    record.z = m_res[2];
    record.t = m_res[3];
    record.u = m_res[4];
    record.v = m_res[5];
}

// The Merge methods join neighbouring axes and move the later ones down, filling the end with 1.
// Sizes 4, 5, 6, 1, 1, 1 become 20, 6, 1, 1, 1, 1. Elements lie with x running fastest, so the
// storage stays valid without being rearranged.
void COstData::MergeYIntoX()
{
    SetRes(saturatedProduct({ m_res[0], m_res[1] }), m_res[2], m_res[3], m_res[4], m_res[5], 1);
}
void COstData::MergeYzIntoX()
{
    SetRes(saturatedProduct({ m_res[0], m_res[1], m_res[2] }), m_res[3], m_res[4], m_res[5], 1, 1);
}
void COstData::MergeYztIntoX()
{
    SetRes(
        saturatedProduct({ m_res[0], m_res[1], m_res[2], m_res[3] }), m_res[4], m_res[5], 1, 1, 1);
}
void COstData::MergeYztuIntoX()
{
    SetRes(saturatedProduct({ m_res[0], m_res[1], m_res[2], m_res[3], m_res[4] }), m_res[5], 1, 1,
        1, 1);
}
void COstData::MergeZtuvIntoY()
{
    SetRes(m_res[0], saturatedProduct({ m_res[1], m_res[2], m_res[3], m_res[4], m_res[5] }), 1, 1,
        1, 1);
}
void COstData::MergeTuvIntoZ()
{
    SetRes(
        m_res[0], m_res[1], saturatedProduct({ m_res[2], m_res[3], m_res[4], m_res[5] }), 1, 1, 1);
}
void COstData::MergeUvIntoT()
{
    SetRes(m_res[0], m_res[1], m_res[2], saturatedProduct({ m_res[3], m_res[4], m_res[5] }), 1, 1);
}
void COstData::MergeVIntoU()
{
    SetRes(m_res[0], m_res[1], m_res[2], m_res[3], saturatedProduct({ m_res[4], m_res[5] }), 1);
}

// The Check methods throw a string literal on a mismatch and otherwise do nothing.
void COstData::CheckType() const
{
    if (m_type < 0)
        throw "invalid data type";
}
void COstData::CheckResX(const COstData& o) const
{
    if (m_res[0] != o.m_res[0])
        throw "x resolutions not equal";
}
void COstData::CheckResY(const COstData& o) const
{
    if (m_res[1] != o.m_res[1])
        throw "y resolutions not equal";
}
void COstData::CheckResZ(const COstData& o) const
{
    if (m_res[2] != o.m_res[2])
        throw "z resolutions not equal";
}
void COstData::CheckResT(const COstData& o) const
{
    if (m_res[3] != o.m_res[3])
        throw "t resolutions not equal";
}
void COstData::CheckResU(const COstData& o) const
{
    if (m_res[4] != o.m_res[4])
        throw "u resolutions not equal";
}
void COstData::CheckResV(const COstData& o) const
{
    if (m_res[5] != o.m_res[5])
        throw "v resolutions not equal";
}

std::uint64_t COstData::GetBytes() const
{
    return m_type < 0 ? 0 : saturatedProduct({ std::uint64_t(m_elementBytes), GetCount() });
}
std::uint64_t COstData::GetBytesX() const
{
    return m_type < 0 ? 0 : saturatedProduct({ std::uint64_t(m_elementBytes), m_res[0] });
}
std::uint64_t COstData::GetBytesXy() const
{
    return m_type < 0 ? 0 : saturatedProduct({ std::uint64_t(m_elementBytes), GetResXy() });
}
std::uint64_t COstData::GetBytesXyz() const
{
    return m_type < 0 ? 0 : saturatedProduct({ std::uint64_t(m_elementBytes), GetResXyz() });
}
std::uint64_t COstData::GetBytesXyzt() const
{
    return m_type < 0 ? 0 : saturatedProduct({ std::uint64_t(m_elementBytes), GetResXyzt() });
}
std::uint64_t COstData::GetBytesXyztu() const
{
    return m_type < 0 ? 0 : saturatedProduct({ std::uint64_t(m_elementBytes), GetResXyztu() });
}

int COstData::GetComponents() const
{
    return qv::IsValidType(m_type) ? TypeComponents[m_type] : 0;
}

// Measured with the type and sizes saved in the undo slot, which may differ from the current ones.
std::uint64_t COstData::GetUndoBytes() const
{
    if (!m_undoBuffer || !qv::IsValidType(m_undoType))
        return 0;
    return saturatedProduct({ std::uint64_t(TypeElementSize[m_undoType]), m_undoRes[0],
        m_undoRes[1], m_undoRes[2], m_undoRes[3], m_undoRes[4], m_undoRes[5] });
}

// Neither the indices nor the buffer are checked. The nested form avoids separate strides: in a 4
// x 5 x 6 array, x 1, y 2, z 3 gives 1 + 4 * (2 + 5 * 3) = element 69, which is then scaled to
// bytes.
char* COstData::GetAddress(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t,
    std::uint64_t u, std::uint64_t v) const
{
    std::uint64_t i
        = x + m_res[0] * (y + m_res[1] * (z + m_res[2] * (t + m_res[3] * (u + m_res[4] * v))));
    return static_cast<char*>(m_buffer) + i * static_cast<std::uint64_t>(m_elementBytes);
}

char* COstData::GetAddressXyz(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    return static_cast<char*>(m_buffer)
        + (x + m_res[0] * (y + m_res[1] * z)) * static_cast<std::uint64_t>(m_elementBytes);
}

char* COstData::GetAddressXy(std::uint64_t x, std::uint64_t y) const
{
    return static_cast<char*>(m_buffer)
        + (x + m_res[0] * y) * static_cast<std::uint64_t>(m_elementBytes);
}

char* COstData::GetAddressWrap(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t,
    std::uint64_t u, std::uint64_t v) const
{
    // Index 5 on an axis of size 4 wraps to 1. An axis of size 0 gives 0 instead of a division by
    // zero.
    auto wrap = [](std::uint64_t i, std::uint64_t n) { return n ? i % n : 0; };
    return GetAddress(wrap(x, m_res[0]), wrap(y, m_res[1]), wrap(z, m_res[2]), wrap(t, m_res[3]),
        wrap(u, m_res[4]), wrap(v, m_res[5]));
}

// Answers an element index, not a byte offset, within the first xyz volume. In a 4 x 5 x 6 array,
// x 9, y 2, z 3 is held at x 3 and gives 3 + 4 * (2 + 5 * 3) = 71.
std::uint64_t COstData::GetIndexClamped(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    auto clamp = [](std::uint64_t i, std::uint64_t n) { return i > n - 1 ? n - 1 : i; };
    return clamp(x, m_res[0]) + m_res[0] * (clamp(y, m_res[1]) + m_res[1] * clamp(z, m_res[2]));
}

void COstData::SetSpacing(float x, float y, float z, float t, float u, float v)
{
    m_spacing[0] = x;
    m_spacing[1] = y;
    m_spacing[2] = z;
    m_spacing[3] = t;
    m_spacing[4] = u;
    m_spacing[5] = v;
}

void COstData::CopySpacing(const COstData& other)
{
    std::memcpy(m_spacing, other.m_spacing, sizeof m_spacing);
}

// Knows the names x, y, z and t; other names and null answer 1.
float COstData::GetSpacing(const char* axis) const
{
    if (!axis)
        return 1.0f;
    static const char* const names[] = { "x", "y", "z", "t" };
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(axis, names[i]) == 0)
            return m_spacing[i];
    return 1.0f;
}

// Gives the number of steps along a named run of axes and the bytes between steps. For 4 x 5 x 6,
// "yz" counts 30 with a stride of 4 elements. Null or an unlisted name answers a default AxisSpan.
AxisSpan COstData::GetAxisSpan(const char* name) const
{
    struct Entry {
        const char* name;
        int first; // first axis of the count
        int last; // last axis of the count
    };
    // ORDER: the stride of an entry is the product of the sizes below its first axis.
    static const Entry entries[] = {
        { "x", 0, 0 },
        { "y", 1, 1 },
        { "z", 2, 2 },
        { "t", 3, 3 },
        { "xy", 0, 1 },
        { "xyz", 0, 2 },
        { "xyzt", 0, 3 },
        { "yz", 1, 2 },
        { "yzt", 1, 3 },
        { "zt", 2, 3 },
    };
    AxisSpan span;
    if (!name)
        return span;
    for (const Entry& e : entries) {
        if (std::strcmp(name, e.name) != 0)
            continue;
        std::uint64_t count = 1, stride = 1;
        for (int a = e.first; a <= e.last; ++a)
            count = saturatedProduct({ count, m_res[a] });
        for (int a = 0; a < e.first; ++a)
            stride = saturatedProduct({ stride, m_res[a] });
        span.count = count;
        span.stride = saturatedProduct({ stride, std::uint64_t(m_elementBytes) });
        break;
    }
    return span;
}

void COstData::GetAxisSpans(AxisSpans& record) const
{
    for (int i = 0; i < 4; ++i) {
        record.positions[i] = 0;
        record.steps[i] = 0;
        char name[11];
        // A name may fill all ten bytes without a terminator, so it is copied and terminated
        // before it is compared.
        std::memcpy(name, record.names[i], 10);
        name[10] = 0;
        AxisSpan s = GetAxisSpan(name);
        record.counts[i] = s.count;
        record.strides[i] = s.stride;
    }
}

namespace {

// The number of leading sizes printed: up to the highest axis of size 2 or more (0 when none).
int printedAxes(const std::uint64_t* res)
{
    // Inner sizes of 1 are still printed when a later axis is larger: 4, 1, 6 gives [4][1][6].
    for (int a = 5; a >= 0; --a)
        if (res[a] >= 2)
            return a + 1;
    return 0;
}

void appendDims(std::string& text, const std::uint64_t* res, int n)
{
    char part[32];
    for (int a = 0; a < n; ++a) {
        std::snprintf(part, sizeof part, "[%" PRIu64 "]", res[a]);
        text += part;
    }
}

} // namespace

// Leaves text as it was when there is no type, so the caller should set it beforehand.
void COstData::GetDeclaration(std::string& text) const
{
    if (m_type < 0)
        return;
    text = GetTypeName();
    text += ' ';
    text += m_name;
    appendDims(text, m_res, printedAxes(m_res));
}

void COstData::GetTypeDims(std::string& text) const
{
    if (m_type < 0)
        return;
    text = GetTypeName();
    int n = printedAxes(m_res);
    if (n > 0) {
        text += ' ';
        appendDims(text, m_res, n);
    }
}

void COstData::GetDims(std::string& text) const
{
    if (m_type < 0)
        return;
    text.clear();
    int n = printedAxes(m_res);
    // Prints at least the x size, so a single element shows as [1], where GetTypeDims prints no
    // brackets.
    appendDims(text, m_res, n < 1 ? 1 : n);
}

// Takes over the content of source and keeps the present content for Undo. The source ends up
// without storage but is not deleted. A null source, or this record itself, is ignored.
void COstData::NewUndo(const char* what, COstData* source)
{
    qv::Guarded("COstData::NewUndo", [&] {
        if (source == this || !source)
            return;
        // There is one undo level, so the older step goes first. If it shared its block with the
        // content, the content now owns that block, and the flag copied below carries this on to
        // the new undo slot.
        dropUndoSlot();
        NoteChange();
        m_modified = 1;
        // Compared before the sizes are overwritten below.
        m_sizesChanged = std::memcmp(m_res, source->m_res, sizeof m_res) != 0;
        m_undoBuffer = m_buffer;
        m_ownsUndo = m_ownsBuffer;
        m_undoType = m_type;
        std::memcpy(m_undoRes, m_res, sizeof m_res);
        // A source that shows the storage its undo slot holds (after an in-place step) owns
        // it through that slot: the ownership moves with the content, and the slot lets go.
        const bool sourceInPlace = source->m_undoBuffer && source->m_undoBuffer == source->m_buffer;
        m_buffer = source->m_buffer;
        m_ownsBuffer = source->m_ownsBuffer || (sourceInPlace && source->m_ownsUndo);
        if (sourceInPlace) {
            source->m_undoBuffer = nullptr;
            source->m_ownsUndo = false;
        }
        m_type = source->m_type;
        std::memcpy(m_res, source->m_res, sizeof m_res);
        UpdateSizes();
        m_undoLabel = "undo ";
        if (what)
            m_undoLabel += what;
        // The pointer is cleared before FreeData, so the block just taken over survives and only
        // an undo block left in the source is released.
        source->m_buffer = nullptr;
        source->m_ownsBuffer = false;
        source->FreeData();
        qv::host().undoText(m_undoLabel);
    });
}

void COstData::NoUndo()
{
    qv::Guarded("COstData::NoUndo", [&] {
        // Gives up the saved step and keeps the current content, even when both are the same
        // block.
        dropUndoSlot();
        m_modified = 1;
        std::memset(m_undoRes, 0, sizeof m_undoRes);
        m_undoLabel = "no undo to do";
        qv::host().undoText(m_undoLabel);
    });
}

void COstData::Undo()
{
    qv::Guarded("COstData::Undo", [&] {
        if (m_undoBuffer) {
            // After an in-place step both slots hold the same block. It must then not be freed
            // here, and it stays owned if either flag said so.
            bool same = m_buffer == m_undoBuffer;
            if (m_buffer && m_ownsBuffer && !same)
                qv::FreeArrayBuffer(m_buffer);
            m_ownsBuffer = m_ownsUndo || (same && m_ownsBuffer);
            // The content being replaced is gone after this; there is no redo.
            m_buffer = m_undoBuffer;
            m_type = m_undoType;
            m_sizesChanged = std::memcmp(m_res, m_undoRes, sizeof m_res) != 0;
            m_modified = 1;
            NoteChange();
            std::memcpy(m_res, m_undoRes, sizeof m_res);
            UpdateSizes();
            std::memset(m_undoRes, 0, sizeof m_undoRes);
            m_undoBuffer = nullptr;
            m_ownsUndo = false;
        }
        // Reached with an empty undo slot too, in which case only the label changes.
        m_undoLabel = "no undo to do";
        qv::host().undoText(m_undoLabel);
    });
}

// Answers the record at the end of the alias chain, or this one when it has no alias. The limit of
// 65536 hops ends the walk if the links form a ring.
COstData* COstData::FollowAlias()
{
    COstData* d = this;
    for (int hops = 0; d->m_alias && hops < 1 << 16; ++hops)
        d = d->m_alias;
    return d;
}
