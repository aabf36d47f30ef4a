#pragma once
// What the copy command of a data view copies, without the dialog and the clipboard: the copy
// options (CCopy, the last choice per view kind), the walk over the region of interest's
// bounding box, the binary copies into the "binary_copy" array and the two text copies (a
// measuring pass and a filling pass over the same region).

#include <cstdint>
#include <cstdio>
#include <vector>

class CMdiView;
class COstData;
class OptionReader;

// The copy options: one value per view kind and form, 0 when that form was not the last one
// chosen. Binary: 1 + 4 complex + 8 all z + 32 to 1d; text: 1 + 4 complex + 16 transposed;
// bitmap: the format index + 1.
struct CCopy {
    int binary1d = 0;
    int text1d = 0;
    int bitmap1d = 1;
    int binary2d = 0;
    int text2d = 0;
    int bitmap2d = 1;
    int bitmapXy = 1;

    // One line per value, no header.
    void PrintfOptions(std::FILE* file) const;
    // 1 when it took the token; a stored value no dialog could have written is ignored.
    int ScanfOptions(OptionReader& reader);
};

namespace qv {

// The options of the run.
CCopy& copyOptions();

// The region of a copy: one byte per pixel of the view array's x-y plane, non-zero inside.
struct CopyMask {
    std::vector<std::uint8_t> bytes; // nx x ny, row after row
    std::uint64_t nx = 0;
    std::uint64_t ny = 0;
};

// The bounding box of the mask's set pixels; false when no pixel is set.
bool CopyMaskBox(const CopyMask& mask, std::uint64_t& x0, std::uint64_t& x1, std::uint64_t& y0,
    std::uint64_t& y1);

struct CopyChoice {
    bool allZ = false; // every step of the view's scroll axis, one plane each
    bool to1d = false; // the inside pixels one after another in a single row
};

// "binary_copy" := the displayed values (r4) of the view's first array inside the region,
// outside pixels 0 (or left out with to1d); its old content becomes its undo "copy".
// 1 on success; 0 when the region does not fit the array or is empty, or on allocation
// failure ("copy failed").
int CopyBinary(CMdiView& view, const CopyMask& mask, const CopyChoice& choice);
// The same with the array's own elements, copied unchanged, outside pixels zero elements.
int CopyBinaryRaw(CMdiView& view, const CopyMask& mask, const CopyChoice& choice);

// The region of the view's current plane as text: per box row one line (per box column with
// transposed), cells "%f" (real) or "%f,%f" (real and imaginary part) ended by a tab, an
// outside cell a tab alone, the line's last tab replaced by CR LF. Without a buffer only
// counts; with one writes at most size bytes including the closing NUL. Answers the bytes the
// whole text needs including its NUL, 0 when there is nothing to copy.
std::uint64_t CopyTextReal(
    CMdiView& view, const CopyMask& mask, bool transposed, char* buffer, std::uint64_t size);
std::uint64_t CopyTextComplex(
    CMdiView& view, const CopyMask& mask, bool transposed, char* buffer, std::uint64_t size);

} // namespace qv
