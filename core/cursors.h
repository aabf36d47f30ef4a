#pragma once
// Typed access to single elements of any array: a cursor binds to one COstData, keeps a
// current element address and five routines picked once from ElementAccessTable by its
// working type, the array's element type and a component selector (0 value, 1 imaginary
// part, 2 magnitude, 3 phase). Unbound cursors (element type -1) have no routines and must
// not be used for element operations.

#include "core/element_type.h"

#include <array>
#include <cstdint>

class COstData;
class CMdiView;

// Routine slots of every signature, stored untyped; slot = group x 20 + element type.
using AccessRoutine = void (*)();
extern const std::array<AccessRoutine, 800> ElementAccessTable;

template <class W> class ElementCursor {
public:
    using GetFn = W (*)(const void* element);
    using ReadFn = int (*)(W* out, const void* element);
    using WriteFn = int (*)(const W* in, void* element);

    void Bind(const COstData* array);
    void SelectAccessors();

    char* Seek(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t, std::uint64_t u,
        std::uint64_t v);
    char* SeekXYZ(std::uint64_t x, std::uint64_t y, std::uint64_t z);
    char* SeekXY(std::uint64_t x, std::uint64_t y);
    char* SeekIndex(std::uint64_t i);
    char* SeekWrapped(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t,
        std::uint64_t u, std::uint64_t v);
    char* SeekXYClamped(std::uint64_t x, std::uint64_t y);
    // Advances by one xy plane (Next is the same operation).
    void NextPlane();
    void Next() { NextPlane(); }

    W GetAt(std::uint64_t i) const { return m_get(m_pointer + elementBytes() * i); }
    int Peek(W* out) const { return m_read(out, m_pointer); }
    int ReadAt(W* out, std::uint64_t i) const
    {
        return m_read(out, m_pointer + elementBytes() * i);
    }
    int ReadNext(W* out)
    {
        const int n = m_read(out, m_pointer);
        m_pointer += n;
        return n;
    }
    int PeekComplex(W* out) const { return m_readComplex(out, m_pointer); }
    int ReadComplexAt(W* out, std::uint64_t i) const
    {
        return m_readComplex(out, m_pointer + elementBytes() * i);
    }
    int ReadComplexNext(W* out)
    {
        const int n = m_readComplex(out, m_pointer);
        m_pointer += n;
        return n;
    }
    int Poke(const W* in) const { return m_write(in, m_pointer); }
    int WriteAt(const W* in, std::uint64_t i) const
    {
        return m_write(in, m_pointer + elementBytes() * i);
    }
    int WriteNext(const W* in)
    {
        const int n = m_write(in, m_pointer);
        m_pointer += n;
        return n;
    }
    int PokeComplex(const W* in) const { return m_writeComplex(in, m_pointer); }
    int WriteComplexAt(const W* in, std::uint64_t i) const
    {
        return m_writeComplex(in, m_pointer + elementBytes() * i);
    }
    int WriteComplexNext(const W* in)
    {
        const int n = m_writeComplex(in, m_pointer);
        m_pointer += n;
        return n;
    }

    const COstData* Array() const { return m_array; }
    std::uint64_t SizeX() const;
    std::uint64_t SizeY() const;
    char* Position() const { return m_pointer; }
    ElementType Type() const { return m_type; }
    std::int32_t Component() const { return m_selector; }

protected:
    std::uint64_t elementBytes() const { return std::uint64_t(TypeElementSize[m_type]); }

    const COstData* m_array = nullptr;
    std::int32_t m_selector = 0;
    char* m_pointer = nullptr;
    ElementType m_type = -1;
    GetFn m_get = nullptr;
    ReadFn m_readComplex = nullptr;
    ReadFn m_read = nullptr;
    WriteFn m_writeComplex = nullptr;
    WriteFn m_write = nullptr;
};

extern template class ElementCursor<float>;
extern template class ElementCursor<std::int32_t>;
extern template class ElementCursor<std::int64_t>;
extern template class ElementCursor<std::uint64_t>;

class FloatCursor : public ElementCursor<float> {
public:
    void SetComponent(std::int32_t selector);
    int PutAt(float value, std::uint64_t i) const { return WriteAt(&value, i); }
    int PutComplexAt(float re, float im, std::uint64_t i) const
    {
        const float pair[2] = { re, im };
        return WriteComplexAt(pair, i);
    }
    int PutComplexNext(float re, float im)
    {
        const float pair[2] = { re, im };
        return WriteComplexNext(pair);
    }
    // Through one static two-float buffer: not re-entrant.
    void GetComplexAt(float* re, float* im, std::uint64_t i) const;
};

class Int32Cursor : public ElementCursor<std::int32_t> {
public:
    void SetComponent(std::int32_t selector);
    int Put(std::int32_t value) const { return Poke(&value); }
    int PutAt(std::int32_t value, std::uint64_t i) const { return WriteAt(&value, i); }
};

class Int64Cursor : public ElementCursor<std::int64_t> {
public:
    int Put(std::int64_t value) const { return Poke(&value); }
    int PutAt(std::int64_t value, std::uint64_t i) const { return WriteAt(&value, i); }
};

class UInt64Cursor : public ElementCursor<std::uint64_t> {
public:
    int Put(std::uint64_t value) const { return Poke(&value); }
    int PutAt(std::uint64_t value, std::uint64_t i) const { return WriteAt(&value, i); }
    int PutComplex(std::uint64_t re, std::uint64_t im) const
    {
        const std::uint64_t pair[2] = { re, im };
        return PokeComplex(pair);
    }
    int PutComplexAt(std::uint64_t re, std::uint64_t im, std::uint64_t i) const
    {
        const std::uint64_t pair[2] = { re, im };
        return WriteComplexAt(pair, i);
    }
};

// A float cursor that also knows the data view showing the array and places itself at the
// plane and component the view displays.
class ViewCursor : public FloatCursor {
public:
    // Binds to the array, then seeks to the start of the view's current plane (each of the
    // view's z, t, u, v positions taken modulo the array's size on that axis).
    void Bind(const COstData* array, CMdiView* view);
    // Selector := the component the view's plot line n (or image) displays.
    void SetIqmpFromView(int n);
    // The start of the plane of step n along the view's scroll axis.
    char* SeekStep(std::uint64_t n);
    int ViewKind() const;
    std::uint64_t AxisLength() const;
    CMdiView* View() const { return m_view; }

private:
    CMdiView* m_view = nullptr;
};
