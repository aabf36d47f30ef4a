// Matrix multiplication and division along an axis pair («a *xy b», «a /tu b»): the pair's
// worker computes plane by plane. Pairs against the axis order (yx, zx, ...; and /vu) have no
// worker and fail with "invalid direction".

#include "arrayops/matrix/matrix_inverse.h"
#include "arrayops/matrix/matrix_product.h"
#include "lang/builtins.h"
#include "lang/eval.h"
#include "lang/tokens.h"

#include <string>

namespace {

using qv::lang::SetText;
using MatrixWorker = void (*)(COstData& result, const COstData& d0, const COstData& d1);

// ORDER: the pair order of the tokens STAR_XY .. STAR_VU and DIV_XY .. DIV_VU.
const char* const kPairNames[30] = {"xy", "xz", "xt", "xu", "xv", "yx", "yz", "yt", "yu", "yv", "zx",
    "zy", "zt", "zu", "zv", "tx", "ty", "tz", "tu", "tv", "ux", "uy", "uz", "ut", "uv", "vx", "vy",
    "vz", "vt", "vu"};
const MatrixWorker kMul[30] = {MatrixMulXy, MatrixMulXz, MatrixMulXt, MatrixMulXu, MatrixMulXv,
    nullptr, MatrixMulYz, MatrixMulYt, MatrixMulYu, MatrixMulYv, nullptr, nullptr, MatrixMulZt,
    MatrixMulZu, MatrixMulZv, nullptr, nullptr, nullptr, MatrixMulTu, MatrixMulTv, nullptr,
    nullptr, nullptr, nullptr, MatrixMulUv, nullptr, nullptr, nullptr, nullptr, MatrixMulVu};
const MatrixWorker kDiv[30] = {MatrixDivXy, MatrixDivXz, MatrixDivXt, MatrixDivXu, MatrixDivXv,
    nullptr, MatrixDivYz, MatrixDivYt, MatrixDivYu, MatrixDivYv, nullptr, nullptr, MatrixDivZt,
    MatrixDivZu, MatrixDivZv, nullptr, nullptr, nullptr, MatrixDivTu, MatrixDivTv, nullptr,
    nullptr, nullptr, nullptr, MatrixDivUv, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace

namespace qv::lang_detail {

int MatrixOp(CEval* eval, bool divide)
{
    const char* const name = divide ? "CEval::EvalMatrixDiv" : "CEval::EvalMatrixMul";
    COstData* b = eval->PopData();
    const CEval::Cell token = b ? eval->Pop() : 0;
    COstData* a = b ? eval->PopData() : nullptr;
    if (!a)
        return eval->FailPop(name);
    const CEval::Cell first = divide ? tok::DIV_XY : tok::STAR_XY;
    const CEval::Cell pair = token - first;
    if (pair < 0 || pair >= 30)
        return eval->Fail(name, "internal error, invalid stack");
    COstData* result = eval->Temporaries()->NewData();
    if (!result)
        return eval->Fail(name, "out of memory");
    const MatrixWorker worker = (divide ? kDiv : kMul)[pair];
    if (!worker) {
        // No worker computes a reversed pair: fail rather than hand on an untyped value.
        SetText(eval_err_function, (std::string(divide ? "/" : "*") + kPairNames[pair]).c_str());
        SetText(eval_err_message, "invalid direction");
        return 1;
    }
    if (qv::lang::MessageStyleStep([&] { worker(*result, *a, *b); }))
        return 1;
    return eval->PushData(result);
}

} // namespace qv::lang_detail

int CEval::EvalMatrixMul()
{
    return m_skip ? 0 : qv::lang_detail::MatrixOp(this, false);
}

int CEval::EvalMatrixDiv()
{
    return m_skip ? 0 : qv::lang_detail::MatrixOp(this, true);
}
