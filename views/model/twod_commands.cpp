// The 2-D view's command tables and data edits.

#include "views/model/twod_commands.h"

#include "arrayops/frame/chop_cat.h"
#include "core/cursors.h"
#include "core/data_space.h"
#include "core/ost_data.h"
#include "resources/command_ids.h"
#include "views/model/twod_model.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace qv::views {

// Halves the zoom but holds it at 1, so 1.5 goes to 1 and not to 0.75.
float ZoomOutStep(float zoom) { return std::max(1.0f, zoom * 0.5f); }

float ZoomInStep(float zoom) { return zoom * 2.0f; }

float FitZoomTo(int area, std::uint64_t n)
{
    // The zoom is a percentage: an area of 500 over 250 elements gives 200. An empty axis falls
    // back to 100, which avoids dividing by zero.
    return n ? static_cast<float>(double(area) * 100.0 / double(n)) : 100.0f;
}

int ReselectMode(int id, const char** message)
{
    struct Row {
        int mode;
        const char* text;
    };
    // Rows are picked by the id's distance from the first command, so they must keep the order of
    // the command ids; the assertion below checks only their number.
    static const Row kRows[] = { { 11, " angle selected" }, { 7, " composite selected" },
        { 6, " draw roi seleceted" }, { 5, " ellipse roi seleceted" },
        { 12, " line segment selected" }, { 10, " profile selected" },
        { 4, " rect roi seleceted" }, { 2, " x roi seleceted" }, { 3, " y roi seleceted" } };
    static_assert(std::size(kRows) == qv::CmdReselectLast - qv::CmdReselectFirst + 1);
    // An id outside the range gives 0 and leaves the message pointer unwritten.
    if (id < qv::CmdReselectFirst || id > qv::CmdReselectLast)
        return 0;
    const Row& r = kRows[id - qv::CmdReselectFirst];
    if (message)
        *message = r.text;
    return r.mode;
}

// Gives the same mode numbers as ReselectMode for the kinds both know; 0 means the id defines
// nothing.
int DefineModeOf(int id)
{
    switch (id) {
    case qv::CmdDefineX:
        return 2;
    case qv::CmdDefineY:
        return 3;
    case qv::CmdDefineRect:
        return 4;
    case qv::CmdDefineEllipse:
        return 5;
    case qv::CmdDrawRoi:
        return 6;
    case qv::CmdDefineProfile:
        return 10;
    case qv::CmdDefineAngle:
        return 11;
    default:
        return 0;
    }
}

int LockBitOf(int id)
{
    // The entries are distinct single bits, so locks can be combined in one mask, and 0 is free to
    // mean no lock command.
    static const int kBits[] = { 0x80, 0x10, 0x08, 0x40, 0x04, 0x01, 0x02 };
    static_assert(std::size(kBits) == qv::CmdLockLast - qv::CmdLockFirst + 1);
    return id >= qv::CmdLockFirst && id <= qv::CmdLockLast ? kBits[id - qv::CmdLockFirst] : 0;
}

int ProfileWidthOf(int id)
{
    // The first id stands for width 10; the following ones run from 1 to 5.
    static const int kWidths[] = { 10, 1, 2, 3, 4, 5 };
    static_assert(std::size(kWidths) == qv::CmdLineWidthLast - qv::CmdLineWidthFirst + 1);
    return id >= qv::CmdLineWidthFirst && id <= qv::CmdLineWidthLast
        ? kWidths[id - qv::CmdLineWidthFirst]
        : 0;
}

int ComponentOf(int id)
{
    switch (id) {
    case qv::CmdChannelI:
        return 0;
    case qv::CmdChannelQ:
        return 1;
    case qv::CmdChannelMag:
        return 2;
    case qv::CmdChannelPhase:
        return 3;
    default:
        // Component 0 is valid, so an unknown id has to be -1.
        return -1;
    }
}

int UnitsOf(int id)
{
    // A permutation of 0 to 9 in command order; since 0 is a real code, -1 marks an id outside the
    // range.
    static const int kUnits[] = { 7, 8, 3, 9, 2, 5, 0, 6, 1, 4 };
    static_assert(std::size(kUnits) == qv::CmdUnitsLast - qv::CmdUnitsFirst + 1);
    return id >= qv::CmdUnitsFirst && id <= qv::CmdUnitsLast ? kUnits[id - qv::CmdUnitsFirst] : -1;
}

float ZoomPresetOf(int id)
{
    switch (id) {
    case qv::CmdZoom25:
        return 25.0f;
    case qv::CmdZoom50:
        return 50.0f;
    case qv::CmdZoom100:
        return 100.0f;
    case qv::CmdZoom200:
        return 200.0f;
    case qv::CmdZoom400:
        return 400.0f;
    default:
        return 0.0f;
    }
}

bool SelectAllRoi(std::uint64_t nx, std::uint64_t ny)
{
    if (nx == 0 || ny == 0)
        return false;
    COstData* a = qv::globalDataSpace().FindOrNewData("roi_rect");
    if (!a)
        return false;
    // The new rectangle is built apart, so a failed allocation leaves the present contents of
    // roi_rect alone.
    COstData fresh;
    fresh.SetTypeRes(kTypeComplexI4, 2, 1, 1, 1, 1, 1);
    if (!fresh.Allocate())
        return false;
    Int64Cursor c;
    c.Bind(&fresh);
    c.SeekIndex(0);
    const std::int64_t p0[2] = { 0, 0 };
    // The corners are inclusive: a 256 x 128 image gives (0,0) and (255,127). The limit keeps very
    // large sizes within 32-bit coordinates.
    const std::int64_t p1[2] = { static_cast<std::int64_t>(std::min<std::uint64_t>(nx - 1, INT32_MAX)),
        static_cast<std::int64_t>(std::min<std::uint64_t>(ny - 1, INT32_MAX)) };
    c.WriteComplexAt(p0, 0);
    c.WriteComplexAt(p1, 1);
    a->NewUndo("roi", &fresh);
    // Set last, so the rectangle mode is chosen only once its array has been filled.
    SetOverlayMode2d(4);
    return true;
}

std::string Concatenate(COstData& a, const std::string& other, int which, std::uint64_t& zShift)
{
    zShift = 0;
    const COstData* b = qv::globalDataSpace().FindData(other.c_str());
    // A refused request returns an empty text, which keeps it apart from a failed join and from
    // the completion messages.
    if (!b || which < 0 || which > 5 || !a.GetBuffer() || !b->GetBuffer())
        return std::string();
    struct Row {
        const char* label;
        const char* message;
    };
    static const Row kRows[] = { { "cat right", "cat right complete" },
        { "cat left", "cat left complete" }, { "cat top", "cat top complete" },
        { "cat bottom", "cat bottom complete" }, { "cat front", "cat front complete" },
        { "cat back", "cat back complete" } };
    COstData r;
    int status = 0;
    // The operand order sets the side: left, top and front pass b first, while right, bottom and
    // back pass a first.
    switch (which) {
    case 0:
        status = CatX(r, a, *b);
        break;
    case 1:
        status = CatX(r, *b, a);
        break;
    case 2:
        status = CatY(r, *b, a);
        break;
    case 3:
        status = CatY(r, a, *b);
        break;
    case 4:
        status = CatZ(r, *b, a);
        break;
    default:
        status = CatZ(r, a, *b);
        break;
    }
    // Checked before a is touched, so a failed join leaves the array and its undo as they were.
    if (status != 0 || !r.GetBuffer())
        return "alloc failed";
    // Joining in front moves a's planes up: with 3 planes in b, plane 0 becomes plane 3. The size
    // is read before the result is put into a, because b may be the same array.
    if (which == 4)
        zShift = b->GetRes(2);
    a.NewUndo(kRows[which].label, &r);
    a.SetModified(1);
    return kRows[which].message;
}

COstData* DuplicateArray(const COstData& a)
{
    std::unique_ptr<COstData> copy(a.Duplicate());
    if (!copy)
        return nullptr;
    COstData* added = qv::globalDataSpace().AddToList(copy.get(), a.GetName());
    // The copy is given up only once the list has taken it; if the list refuses, the unique_ptr
    // frees it and the caller gets null.
    if (added)
        copy.release();
    return added;
}

} // namespace qv::views
