// The element access routines of the cursors and the seek arithmetic.

#include "core/cursors.h"

#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/value_convert.h"

#include <cmath>

using namespace qv;

namespace {

// Reads one component of a stored element and converts it to W. Types above 9 hold a pair, with
// the imaginary part sizeof(B) bytes after the real part; the other types hold a single value. All
// choices are made at compile time, so each table slot points to a routine without branches on
// type or selector.
template <class W, int T, int Sel> W getElement(const void* e)
{
    using B = BaseT<T>;
    const B re = LoadAs<B>(e);
    if constexpr (Sel == 0) {
        return ConvertValue<W>(re);
    } else if constexpr (Sel == 1) {
        if constexpr (T > 9)
            return ConvertValue<W>(LoadAs<B>(static_cast<const char*>(e) + sizeof(B)));
        else
            return W(0);
    } else if constexpr (Sel == 2) {
        if constexpr (T > 9) {
            const B im = LoadAs<B>(static_cast<const char*>(e) + sizeof(B));
            const double r = static_cast<double>(re), i = static_cast<double>(im);
            // The squares are summed in double and narrowed to float for the root: 3 and 4 give 9
            // + 16 = 25, then 5.
            return ConvertValue<W>(std::sqrt(static_cast<float>(r * r + i * i)));
        } else if constexpr (kIsFloat<B>) {
            return ConvertValue<W>(std::fabs(re));
        } else if constexpr (std::is_unsigned_v<B>) {
            return ConvertValue<W>(re);
        } else {
            // Two's-complement absolute value in 32 (i1, i2, i4) or 64 bits: the most
            // negative value stays negative.
            using A = std::conditional_t<sizeof(B) == 8, std::int64_t, std::int32_t>;
            using U = std::make_unsigned_t<A>;
            const A a = static_cast<A>(re);
            // The negation is done in unsigned arithmetic, where wrapping is defined; signed
            // negation of the most negative value would overflow. An i1 of -128 was widened to 32
            // bits above and so gives 128.
            const A m = a < 0 ? static_cast<A>(U(0) - static_cast<U>(a)) : a;
            return ConvertValue<W>(m);
        }
    } else {
        if constexpr (T > 9) {
            const B im = LoadAs<B>(static_cast<const char*>(e) + sizeof(B));
            // The angle is in radians from -pi to pi: re = 0 and im = 1 give about 1.57.
            return ConvertValue<W>(std::atan2(static_cast<float>(im), static_cast<float>(re)));
        } else {
            // A real element has phase 0 whatever its sign.
            return W(0);
        }
    }
}

template <class W, int T> int readElement(W* out, const void* e)
{
    *out = ConvertValue<W>(LoadAs<BaseT<T>>(e));
    // The stored size of the element is returned, not the size of W; ReadNext adds it to its
    // pointer to reach the following element.
    return TypeElementSize[T];
}

// The caller must provide room for two values even when the element is real, because the second is
// then set to 0.
template <class W, int T> int readComplexElement(W* out, const void* e)
{
    using B = BaseT<T>;
    out[0] = ConvertValue<W>(LoadAs<B>(e));
    if constexpr (T > 9)
        out[1] = ConvertValue<W>(LoadAs<B>(static_cast<const char*>(e) + sizeof(B)));
    else
        out[1] = W(0);
    return TypeElementSize[T];
}

template <class W, int T> int writeElement(const W* in, void* e)
{
    StoreAs<BaseT<T>>(e, ConvertValue<BaseT<T>>(*in));
    return TypeElementSize[T];
}

// The second input value is dropped when the element type is real, so pairs can be written to any
// array.
template <class W, int T> int writeComplexElement(const W* in, void* e)
{
    using B = BaseT<T>;
    StoreAs<B>(e, ConvertValue<B>(in[0]));
    if constexpr (T > 9)
        StoreAs<B>(static_cast<char*>(e) + sizeof(B), ConvertValue<B>(in[1]));
    return TypeElementSize[T];
}

template <class F> AccessRoutine untyped(F f)
{
    // A function pointer may be cast to another function pointer type and back, but must be called
    // through its own type. SelectAccessors casts each slot back before use.
    return reinterpret_cast<AccessRoutine>(f);
}

// Groups: get (selector 0..3), read, read-complex, write, write-complex.
template <class W>
void fillGroups(
    std::array<AccessRoutine, 800>& t, int get, int read, int readC, int write, int writeC)
{
    // The fold runs once for each element type 0 to 19 and fills 8 slots each time, 160 per
    // working type.
    [&]<int... I>(std::integer_sequence<int, I...>)
    {
        ((t[(get + 0) * 20 + I] = untyped(&getElement<W, I, 0>),
             t[(get + 1) * 20 + I] = untyped(&getElement<W, I, 1>),
             t[(get + 2) * 20 + I] = untyped(&getElement<W, I, 2>),
             t[(get + 3) * 20 + I] = untyped(&getElement<W, I, 3>),
             t[read * 20 + I] = untyped(&readElement<W, I>),
             t[readC * 20 + I] = untyped(&readComplexElement<W, I>),
             t[write * 20 + I] = untyped(&writeElement<W, I>),
             t[writeC * 20 + I] = untyped(&writeComplexElement<W, I>)),
            ...);
    }
    (std::make_integer_sequence<int, 20> {});
}

std::array<AccessRoutine, 800> buildAccessTable()
{
    // The group numbers of the four calls must not overlap. They take 32 of the 40 groups; the
    // slots of the other 8 stay null.
    std::array<AccessRoutine, 800> t {};
    fillGroups<float>(t, 0, 27, 35, 11, 19);
    fillGroups<std::int32_t>(t, 15, 34, 39, 14, 26);
    fillGroups<std::int64_t>(t, 7, 5, 13, 28, 37);
    fillGroups<std::uint64_t>(t, 21, 12, 20, 36, 4);
    return t;
}

// These numbers must equal the arguments of the fillGroups calls above. A mismatch would make a
// cursor call a routine through the wrong signature, with nothing to catch it at compile time.
template <class W> struct Groups;
template <> struct Groups<float> {
    static constexpr int get = 0, read = 27, readC = 35, write = 11, writeC = 19;
};
template <> struct Groups<std::int32_t> {
    static constexpr int get = 15, read = 34, readC = 39, write = 14, writeC = 26;
};
template <> struct Groups<std::int64_t> {
    static constexpr int get = 7, read = 5, readC = 13, write = 28, writeC = 37;
};
template <> struct Groups<std::uint64_t> {
    static constexpr int get = 21, read = 12, readC = 20, write = 36, writeC = 4;
};

} // namespace

// Filled during static initialization, so cursors must not be bound before that has run.
const std::array<AccessRoutine, 800> ElementAccessTable = buildAccessTable();

template <class W> void ElementCursor<W>::Bind(const COstData* array)
{
    // Cleared first, so that a null array leaves the cursor unbound even if it was bound before. A
    // successful bind also resets the selector to 0, which is why a component has to be chosen
    // after Bind.
    m_type = -1;
    if (!array)
        return;
    m_array = array;
    m_selector = 0;
    m_pointer = static_cast<char*>(array->GetBuffer());
    m_type = array->GetType();
    SelectAccessors();
}

template <class W> void ElementCursor<W>::SelectAccessors()
{
    // An untyped array ends here too, and the routine pointers keep whatever they held before.
    if (m_type < 0)
        return;
    using G = Groups<W>;
    // The get routines are made for the components 0 to 3 only; any other selector (a caller
    // that did not check its value) reads the value or real part.
    if (m_selector < 0 || m_selector > 3)
        m_selector = 0;
    // For float with selector 2 and element type 3 the slot is (0 + 2) * 20 + 3 = 43. Only this
    // routine depends on the selector.
    m_get = reinterpret_cast<GetFn>(ElementAccessTable[(G::get + m_selector) * 20 + m_type]);
    m_read = reinterpret_cast<ReadFn>(ElementAccessTable[G::read * 20 + m_type]);
    m_readComplex = reinterpret_cast<ReadFn>(ElementAccessTable[G::readC * 20 + m_type]);
    m_write = reinterpret_cast<WriteFn>(ElementAccessTable[G::write * 20 + m_type]);
    m_writeComplex = reinterpret_cast<WriteFn>(ElementAccessTable[G::writeC * 20 + m_type]);
}

template <class W>
char* ElementCursor<W>::Seek(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t t,
    std::uint64_t u, std::uint64_t v)
{
    const COstData& a = *m_array;
    // The index is nested with x running fastest: in a 4 x 3 x 2 array, x = 1, y = 2, z = 1 gives
    // 1 + 4 * (2 + 3 * 1) = 21. Coordinates are not checked against the sizes.
    const std::uint64_t i = x
        + a.GetRes(0)
            * (y + a.GetRes(1) * (z + a.GetRes(2) * (t + a.GetRes(3) * (u + a.GetRes(4) * v))));
    return m_pointer = static_cast<char*>(a.GetBuffer()) + elementBytes() * i;
}

template <class W>
char* ElementCursor<W>::SeekXYZ(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return Seek(x, y, z, 0, 0, 0);
}

template <class W> char* ElementCursor<W>::SeekXY(std::uint64_t x, std::uint64_t y)
{
    return Seek(x, y, 0, 0, 0, 0);
}

template <class W> char* ElementCursor<W>::SeekIndex(std::uint64_t i)
{
    // Counts from the start of the array, whereas GetAt, ReadAt and WriteAt count from the current
    // position.
    return m_pointer = static_cast<char*>(m_array->GetBuffer()) + elementBytes() * i;
}

template <class W>
char* ElementCursor<W>::SeekWrapped(std::uint64_t x, std::uint64_t y, std::uint64_t z,
    std::uint64_t t, std::uint64_t u, std::uint64_t v)
{
    const COstData& a = *m_array;
    auto wrap = [&](std::uint64_t c, int axis) {
        const std::uint64_t n = a.GetRes(axis);
        // An empty axis gives 0 instead of a division by zero; on an axis of 5, coordinate 7
        // becomes 2.
        return n ? c % n : 0;
    };
    return Seek(wrap(x, 0), wrap(y, 1), wrap(z, 2), wrap(t, 3), wrap(u, 4), wrap(v, 5));
}

template <class W> char* ElementCursor<W>::SeekXYClamped(std::uint64_t x, std::uint64_t y)
{
    const std::uint64_t nx = m_array->GetRes(0), ny = m_array->GetRes(1);
    // Unsigned coordinates need only the upper limit: on an axis of 5, 7 becomes 4. Both sizes
    // must be at least 1, since 0 - 1 would wrap.
    return SeekXY(x < nx - 1 ? x : nx - 1, y < ny - 1 ? y : ny - 1);
}

template <class W> void ElementCursor<W>::NextPlane()
{
    // The move is relative, so an offset within the plane is kept.
    m_pointer += m_array->GetBytesXy();
}

template <class W> std::uint64_t ElementCursor<W>::SizeX() const
{
    return m_array->GetRes(0);
}

template <class W> std::uint64_t ElementCursor<W>::SizeY() const
{
    return m_array->GetRes(1);
}

// The header declares these four as extern templates, so their code comes from here. Another
// working type needs its own Groups and fillGroups call as well.
template class ElementCursor<float>;
template class ElementCursor<std::int32_t>;
template class ElementCursor<std::int64_t>;
template class ElementCursor<std::uint64_t>;

void FloatCursor::SetComponent(std::int32_t selector)
{
    m_selector = selector;
    // The get routine is tied to the selector, so it has to be looked up again after each change.
    SelectAccessors();
}

void Int32Cursor::SetComponent(std::int32_t selector)
{
    m_selector = selector;
    SelectAccessors();
}

void FloatCursor::GetComplexAt(float* re, float* im, std::uint64_t i) const
{
    static float pair[2];
    ReadComplexAt(pair, i);
    *re = pair[0];
    *im = pair[1];
}

int COstData::ExceedsRange(int component, ElementType target) const
{
    // Without a type on either side there is no range to compare with, and the answer is 1.
    if (GetType() < 0 || target < 0)
        return 1;
    // These targets are accepted without scanning the array.
    if (target == kTypeR8 || target == kTypeComplexR8)
        return 0;
    FloatCursor c;
    c.Bind(this);
    c.SetComponent(component);
    const double lo = TypeValueRange[0][target], hi = TypeValueRange[1][target];
    float pair[2];
    for (std::uint64_t i = 0, n = GetCount(); i < n; ++i) {
        // A real element supplies 0 as its second value, which is tested too. A NaN makes both
        // comparisons false and does not count as outside.
        c.ReadComplexNext(pair);
        for (float f : pair)
            if (double(f) > hi || double(f) < lo)
                return 1;
    }
    return 0;
}

void ViewCursor::Bind(const COstData* array, CMdiView* view)
{
    // With an array but no view, the cursor stays usable at the start of the array.
    FloatCursor::Bind(array);
    m_view = view;
    if (!array || !view)
        return;
    auto wrap = [&](int i) {
        const std::uint64_t n = array->GetRes(2 + i);
        // View positions 0 to 3 belong to array axes 2 to 5. The remainder keeps a position beyond
        // a smaller array inside it.
        return n ? view->m_position[i] % n : 0;
    };
    Seek(0, 0, wrap(0), wrap(1), wrap(2), wrap(3));
}

void ViewCursor::SetIqmpFromView(int n)
{
    // Needs a preceding Bind, which sets the view and resets the selector; without a view the
    // selector is 0.
    m_selector = m_view ? m_view->GetIqmp(n) : 0;
    SelectAccessors();
}

char* ViewCursor::SeekStep(std::uint64_t n)
{
    // Needs both an array and a view. The stack index goes in as z with t, u and v at 0; since
    // planes are contiguous, an index past the z size runs on into the next t: with 10 planes in
    // z, 23 is z = 3 at t = 2.
    return Seek(0, 0, m_view->StackIndex(m_array, n), 0, 0, 0);
}

int ViewCursor::ViewKind() const
{
    return m_view ? m_view->m_kind : 0;
}

std::uint64_t ViewCursor::AxisLength() const
{
    return m_view ? m_view->AxisLength() : 0;
}
