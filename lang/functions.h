#pragma once
// The built-in function table: one row per name a user can call, in the order the function
// picker lists them. The lexer matches names against it and hands the parser the row index.

#include <cstdint>

class COstData;
class CDataSpace;

// handler(result out, temporaries space, arguments, count): the arguments in REVERSE order
// (element 0 is the last argument of the call). 0 success, 1 failure.
using EvalHandler = int (*)(COstData** result, CDataSpace* temporaries, COstData** arguments,
    int count);

// Whether the first argument is a direction, and which per-axis rows follow the row.
enum DirKind : std::int32_t {
    kDirNone = 0,   // not a direction
    kDirAxis = 1,   // one axis x, y, z, t (some rows: also u, v; some: no rows follow)
    kDirRadial = 2, // x, y, z, t, r (radial), s (spherical)
    kDirPair = 3,   // two axes
};

struct EvalFunc {
    char name[24];
    EvalHandler handler; // null in the operator rows, which exist for the help only
    std::int32_t minArgs;
    std::int32_t maxArgs;
    std::int32_t dirKind;
    const char* const* help;
};

extern EvalFunc eval_functions[];
extern const std::int32_t eval_function_count;
