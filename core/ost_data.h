#pragma once
// COstData: one named data array of up to six axes x, y, z, t, u, v (x fastest), one element
// type, per-axis spacings, change flags for the views, selection marks and a one-level undo.
//
// Ownership: an array owns a buffer it allocated (Allocate, AllocateOrThrow, Duplicate) or was
// handed by NewUndo from an owning source, and frees it only in FreeData (the destructor calls
// FreeData). Copies (operator=, the copy constructor, CopyNoUndo, CopyTypeResBuffer) and
// SetTypeResBuffer share the buffer without owning it and never free it.

#include "core/buffer_cache.h"
#include "core/element_type.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDataSpace;

namespace qv {

inline constexpr std::size_t kNameBytes = 128; // a name holds at most 127 characters
// What an index no conversion could represent reads as: above every size.
inline constexpr std::uint64_t kUnreachableIndex = UINT64_MAX;

// a * b; false when the product leaves the 64-bit range.
inline bool MultiplyChecked(std::uint64_t a, std::uint64_t b, std::uint64_t* out)
{
    return !__builtin_mul_overflow(a, b, out);
}

// Copies text into a name field of kNameBytes, cut at 127 bytes, zero-terminated.
void CopyName(char* field, const char* text);

// The six axes.
enum Axis { kAxisX = 0, kAxisY, kAxisZ, kAxisT, kAxisU, kAxisV, kAxisCount };

} // namespace qv

// Sizes of GetResClamped: x and y clamped to 2147483647, then z, t, u, v.
struct ResClamped {
    std::int32_t x;
    std::int32_t y;
    std::uint64_t z, t, u, v;
};

// The record of GetAxisSpans: four axis names, the count and byte stride filled from each
// name, and two groups of four counters that are zeroed.
struct AxisSpans {
    char names[4][10];
    std::uint64_t counts[4];
    std::uint64_t strides[4];
    std::uint64_t positions[4];
    std::uint64_t steps[4];
};

struct AxisSpan {
    std::uint64_t count = 0;
    std::uint64_t stride = 0; // in bytes
};

class COstData {
public:
    COstData();
    ~COstData();
    // Copies share the buffers and never own them.
    COstData(const COstData& other);
    COstData& operator=(const COstData& other);

    // Copy construction of a new record (every field as operator=).
    static COstData* CopyFrom(const COstData& other);
    // operator=, then no undo and an empty undo label.
    void CopyNoUndo(const COstData& other);
    // A new unnamed array with this type, sizes, spacings and a copy of the elements; null when
    // it cannot be allocated.
    COstData* Duplicate() const;
    // Releases the owned buffers; both pointers become null.
    void FreeData();

    // Allocation (element bytes x the six sizes, overflow-checked, 64-byte aligned).
    void* Allocate();
    void* AllocateOrThrow(); // throws "invalid data type" / "out of memory" as const char*

    // Name (at most 127 bytes; longer texts are cut). Renaming an entry of a data space keeps
    // that space in order.
    const char* GetName() const { return m_name; }
    void SetName(const char* name);

    // Type.
    ElementType GetType() const { return m_type; }
    void SetType(ElementType t);
    void CopyType(const COstData& other);
    void UpdateSizes();
    ElementType GetBaseType() const { return m_type % 10; }
    int IsComplex() const { return m_type > 9; }
    int IsReal() const { return m_type >= 0 && m_type <= 9; }
    void ToComplex();
    void ToReal();
    void ToFloat();
    void ToSigned();
    const char* GetTypeName() const;
    ElementType GetResultType(const COstData& other) const;
    ElementType GetResultTypeOf(ElementType t) const;
    ElementType GetIntResultType(const COstData& other) const;
    void SetResultTypeRes(const COstData& a, const COstData& b);

    // Sizes.
    std::uint64_t GetRes(int axis) const;
    std::uint64_t GetResX() const;
    std::uint64_t GetResXy() const;
    std::uint64_t GetResXyz() const;
    std::uint64_t GetResXyzt() const;
    std::uint64_t GetResXyztu() const;
    std::uint64_t GetCount() const;
    std::uint64_t GetPlaneCount() const;
    void SetRes(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t, std::uint64_t u,
        std::uint64_t v);
    void SetTypeRes(ElementType type, std::uint64_t x, std::uint64_t y, std::uint64_t z,
        std::uint64_t t, std::uint64_t u, std::uint64_t v);
    void CopyTypeRes(const COstData& other);
    void CopyTypeResXy(const COstData& other);
    void CopyTypeResBuffer(const COstData& other);
    void SetTypeResBuffer(ElementType type, std::uint64_t x, std::uint64_t y, std::uint64_t z,
        std::uint64_t t, std::uint64_t u, std::uint64_t v, void* buffer);
    // SetTypeResBuffer, then the name made unique in the global data space.
    void SetTypeResBufferName(ElementType type, std::uint64_t x, std::uint64_t y, std::uint64_t z,
        std::uint64_t t, std::uint64_t u, std::uint64_t v, void* buffer, const char* name);
    void SetMaxRes(const COstData& a, const COstData& b, const COstData& c);
    int SameRes(const COstData& other) const;
    void GetResClamped(ResClamped& record) const;

    // Reshapes that keep the element order.
    void MergeYIntoX();
    void MergeYzIntoX();
    void MergeYztIntoX();
    void MergeYztuIntoX();
    void MergeZtuvIntoY();
    void MergeTuvIntoZ();
    void MergeUvIntoT();
    void MergeVIntoU();

    // Checks; each throws its text (const char*).
    void CheckType() const;
    void CheckResX(const COstData& other) const;
    void CheckResY(const COstData& other) const;
    void CheckResZ(const COstData& other) const;
    void CheckResT(const COstData& other) const;
    void CheckResU(const COstData& other) const;
    void CheckResV(const COstData& other) const;

    // Bytes and counts (0 without a type; saturate at 2^64 - 1 for absurd sizes).
    std::uint64_t GetBytes() const;
    std::uint64_t GetBytesX() const;
    std::uint64_t GetBytesXy() const;
    std::uint64_t GetBytesXyz() const;
    std::uint64_t GetBytesXyzt() const;
    std::uint64_t GetBytesXyztu() const;
    int GetElementSize() const { return m_elementBytes; }
    unsigned GetComponentSize() const { return m_componentBytes; }
    int GetComponents() const;
    std::uint64_t GetUndoBytes() const;

    // Addresses (no bounds checks).
    void* GetBuffer() const { return m_buffer; }
    bool OwnsBuffer() const { return m_ownsBuffer; }
    // Takes ownership of the current buffer, which must come from AllocateArrayBuffer.
    void AdoptBuffer() { m_ownsBuffer = m_buffer != nullptr; }
    // Takes over the buffer that source owns (this record shows none and has no undo step yet);
    // source is left without a buffer.
    void TakeBufferOf(COstData& source);
    char* GetAddress(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t,
        std::uint64_t u, std::uint64_t v) const;
    char* GetAddressXyz(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    char* GetAddressXy(std::uint64_t x, std::uint64_t y) const;
    char* GetAddressWrap(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t,
        std::uint64_t u, std::uint64_t v) const;
    std::uint64_t GetIndexClamped(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;

    // Spacings.
    void SetSpacing(float x, float y, float z, float t, float u, float v);
    void CopySpacing(const COstData& other);
    float GetSpacing(const char* axis) const;
    float GetSpacingOf(int axis) const { return axis >= 0 && axis < 6 ? m_spacing[axis] : 1.0f; }

    // Axis spans.
    AxisSpan GetAxisSpan(const char* name) const;
    void GetAxisSpans(AxisSpans& record) const;

    // Text forms; nothing is written without a type.
    void GetDeclaration(std::string& text) const;
    void GetTypeDims(std::string& text) const;
    void GetDims(std::string& text) const;
    // A value, a count and a complex value in this array's number format (core/number_text.h).
    void FormatValue(std::string& text, float value) const;
    void FormatCount(std::string& text, std::int64_t count) const;
    void FormatComplex(std::string& text, int component, float re, float im) const;

    // Undo (guarded).
    void NewUndo(const char* what, COstData* source);
    void NoUndo();
    void Undo();
    int HasUndo() const { return m_undoBuffer != nullptr; }
    const char* GetUndoText() const { return m_undoLabel.c_str(); }
    ElementType GetUndoType() const { return m_undoType; }
    std::uint64_t GetUndoRes(int axis) const { return axis >= 0 && axis < 6 ? m_undoRes[axis] : 0; }
    void* GetUndoBuffer() const { return m_undoBuffer; }

    // Flags and marks.
    // SetModified(1) is how every writer says it changed elements in place (the views redraw
    // for it); it renews the change stamp.
    int IsModified() const { return m_modified; }
    void SetModified(int on)
    {
        m_modified = on ? 1 : 0;
        if (on)
            NoteChange();
    }
    int IsSizesChanged() const { return m_sizesChanged; }
    void SetSizesChanged(int on)
    {
        m_sizesChanged = on ? 1 : 0;
        if (on)
            NoteChange();
    }
    int IsRescaleRequested() const { return m_rescale; }
    void SetRescaleRequest(int on) { m_rescale = on ? 1 : 0; }
    // Clears the modified, sizes-changed and rescale flags together (after every view redrew).
    void ClearChangeFlags() { m_modified = m_sizesChanged = m_rescale = 0; }
    unsigned GetSelection() const { return m_selection; }
    void SetSelection(unsigned bits) { m_selection = bits; }
    std::int32_t GetReserved() const { return m_reserved; }

    // Alias link: when set, this entry stands for the linked array. An array knows the
    // entries that stand for it: when it is deleted they lose their link (GetAlias() becomes
    // null and IsFreedAlias() true), so no link outlives the array it names.
    COstData* GetAlias() const { return m_alias; }
    void SetAlias(COstData* target);
    bool IsFreedAlias() const { return m_aliasFreed; }
    // 1 when an alias entry of space stands for this array.
    int IsAliasedFrom(const CDataSpace* space) const;
    // 1 when a name that a running tool or the global space holds stands for this array: an
    // alias entry of global or of a space that holds its targets (CDataSpace::HoldsTargets).
    int IsHeldByName(const CDataSpace* global) const;
    // The end of the alias chain (this array when no link is set; stops at a cycle).
    COstData* FollowAlias();

    // A number no other record of this run has had: tells a record from a later one that
    // happens to reuse its address.
    std::uint64_t GetSerial() const { return m_serial; }

    // The change stamp: drawn from one program-wide count whenever the elements, the sizes or
    // the type may have changed (a new record, a copy into it, allocating or freeing its
    // buffer, new sizes or a new type, an undo step or its undo, the modified and
    // sizes-changed marks that writers set). No two states of any arrays share a stamp, so
    // whoever remembers an array's name and stamp knows later whether what stands under that
    // name is still what it read. Reading never changes it.
    std::uint64_t GetChangeStamp() const { return m_stamp; }
    void NoteChange();

    const std::string& GetNumberFormat() const { return m_format; }
    void SetNumberFormat(const std::string& format) { m_format = format; }

    // The first element converted to i4, r4 or n8 (the array has a type and a buffer).
    void CopyToInt32(void* destination) const;
    void CopyToFloat(void* destination) const;
    void CopyToUInt64(void* destination) const;
    // The first element as an index, size or count: as CopyToUInt64, except that a floating
    // value (the real part of a complex one) outside [-2^63, 2^64) or not finite, which no
    // conversion could represent, gives qv::kUnreachableIndex (2^64 - 1), above every size; a
    // negative one still wraps to a value above every size.
    void CopyToIndex(std::uint64_t* destination) const;
    // The first element as a 32-bit integer (an increment, a code): as CopyToInt32, except that
    // a floating value beyond the 32-bit range saturates (NaN and -infinity at INT32_MIN,
    // +infinity at INT32_MAX) rather than keeping low bits.
    void CopyToInt32Saturated(std::int32_t* destination) const;
    // Component k in storage order (element k / components, its real part first) as an integer
    // of type T (std::int32_t, std::int64_t or std::uint64_t) when T holds it: a floating value
    // truncated toward zero (qv::TruncatesInto), an integer one when it lies in T's range (a
    // negative one never in an unsigned T). False, *destination unchanged, when T does not hold
    // it or the array has no such component. The checked read of every integer argument.
    template <class T> bool ReadIntegerAt(std::uint64_t k, T* destination) const;
    // 1 when an element's component (0 value, 1 imaginary, 2 magnitude, 3 phase) lies outside
    // the value range of the target type; also 1 without a type or target.
    int ExceedsRange(int component, ElementType target) const;

private:
    friend class CDataSpace;
    void copyFields(const COstData& other);
    void dropUndoSlot();
    void releaseAliases();

    std::uint64_t m_res[6];
    float m_spacing[6];
    std::int32_t m_reserved = 1;
    unsigned m_selection = 0;
    int m_modified = 0;
    int m_sizesChanged = 0;
    int m_rescale = 0;
    char m_name[qv::kNameBytes] = {};
    void* m_buffer = nullptr;
    COstData* m_alias = nullptr;
    std::vector<COstData*> m_aliases; // the entries whose link is this array
    bool m_aliasFreed = false;        // the link was cut when its array was deleted
    std::string m_format = "default";
    ElementType m_type = -1;
    unsigned m_componentBytes = 0;
    int m_elementBytes = 0;
    ElementType m_undoType = -1;
    std::uint64_t m_undoRes[6] = {};
    void* m_undoBuffer = nullptr;
    std::string m_undoLabel = "no undo to do";
    bool m_ownsBuffer = false;
    bool m_ownsUndo = false;

    // The data space this array is an entry of (kept by CDataSpace), and its order key there.
    CDataSpace* m_space = nullptr;
    std::int64_t m_rank = 0;
    std::uint64_t m_serial;
    std::uint64_t m_stamp;
};
