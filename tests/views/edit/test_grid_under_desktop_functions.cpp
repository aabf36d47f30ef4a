// An edit grid open on an array while the data desktop's functions rotate, transpose or crop
// it: the grid's pending text never lands in the changed array, which matches NumPy, and the
// grid starts again at the first cell of the new array.

#include "tests/shell/desk/desk_fixture.h"

#include "core/element_type.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/window_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/desk/desktop.h"
#include "tests/support/peer.h"
#include "views/edit/view_edit.h"
#include "views/twod/view2d.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

#include <cstring>
#include <sstream>

namespace qv::test {
namespace {

// The reference: the array read x fastest into an [x, y, z, t] NumPy array, the operation
// applied there and the result written back x fastest; prints the result's sizes.
constexpr const char* kReference = R"(
import sys, numpy as np
src, dtype, dims, op, dst = sys.argv[1:6]
dims = [int(d) for d in dims.split(',')]
a = np.fromfile(src, dtype=dtype).reshape(dims[::-1]).transpose()
if op == 'rot90':
    b = np.rot90(a, 1, axes=(0, 1))
elif op == 'transpose':
    b = np.swapaxes(a, 0, 1)
else:
    x0, x1, y0, y1 = [int(v) for v in op.split(':')[1].split(',')]
    b = a[x0:x1 + 1, y0:y1 + 1]
np.ascontiguousarray(b.transpose()).tofile(dst)
print(' '.join(str(n) for n in b.shape))
)";

class GridUnderDesktopFunctions : public DeskFixture {
protected:
    static QAction* deskButton(int id)
    {
        for (QAction* a : qv::desktop().Form()->findChild<QToolBar*>()->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }
    template <class View> static View* viewOf(const COstData* array, int kind)
    {
        CWindowSpace& w = qv::globalWindowSpace();
        for (int i = 0; i < w.GetCount(); ++i)
            if (WindowItem* item = w.GetData(i); item && item->kind == kind && item->view && item->view->m_data[0] == array)
                return static_cast<View*>(item->view);
        return nullptr;
    }
    // Chooses the array on the desktop and presses one of its toolbar buttons.
    void fromDesktop(const char* name, int button)
    {
        qv::desktop().DisplayWindow();
        flush();
        form()->UpdateDesktop();
        choose({ name });
        QAction* a = deskButton(button);
        ASSERT_TRUE(a);
        a->trigger();
        flush();
    }
    // Draws a rectangle from (x0, y0) to (x1, y1) in the 2-D window with "define rectangle"
    // of its menu and the mouse.
    void drawRectangle(CView2d* view, int x0, int y0, int x1, int y1)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
        ASSERT_TRUE(sub);
        frame().MdiArea()->setActiveSubWindow(sub);
        flush();
        QAction* define = menuEntry({ "&2d functions", "roi", "define", "define rectangle" });
        ASSERT_TRUE(define);
        define->trigger();
        view->repaint();
        const QPoint from(view->ImageOriginX() + x0, view->ImageOriginY() + y0);
        const QPoint to(view->ImageOriginX() + x1, view->ImageOriginY() + y1);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(view->mapToGlobal(to)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        flush();
    }
};

struct Case {
    const char* label;
    int type;
    const char* dtype;
    std::uint64_t dims[4];
    int right, down; // cursor moves in the grid before the function
    const char* typed; // text left in the edit box, not yet entered ("" keeps the shown one)
    std::vector<const char*> menu; // under "desk&top functions"
    const char* reference;
};

TEST_F(GridUnderDesktopFunctions, PendingTextNeverLandsInTheChangedArray)
{
    const Case cases[] = {
        { "n1 rotated +90 with an edit pending", kTypeN1, "u1", { 9, 7, 5, 1 }, 0, 0, "77",
            { "rotate", "+90", "+90" }, "rot90" },
        { "i2 4-D rotated +90 with the cursor off the first cell", kTypeI2, "<i2", { 6, 4, 3, 2 }, 2, 1, "",
            { "rotate", "+90", "+90" }, "rot90" },
        { "i2 4-D transposed x, y with an edit pending", kTypeI2, "<i2", { 6, 4, 3, 2 }, 1, 2, "-999",
            { "transpose", "x, y", "x, y" }, "transpose" },
        { "n1 cropped to a drawn rectangle with an edit pending", kTypeN1, "u1", { 9, 7, 5, 1 }, 3, 1, "201",
            { "crop", "2d" }, "crop:2,6,1,4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        COstData* a = qv::globalDataSpace().NewData(c.type, c.dims[0], c.dims[1], c.dims[2], c.dims[3], 1, 1, "grid");
        ASSERT_TRUE(a && a->GetBuffer());
        const std::uint64_t count = a->GetCount();
        for (std::uint64_t i = 0; i < count; ++i) {
            // Asymmetric values; the i2 ones also negative.
            const std::int64_t v = std::int64_t((i * 37 + 11) % 251);
            if (c.type == kTypeN1)
                static_cast<std::uint8_t*>(a->GetBuffer())[i] = std::uint8_t(v);
            else
                static_cast<std::int16_t*>(a->GetBuffer())[i] = std::int16_t(v - 120);
        }
        TempDir files;
        writeFileBytes(files / "before", a->GetBuffer(), std::size_t(a->GetBytes()));

        const bool crop = std::strncmp(c.reference, "crop", 4) == 0;
        if (crop) {
            fromDesktop("grid", 25187); // display as 2d image
            CView2d* image = viewOf<CView2d>(a, CMdiView::kKind2d);
            ASSERT_TRUE(image);
            drawRectangle(image, 2, 1, 6, 4);
        }
        fromDesktop("grid", 25178); // edit data
        CViewEdit* grid = viewOf<CViewEdit>(a, CMdiView::kKindEdit);
        ASSERT_TRUE(grid);
        for (int k = 0; k < c.right; ++k)
            QTest::keyClick(grid->EditBox(), Qt::Key_Right, Qt::ControlModifier);
        for (int k = 0; k < c.down; ++k)
            QTest::keyClick(grid->EditBox(), Qt::Key_Down, Qt::ControlModifier);
        ASSERT_EQ(grid->Grid().CellX(), std::uint64_t(c.right));
        ASSERT_EQ(grid->Grid().CellY(), std::uint64_t(c.down));
        if (*c.typed) {
            grid->EditBox()->selectAll();
            QTest::keyClicks(grid->EditBox(), QString::fromUtf8(c.typed));
        }
        // Nothing was written by the moves.
        ASSERT_EQ(readFileBytes(files / "before"),
            std::vector<char>(static_cast<const char*>(a->GetBuffer()),
                static_cast<const char*>(a->GetBuffer()) + a->GetBytes()));

        qv::desktop().DisplayWindow();
        flush();
        choose({ "grid" });
        std::vector<const char*> path { "desk&top functions" };
        path.insert(path.end(), c.menu.begin(), c.menu.end());
        QAction* function = menuEntry(path);
        ASSERT_TRUE(function);
        ASSERT_TRUE(function->isEnabled());
        function->trigger();
        flush();

        std::ostringstream dims;
        dims << c.dims[0] << ',' << c.dims[1] << ',' << c.dims[2] << ',' << c.dims[3];
        const PeerResult ref = runPython(kReference,
            { (files / "before").string(), c.dtype, dims.str(), c.reference, (files / "after").string() });
        ASSERT_EQ(ref.exitCode, 0) << ref.err;
        std::ostringstream shape;
        for (int axis = 0; axis < 4; ++axis)
            shape << (axis ? " " : "") << a->GetRes(axis);
        EXPECT_EQ(shape.str() + "\n", ref.out);
        const std::vector<char> expected = readFileBytes(files / "after");
        ASSERT_EQ(std::uint64_t(expected.size()), a->GetBytes());
        EXPECT_EQ(std::memcmp(expected.data(), a->GetBuffer(), expected.size()), 0);

        // The grid starts again at the first cell, showing the new array's value there.
        EXPECT_EQ(grid->Grid().CellX(), 0u);
        EXPECT_EQ(grid->Grid().CellY(), 0u);
        const long first = c.type == kTypeN1 ? long(static_cast<const std::uint8_t*>(a->GetBuffer())[0])
                                             : long(static_cast<const std::int16_t*>(a->GetBuffer())[0]);
        EXPECT_EQ(grid->EditBox()->text(), QString::number(first));
        // An edit typed now is written into the new array.
        grid->EditBox()->selectAll();
        QTest::keyClicks(grid->EditBox(), QStringLiteral("42"));
        QTest::keyClick(grid->EditBox(), Qt::Key_Right, Qt::ControlModifier);
        const long now = c.type == kTypeN1 ? long(static_cast<const std::uint8_t*>(a->GetBuffer())[0])
                                           : long(static_cast<const std::int16_t*>(a->GetBuffer())[0]);
        EXPECT_EQ(now, 42);

        frame().MdiArea()->closeAllSubWindows();
        flush();
        qv::globalDataSpace().DelData(a);
        if (COstData* roi = qv::globalDataSpace().FindData("roi_mask"))
            qv::globalDataSpace().DelData(roi);
        flush();
    }
}

} // namespace
} // namespace qv::test
