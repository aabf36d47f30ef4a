#pragma once
// The ROI model. A region of interest lives in reserved arrays of the global data space
// ("roi_x", "roi_y", "roi_rect", "roi_ellip", "roi_draw", "roi_binary"), so every view,
// built-in and tool sees the same one; CRoi turns them into the byte mask "roi_mask" (one
// byte per pixel of an x-y plane, non-zero inside) for a view kind, keeps a composite mask
// that later ROIs are added to, and answers the views' questions (bounds, counts). The
// editing operations that use the mask (crop, fill, keep, zero, paste) are members too.
//
// Layouts: "roi_x" i4 [2] (two x indices in either order); "roi_y" i4 [1][2]; "roi_rect" and
// "roi_ellip" complex i4 [2] (two opposite corners, real x, imaginary y); "roi_draw" complex
// i4 [n >= 2] (polygon vertices); "roi_binary" any type [nx][ny] (inside where the low byte of
// the value as a 32-bit integer is non-zero); "roi_mask" n1 [nx][ny]; "roi_fill" complex r4
// [1] (the value of the zero commands, created as 0 when missing).

#include "core/ost_data.h"

#include <cstdint>
#include <vector>

class CMdiView;
class CRoi;
class ViewCursor;

// The mouse modes that select a ROI (a view's RoiType).
enum RoiType : int {
    kRoiNone = 0,
    kRoiPointer = 1,
    kRoiXRange = 2,
    kRoiYRange = 3,
    kRoiRect = 4,
    kRoiEllipse = 5,
    kRoiDraw = 6,
    kRoiComposite = 7,
    kRoiBinary = 8,
};

namespace qv {

// A plane mask handed to its user: a copy the caller owns, so it stays valid however often
// "roi_mask" is rebuilt afterwards. Empty (false) when no mask could be built.
struct PlaneMask {
    std::vector<std::uint8_t> bytes; // nx x ny, row after row
    std::uint64_t nx = 0;
    std::uint64_t ny = 0;
    bool valid = false;

    explicit operator bool() const { return valid; }
    const std::uint8_t* data() const { return bytes.data(); }
    std::uint8_t at(std::uint64_t x, std::uint64_t y) const { return bytes[y * nx + x]; }
};

// The mouse mode of the 1-D views as the ROI model reads it: 2 when the mode is the x range
// and "roi_x" holds exactly 2 values, else 0.
int Overlay1d();
// The 2-D (kind kKind2d) or RGB (kKindRgb) views' mouse mode. With check, a ROI mode counts
// only when its array is valid ("roi_x" 2 values, "roi_y" y size 2, "roi_rect" 2, "roi_ellip"
// 2, "roi_draw" more than 1, "roi_binary" present, 7 only with a composite), else 0; modes 1,
// 13, 14 and 15 pass unchecked and any other mode gives 0.
int Overlay2d(int kind, bool check);
// 1 when the ROI of the current 2-D mouse mode is defined.
int RoiDefined2d();
// The reason the 2-D ROI operations (the views' statistics, fill2d, strip2d, crop2d,
// points2d) refuse: "invalid 2d roi" when the ROI of the views' current mouse mode (kind
// kKind2d or kKindRgb) is defined but its array holds a value its reader refuses (a negative
// or non-finite corner, a vertex beyond 32 bits), so no mask is built from it; null
// otherwise. The operations then act on no older "roi_mask".
const char* Roi2dRefusal(int kind);
inline constexpr const char* kInvalid2dRoi = "invalid 2d roi";
// The same for the 1-D views (their statistics, min/max and zero commands): "1d roi is
// invalid" when the 1-D mode is the x range with a complete "roi_x" (Overlay1d) whose ends are
// no indexes (negative, not finite, 2^64 or more), so no mask is built from it; null otherwise.
const char* Roi1dRefusal();
inline constexpr const char* kInvalid1dRoi = "1d roi is invalid";

// The ROI array of that name in the global data space when it holds values (a type and a
// buffer), else null: a name the interpreter has only met, or a record without storage, is no
// ROI. The one lookup of every ROI array, for the ROI model and the views alike.
COstData* FindRoiArray(const char* name);

// The global ROI model.
CRoi& roiModel();

// The one read of a value of a ROI array, however the array was made (by the views, by
// set1droi or set2droi, or typed by hand): component part (0 the real part, 1 the imaginary
// part, which a real array reads as 0) of element i as T, through the checked conversion of
// COstData::ReadIntegerAt. False when T does not hold the value or the array has no element
// i: as std::uint64_t (a range end or a corner, an index) a negative value, one not finite or
// one of 2^64 or more; as std::int32_t (a polygon vertex, a mask value) one beyond 32 bits.
// Never a wrapped value: a ROI array holding one is refused as a whole by its reader.
template <class T> bool ReadRoiValue(const COstData& roi, std::uint64_t i, int part, T& v)
{
    const auto parts = std::uint64_t(roi.GetComponents());
    if (std::uint64_t(part) >= parts) {
        v = 0;
        return roi.GetBuffer() != nullptr && i < roi.GetCount();
    }
    return roi.ReadIntegerAt(i * parts + std::uint64_t(part), &v);
}

// The two ends of a range array ("roi_x", "roi_y": elements 0 and 1, their real parts), the
// smaller first, as indexes; false when either is no index (ReadRoiValue).
bool ReadRoiRange(const COstData& roi, std::uint64_t& lo, std::uint64_t& hi);

} // namespace qv

// Copies the block common to both arrays (every axis the smaller size) from source into
// destination with element type conversion; elements outside it are not touched. Both arrays
// must have buffers.
void CopyOverlap(COstData& destination, const COstData& source);

class CRoi : public COstData {
public:
    CRoi() = default;
    CRoi(const CRoi&) = delete;
    CRoi& operator=(const CRoi&) = delete;

    // Masks. Each rebuild of "roi_mask" is an undoable change of it labelled "roi".
    qv::PlaneMask GetRoiMask(int kind, int roiType, std::uint64_t nx, std::uint64_t ny);
    qv::PlaneMask GetMaskForKind(int kind, const COstData& array);
    qv::PlaneMask GetMaskForCursor(const ViewCursor& cursor);
    // Set pixels of the kind's mask for the array; 0 when no mask can be built.
    std::uint64_t CountMaskPixels(int kind, const COstData& array);

    // Bounding box of a ROI array in plane coordinates, every bound limited to the plane (a
    // position beyond it is cut to it); false, the box unspecified, when the array holds a
    // position no index holds (qv::ReadRoiValue).
    bool Get2dRoiRange(int roiType, std::uint64_t nx, std::uint64_t ny, const COstData& item,
        std::uint64_t& x0, std::uint64_t& x1, std::uint64_t& y0, std::uint64_t& y1);
    // Bounding box of the set bytes of "roi_mask"; false when it is missing or empty (a 1 x 1
    // mask always gives (0, 0, 0, 0) and true), or holds a value no 32-bit integer holds.
    bool GetMaskBounds(std::uint64_t& x0, std::uint64_t& x1, std::uint64_t& y0, std::uint64_t& y1);
    // The 1-D x range (smaller, larger) when the 1-D mode is the x range with a complete ROI
    // whose ends are indexes (an end past 2^31 - 1 reads as 2^31 - 1, past every line).
    bool Get1dRoiRange(std::int32_t& start, std::int32_t& end);

    COstData* GetFillValue();
    void EnsureFillValue();
    bool HasRoiMask();
    bool HasComposite() const { return GetBuffer() != nullptr; }
    const COstData* GetComposite();
    void KeepComposite();
    void ClearComposite();
    void Undo();

    // Status operations (0 success, 1 failure with eval_err_message).
    int Crop1dRoi(COstData& destination, const COstData& source);
    int Crop2dRoi(COstData& destination, const COstData& source);
    int Fill1dRoiAll(COstData& destination, const COstData& source, const COstData& value);
    int Keep1dRoiAll(COstData& destination, const COstData& source, const COstData& value);
    int Fill2dRoiAll(COstData& destination, const COstData& source, const COstData& value);
    int Keep2dRoiAll(COstData& destination, const COstData& source, const COstData& value);

    // View operations: change the viewed array through its undo.
    void ZeroInside(COstData& array, CMdiView& view);
    void ZeroOutside(COstData& array, CMdiView& view);
    void OnPaste(CMdiView& view);

private:
    int fill1d(const char* worker, bool inside, COstData& d, const COstData& s, const COstData& v);
    int fill2d(const char* worker, bool inside, COstData& d, const COstData& s, const COstData& v);
    void zero(COstData& array, CMdiView& view, bool inside);
};
