// Reshaping and reordering: new sizes for the leading elements (reshape, shape, squeeze),
// exchanged axes (permute, trans), quarter turns of the x-y planes, index-driven moves
// (gather, scatter) and the line order of echo-planar acquisitions (eflip, esort).

#include "lang/builtins.h"

#include "arrayops/frame/axes.h"
#include "arrayops/frame/element_runs.h"
#include "arrayops/frame/gather_scatter.h"
#include "arrayops/frame/permute_sort.h"
#include "arrayops/frame/rotate_crop.h"
#include "arrayops/frame/transpose_diag.h"
#include "core/data_space.h"
#include "core/ost_data.h"

#include <cstring>
#include <string>

namespace {

using namespace qv::lang;

// Reads the new sizes of reshape or shape; a failure is traced with number, and its message is
// the thrown text (a size of 2^31 or more) or failedText. 0 on success.
template <class F>
int readSizes(const char* where, int number, const char* failedText, F&& read)
{
    try {
        read();
        return 0;
    } catch (const char* text) {
        HistoryCheck(where, number);
        SetText(eval_err_message, text ? text : failedText);
    } catch (...) {
        HistoryCheck(where, number);
        SetText(eval_err_message, UntextedReason(failedText));
    }
    return 1;
}

// The common work of reshape and shape: the first m elements of d0 under six new sizes.
// Sizes of 0 or below fail, and so does a product of the sizes beyond d0's count (the
// product is formed with an overflow check).
int reshapeTo(const char* name, int tooFew, int failed, const std::int32_t sizes[6],
    COstData** result, CDataSpace* temporaries, const COstData& d0)
{
    const std::string where = std::string("eval_") + name;
    const std::string failedText = std::string(name) + "() failed";
    try {
        std::uint64_t m = 1;
        bool overflow = false;
        for (int k = 0; k < kAxisCount; ++k) {
            if (sizes[k] <= 0) {
                SetText(eval_err_message, "resolution must be positive");
                return 1;
            }
            overflow = overflow || __builtin_mul_overflow(m, std::uint64_t(sizes[k]), &m);
        }
        if (overflow || d0.GetCount() < m) {
            HistoryCheck(where.c_str(), tooFew);
            SetText(eval_err_message, "requested size is greater than points in data");
            return 1;
        }
        COstData& r = *NewResult(result, temporaries);
        r.SetRes(std::uint64_t(sizes[0]), std::uint64_t(sizes[1]), std::uint64_t(sizes[2]),
            std::uint64_t(sizes[3]), std::uint64_t(sizes[4]), std::uint64_t(sizes[5]));
        r.CopyType(d0);
        r.AllocateOrThrow();
        if (m)
            std::memcpy(r.GetBuffer(), d0.GetBuffer(), m * std::uint64_t(d0.GetElementSize()));
        return 0;
    } catch (...) {
        HistoryCheck(where.c_str(), failed);
        SetText(eval_err_message, UntextedReason(failedText.c_str()));
    }
    return 1;
}

// The axis of a permute character, or -1.
int permuteAxis(char c)
{
    static const char* const kDigits = "123456";
    for (int k = 0; k < kAxisCount; ++k)
        if (c == kDigits[k] || c == kAxisLetters[k])
            return k;
    return -1;
}

using TransposeWorker = int (*)(COstData&, const COstData&, int);

// The worker of the pair a < b.
TransposeWorker transposeOf(int a, int b)
{
    static constexpr TransposeWorker kPairs[kAxisCount][kAxisCount] = {
        { nullptr, TransposeXy, TransposeXz, TransposeXt, TransposeXu, TransposeXv },
        { nullptr, nullptr, TransposeYz, TransposeYt, TransposeYu, TransposeYv },
        { nullptr, nullptr, nullptr, TransposeZt, TransposeZu, TransposeZv },
        { nullptr, nullptr, nullptr, nullptr, TransposeTu, TransposeTv },
        { nullptr, nullptr, nullptr, nullptr, nullptr, TransposeUv },
        {},
    };
    return kPairs[a][b];
}

// gather and scatter: arguments [..., index arrays, init, d0, direction]; one index array
// per selected axis in the order x .. v while arguments remain.
int indexMove(bool scatter, COstData** result, CDataSpace* temporaries, COstData** arguments,
    int count)
{
    const char* display = scatter ? "scatter" : "gather";
    SetFunction(display);
    if (scatter && count < 4) {
        HistoryCheck("eval_scatter", 11210);
        SetText(eval_err_message, "scatter must have at least 4 arguments");
        return 1;
    }
    return StepHistoryStyle(display, [&] {
        const COstData* direction = arguments[count - 1];
        const COstData& d0 = *arguments[count - 2];
        const COstData& init = *arguments[count - 3];
        IndexArrays indices;
        int next = count - 4;
        for (int axis = 0; axis < kAxisCount && next >= 0; ++axis)
            if (IsAxis(direction, axis))
                indices.axis[axis] = arguments[next--];
        COstData& r = *NewResult(result, temporaries);
        if (scatter)
            Scatter(r, d0, init, indices);
        else
            Gather(r, d0, init, indices);
        return 0;
    });
}

} // namespace

int EvalReshape(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    SetFunction("reshape()");
    std::int32_t sizes[kAxisCount] = { 1, 1, 1, 1, 1, 1 };
    const auto read = [&] {
        for (int k = 0; k + 1 < count && k < kAxisCount; ++k)
            sizes[k] = SizeArgument32(*arguments[count - 2 - k]);
    };
    if (readSizes("eval_reshape", 12261, "reshape() failed", read))
        return 1;
    return reshapeTo("reshape", 12244, 12261, sizes, result, temporaries, *arguments[count - 1]);
}

int EvalShape(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("shape()");
    std::int32_t sizes[kAxisCount] = { 1, 1, 1, 1, 1, 1 };
    const COstData& list = *arguments[0];
    const auto read = [&] {
        const std::uint64_t n = list.GetRes(0);
        for (std::uint64_t k = 0; k < n && k < kAxisCount; ++k)
            sizes[k] = SizeArgument32(list, k);
    };
    if (readSizes("eval_shape", 12296, "shape() failed", read))
        return 1;
    return reshapeTo("shape", 12288, 12296, sizes, result, temporaries, *arguments[1]);
}

int EvalSqueeze(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("squeeze()");
    return MessageStyle([&] {
        const COstData& d0 = *arguments[0];
        COstData& r = *NewResult(result, temporaries);
        r.CopyTypeRes(d0);
        r.ToSigned();
        Squeeze(r);
        r.AllocateOrThrow();
        if (d0.GetBytes())
            std::memcpy(r.GetBuffer(), d0.GetBuffer(), d0.GetBytes());
        return 0;
    });
}

// The k-th character of the text names the source axis of result axis k; the axes it does
// not name keep their places.
int EvalPermute(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("permute()");
    return MessageStyle([&] {
        std::string text;
        if (!ReadText(arguments[1], text) || text.size() > std::size_t(kAxisCount))
            throw "invalid direction";
        std::int32_t order[kAxisCount] = { 0, 1, 2, 3, 4, 5 };
        for (std::size_t k = 0; k < text.size(); ++k) {
            const int axis = permuteAxis(text[k]);
            if (axis < 0)
                throw "invalid direction";
            order[k] = axis;
        }
        for (int a = 0; a < kAxisCount; ++a)
            for (int b = a + 1; b < kAxisCount; ++b)
                if (order[a] == order[b])
                    throw "invalid direction";
        COstData& r = *NewResult(result, temporaries);
        Permute(r, *arguments[0], order);
        return 0;
    });
}

// The first two selected axes are exchanged; '*' in a text also conjugates.
int EvalTrans(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("trans()");
    const COstData* direction = arguments[1];
    int axes[2] = { -1, -1 };
    int found = 0;
    for (int axis = 0; axis < kAxisCount && found < 2; ++axis)
        if (IsAxis(direction, axis))
            axes[found++] = axis;
    if (found < 2) {
        HistoryCheck("EvalTranspose", 10847);
        SetText(eval_err_message, "invalid direction");
        return 1;
    }
    std::string text;
    const int conjugate = ReadText(direction, text) && text.find('*') != std::string::npos;
    return Unguarded([&] {
        COstData& r = *NewResult(result, temporaries);
        return transposeOf(axes[0], axes[1])(r, *arguments[0], conjugate);
    });
}

int EvalRotXy(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("rotxy()");
    return MessageStyle([&] { return rotxy(*NewResult(result, temporaries), *arguments[0]); });
}

int EvalRotMxy(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("rotmxy()");
    return MessageStyle([&] { return rotmxy(*NewResult(result, temporaries), *arguments[0]); });
}

int EvalGather(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return indexMove(false, result, temporaries, arguments, count);
}

int EvalScatter(COstData** result, CDataSpace* temporaries, COstData** arguments, int count)
{
    return indexMove(true, result, temporaries, arguments, count);
}

// (y x etl) / ny without overflow where it matters: only its parity is used, and wrapping
// products keep the parity.
static std::uint64_t segment(std::uint64_t y, std::uint64_t etl, std::uint64_t ny)
{
    std::uint64_t part = 0;
    if (__builtin_mul_overflow(y, etl % ny, &part))
        part = std::uint64_t((long double)y * (long double)(etl % ny) / (long double)ny);
    else
        part /= ny;
    return y * (etl / ny) + part;
}

// The rows of odd echo segments ((y x etl) / ny odd) are reversed about their first element.
int EvalEFlip(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("eflip()");
    return MessageStyle([&] {
        const COstData& d0 = *arguments[1];
        const auto etl = qv::FirstInteger<std::uint64_t>(*arguments[0]);
        COstData& r = *NewResult(result, temporaries);
        r.CopyTypeRes(d0);
        r.AllocateOrThrow();
        const std::uint64_t nx = d0.GetRes(0), ny = d0.GetRes(1);
        const std::uint64_t es = std::uint64_t(d0.GetElementSize());
        if (nx == 0 || ny == 0 || d0.GetCount() == 0)
            return 0;
        const std::uint64_t rows = d0.GetCount() / nx;
        const char* src = static_cast<const char*>(d0.GetBuffer());
        char* dst = static_cast<char*>(r.GetBuffer());
        for (std::uint64_t row = 0; row < rows; ++row) {
            const bool odd = segment(row % ny, etl, ny) % 2 == 1;
            const char* in = src + row * nx * es;
            char* out = dst + row * nx * es;
            if (!odd) {
                std::memcpy(out, in, nx * es);
                continue;
            }
            std::memcpy(out, in, es);
            for (std::uint64_t k = 1; k < nx; ++k)
                std::memcpy(out + k * es, in + (nx - k) * es, es);
        }
        return 0;
    });
}

// Input row j x etl + k of a plane becomes output row j + n x k (n = ny / etl). etl must be
// at least 1 and divide the y size, so every row is written and none is read twice.
int EvalESort(COstData** result, CDataSpace* temporaries, COstData** arguments, int)
{
    SetFunction("esor('t')");
    return MessageStyle([&] {
        const COstData& d0 = *arguments[1];
        const std::uint64_t etl = qv::FirstAsUInt64(*arguments[0]);
        const std::uint64_t nx = d0.GetRes(0), ny = d0.GetRes(1);
        if (etl == 0 || ny % etl != 0)
            throw "echo train length must divide the y size";
        const std::uint64_t n = ny / etl;
        COstData& r = *NewResult(result, temporaries);
        r.CopyTypeRes(d0);
        r.AllocateOrThrow();
        const std::uint64_t line = nx * std::uint64_t(d0.GetElementSize());
        if (line == 0 || ny == 0)
            return 0;
        const std::uint64_t planes = d0.GetCount() / (nx * ny);
        const char* src = static_cast<const char*>(d0.GetBuffer());
        char* dst = static_cast<char*>(r.GetBuffer());
        for (std::uint64_t p = 0; p < planes; ++p)
            for (std::uint64_t j = 0; j < n; ++j)
                for (std::uint64_t k = 0; k < etl; ++k)
                    std::memcpy(dst + (p * ny + j + n * k) * line,
                        src + (p * ny + j * etl + k) * line, line);
        return 0;
    });
}
