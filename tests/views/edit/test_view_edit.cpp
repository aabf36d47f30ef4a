// The edit grid view offscreen: opening and titles, sliders and labels, typing through the
// edit box and the cursor keys, modes, reorientation, undo and closing; "edit data" of a 2-D
// view opens a grid.

#include "tests/views/views_fixture.h"

#include "shell/controls/controls.h"
#include "tests/support/toolbar_pictures.h"
#include "views/edit/view_edit.h"
#include "views/tool_hooks.h"

#include <QSlider>
#include <QToolBar>

#include <cmath>

namespace {

class ViewEditTest : public qv::test::ViewsWidgetTest {
protected:
    int savedDirection = qv::views::LastEnterDirection();
    void TearDown() override
    {
        qv::views::LastEnterDirection() = savedDirection;
        qv::controls::SetMenuRunner(nullptr);
        ViewsWidgetTest::TearDown();
    }
    static CViewEdit* editView(CFrameEdit* f) { return f ? static_cast<CViewEdit*>(f->widget()) : nullptr; }
    static float* floatsOf(COstData* a) { return static_cast<float*>(a->GetBuffer()); }
    // Types text into the edit box (replacing it) and presses a key there.
    static void type(CViewEdit* v, const QString& text, Qt::Key key = Qt::Key_Return, Qt::KeyboardModifiers mods = {})
    {
        v->EditBox()->selectAll();
        QTest::keyClicks(v->EditBox(), text);
        QTest::keyClick(v->EditBox(), key, mods);
    }
};

TEST_F(ViewEditTest, OpensTitledWithTheBareNameAndKeepsItsArrayOnClose)
{
    COstData* a = floats("grid", 3, 2, 1, [](std::uint64_t i) { return float(i) + 0.5f; });
    CFrameEdit* f = CMdiEdit::DisplayWindow(a);
    ASSERT_TRUE(f);
    CViewEdit* v = editView(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("grid"));
    const auto* bar = v->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    qv::test::ExpectPicturedToolBar(*bar);
    EXPECT_STREQ(f->m_item->name, "grid");
    EXPECT_EQ(f->m_item->kind, CMdiView::kKindEdit);
    EXPECT_EQ(v->CellMode(), 0);
    EXPECT_FALSE(v->ColumnSlider()->isVisible());
    EXPECT_FALSE(v->RowSlider()->isVisible());
    EXPECT_EQ(v->EditBox()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(v->ColumnLabels(), (std::vector<std::string> { "x0", "x1", "x2" }));
    EXPECT_EQ(v->RowLabels(), (std::vector<std::string> { "y0", "y1" }));
    EXPECT_EQ(CMdiEdit::DisplayWindow(nullptr), nullptr);
    EXPECT_EQ(windows.GetCount(), 1);
    f->close();
    flush();
    EXPECT_EQ(data.FindData("grid"), a);
    EXPECT_EQ(windows.GetCount(), 0);
}

TEST_F(ViewEditTest, EnterVisitsTheSmallPlaneAndStays)
{
    COstData* a = floats("small", 3, 2, 1, [](std::uint64_t i) { return float(i); });
    CViewEdit* v = editView(CMdiEdit::DisplayWindow(a));
    v->handle(25200); // Enter moves right
    EXPECT_EQ(qv::views::LastEnterDirection(), 1);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen { { v->Grid().CellX(), v->Grid().CellY() } };
    for (int k = 0; k < 6; ++k) {
        QTest::keyClick(v->EditBox(), Qt::Key_Return);
        seen.emplace_back(v->Grid().CellX(), v->Grid().CellY());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, std::uint64_t>> { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 },
                        { 1, 1 }, { 2, 1 }, { 2, 1 } }));
    EXPECT_EQ(v->EditBox()->text(), QStringLiteral("5"));
    // A new grid starts with the last direction chosen.
    CViewEdit* w = editView(CMdiEdit::DisplayWindow(a));
    EXPECT_EQ(w->Grid().enterRight, 1);
}

TEST_F(ViewEditTest, LargePlanesScrollBySlidersAndKeys)
{
    COstData* a = floats("big", 10, 40, 1, [](std::uint64_t i) { return float(i); });
    CViewEdit* v = editView(CMdiEdit::DisplayWindow(a));
    EXPECT_TRUE(v->ColumnSlider()->isVisible());
    EXPECT_TRUE(v->RowSlider()->isVisible());
    EXPECT_EQ(v->ColumnSlider()->maximum(), 6);
    EXPECT_EQ(v->RowSlider()->maximum(), 24);
    v->handle(25200);
    for (int x = 1; x <= 6; ++x) {
        QTest::keyClick(v->EditBox(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(v->Grid().colOffset, std::uint64_t(x));
        EXPECT_EQ(v->Grid().curCol, 0u);
    }
    EXPECT_EQ(v->ColumnLabels().front(), "x6");
    for (int x = 7; x <= 9; ++x) {
        QTest::keyClick(v->EditBox(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(v->Grid().CellX(), std::uint64_t(x));
    }
    QTest::keyClick(v->EditBox(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(v->Grid().CellX(), 0u);
    EXPECT_EQ(v->Grid().CellY(), 1u);
    EXPECT_EQ(v->EditBox()->text(), QStringLiteral("10"));
    // Down past row 15 scrolls; past the last row nothing moves and nothing is written.
    v->handle(25199);
    for (int k = 0; k < 15; ++k)
        v->handle(25156);
    EXPECT_EQ(v->Grid().curRow, 15u);
    EXPECT_EQ(v->Grid().rowOffset, 1u);
    v->handle(25156);
    EXPECT_EQ(v->Grid().rowOffset, 2u);
    EXPECT_EQ(v->RowSlider()->value(), 2);
    while (v->Grid().CellY() < 39)
        v->handle(25156);
    v->EditBox()->setText("777");
    v->handle(25156);
    EXPECT_EQ(v->Grid().CellY(), 39u);
    EXPECT_FALSE(a->IsModified());
    EXPECT_EQ(floatsOf(a)[390], 390.0f);
    // A slider released takes the typed text into the old cell, then the new cell is edited.
    v->EditBox()->setText("-1");
    v->RowSlider()->setValue(0);
    EXPECT_EQ(floatsOf(a)[390], -1.0f);
    EXPECT_EQ(v->Grid().rowOffset, 0u);
    EXPECT_EQ(v->EditBox()->text(), QStringLiteral("150")); // x 0, y 15
}

TEST_F(ViewEditTest, TypedTextsByModeAndNoUndo)
{
    COstData* c = data.NewData(18, 2, 2, 1, 1, 1, 1, "cplx");
    float* p = floatsOf(c);
    for (int i = 0; i < 8; ++i)
        p[i] = float(i + 1);
    c->NewUndo("earlier", nullptr);
    const std::string label = c->GetUndoText();
    CViewEdit* v = editView(CMdiEdit::DisplayWindow(c));
    EXPECT_EQ(v->CellMode(), 4); // complex arrays start at i/q
    EXPECT_EQ(v->EditBox()->text(), QStringLiteral("1, 2"));
    // The same text changes nothing and does not mark the array.
    v->handle(25200);
    QTest::keyClick(v->EditBox(), Qt::Key_Return);
    EXPECT_FALSE(c->IsModified());
    EXPECT_EQ(rec->viewUpdates, 0);
    // Mode 5: "2, 0" into the second cell.
    v->handle(25051);
    type(v, "2, 0");
    EXPECT_FLOAT_EQ(p[2], 2.0f);
    EXPECT_FLOAT_EQ(p[3], 0.0f);
    EXPECT_EQ(rec->viewUpdates, 1);
    EXPECT_EQ(std::string(c->GetUndoText()), label); // no undo step
    EXPECT_TRUE(v->StatusLine().endsWith(QStringLiteral(" mag/phase:")));

    COstData* r = floats("real", 2, 1, 1, [](std::uint64_t i) { return i == 0 ? -1.0f : 4.0f; });
    CViewEdit* w = editView(CMdiEdit::DisplayWindow(r));
    w->handle(25047); // magnitude
    EXPECT_EQ(w->EditBox()->text(), QStringLiteral("1"));
    type(w, "3", Qt::Key_Right, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(floatsOf(r)[0], -3.0f); // the phase pi stays
    // Unreadable text keeps the element.
    type(w, "abc", Qt::Key_Left, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(floatsOf(r)[1], 4.0f);
    EXPECT_EQ(w->EditBox()->text(), QStringLiteral("3"));
}

TEST_F(ViewEditTest, NothingIsWrittenWhileARefreshIsPendingAndSkipsForTypeAreShown)
{
    COstData* a = floats("pending", 3, 2, 1, [](std::uint64_t i) { return float(i); });
    CViewEdit* v = editView(CMdiEdit::DisplayWindow(a));
    a->SetModified(1); // another change not yet drawn: the text may stand for another element
    v->handle(25200);
    type(v, "9");
    EXPECT_FLOAT_EQ(floatsOf(a)[0], 0.0f);
    EXPECT_EQ(rec->viewUpdates, 0);
    EXPECT_TRUE(rec->status.empty()); // silently
    // Once the views are redrawn the next edit is written.
    a->SetModified(0);
    type(v, "8");
    EXPECT_FLOAT_EQ(floatsOf(a)[1], 8.0f);
    // The array loses its type (and its views are redrawn): the edit is skipped with a
    // status text.
    v->EditBox()->setText("5");
    a->FreeData();
    a->SetTypeRes(-1, 0, 0, 0, 0, 0, 0);
    a->SetModified(0);
    QTest::keyClick(v->EditBox(), Qt::Key_Left, Qt::ControlModifier);
    ASSERT_FALSE(rec->status.empty());
    EXPECT_NE(rec->status.back().find("no element type"), std::string::npos);
}

TEST_F(ViewEditTest, OrientationRelabelsAndRestarts)
{
    COstData* a = floats("vol", 2, 3, 4, [](std::uint64_t i) { return float(i); }, 5);
    CViewEdit* v = editView(CMdiEdit::DisplayWindow(a));
    v->handle(25159);
    EXPECT_EQ(v->Grid().CellX(), 1u);
    v->handle(25403); // mode 9: z along the columns, t along the rows
    EXPECT_EQ(v->ColumnLetter(), 'z');
    EXPECT_EQ(v->RowLetter(), 't');
    EXPECT_EQ(v->ColumnLabels(), (std::vector<std::string> { "z0", "z1", "z2", "z3" }));
    EXPECT_EQ(v->RowLabels().size(), 5u);
    EXPECT_EQ(v->RowLabels()[4], "t4");
    EXPECT_EQ(v->Grid().CellX(), 0u);
    // Cell (z 1, t 2) is element 1 * 6 + 2 * 24 = 54.
    v->handle(25159);
    v->handle(25156);
    v->handle(25156);
    EXPECT_EQ(v->EditBox()->text(), QStringLiteral("54"));
    type(v, "-54", Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(floatsOf(a)[54], -54.0f);
}

TEST_F(ViewEditTest, ClicksAndTheFormatMenu)
{
    COstData* a = floats("click", 3, 2, 1, [](std::uint64_t i) { return float(i) * 10; });
    CViewEdit* v = editView(CMdiEdit::DisplayWindow(a));
    const QPoint cell(v->CellWidth() * 2 + v->CellWidth() / 2, v->CellHeight() + v->CellHeight() / 2);
    QTest::mouseClick(v->GridArea(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(v->Grid().CellX(), 2u);
    EXPECT_EQ(v->Grid().CellY(), 1u);
    EXPECT_EQ(v->EditBox()->text(), QStringLiteral("50"));
    QTest::mouseClick(v->GridArea(), Qt::LeftButton, {}, QPoint(v->CellWidth() * 3 + 5, 5));
    EXPECT_EQ(v->Grid().CellX(), 2u); // past the last column: no cell
    int opened = 0;
    links.link.openFormatTool = [&](CMdiView* view) { opened += view == v; };
    std::vector<QString> items;
    qv::controls::SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* act : menu.actions())
            items.push_back(act->text());
        return menu.actions().value(0);
    });
    QTest::mouseClick(v->GridArea(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(items, std::vector<QString> { QStringLiteral("format...") });
    EXPECT_EQ(opened, 1);
}

TEST_F(ViewEditTest, GridLinesMixTheBorderAndTextColoursChannelByChannel)
{
    COstData* a = floats("pen", 3, 2, 1, [](std::uint64_t i) { return float(i); });
    CViewEdit* v = editView(CMdiEdit::DisplayWindow(a));
    QPalette pal = v->palette();
    pal.setColor(QPalette::Window, QColor(200, 100, 40)); // red, green and blue all differ
    pal.setColor(QPalette::ButtonText, QColor(20, 60, 120));
    v->setPalette(pal);
    QImage image(v->GridArea()->size(), QImage::Format_RGB32);
    v->GridArea()->render(&image);
    // The vertical line between the first two columns, below the first row's text.
    const QColor line = image.pixelColor(v->CellWidth(), v->CellHeight() + 3);
    EXPECT_EQ(line, QColor(110, 80, 80));
    // Cell background, away from lines and texts.
    EXPECT_EQ(image.pixelColor(v->CellWidth() * 2 - 3, v->CellHeight() * 2 - 1), QColor(200, 100, 40));
}

TEST_F(ViewEditTest, EditDataOfATwoDViewOpensAGridThatShowsTypedValuesInTheView)
{
    links.link.editData = [](COstData* array) { CMdiEdit::DisplayWindow(array); };
    COstData* a = floats("img", 8, 6, 1, [](std::uint64_t i) { return float(i % 7); });
    CFrame2d* f2 = C2d::DisplayWindow(a, 0, 100.0f, 0);
    ASSERT_TRUE(f2);
    const int before = windows.GetCount();
    ASSERT_TRUE(viewOf(f2)->handle(25195));
    ASSERT_EQ(windows.GetCount(), before + 1);
    WindowItem* entry = nullptr;
    for (int i = 0; i < windows.GetCount(); ++i)
        if (windows.GetData(i)->kind == CMdiView::kKindEdit)
            entry = windows.GetData(i);
    ASSERT_TRUE(entry);
    auto* v = static_cast<CViewEdit*>(entry->view);
    v->handle(25200);
    type(v, "100");
    EXPECT_FLOAT_EQ(floatsOf(a)[0], 100.0f);
    EXPECT_TRUE(a->IsModified()); // the views' refresh redraws the 2-D view from it
}

} // namespace
