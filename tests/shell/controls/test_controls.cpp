// The input controls with QTest input on the offscreen platform: the name field's picks and
// keys, the sifter, the channel bar, the menu button, the list's shortening and freeing.

#include "tests/shell/controls/controls_fixture.h"

#include "shell/controls/controls.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QTest>

namespace {

using qv::test::ControlsTest;
using Texts = std::vector<std::string>;

class EditDataTest : public ControlsTest {
protected:
    CMdiView view2d { CMdiView::kKind2d };
    void SetUp() override
    {
        ControlsTest::SetUp();
        data.NewData(8, 4, 3, 1, 1, 1, 1, "img");
        data.NewData(8, 2, 1, 1, 1, 1, 1, "vec");
        WindowItem* item = windows.NewData();
        qv::CopyName(item->name, "imgwin");
        view2d.m_data[0] = data.FindData("img");
        view2d.AttachItem(item);
        qv::controls::SetScriptNames([] { return Texts { "smooth", "mask" }; });
    }
    void TearDown() override
    {
        while (windows.GetCount() > 0)
            windows.DelData(0);
        qv::controls::SetScriptNames(nullptr);
        ControlsTest::TearDown();
    }
};

TEST_F(EditDataTest, ShiftRightClickListsScriptsOnlyWhenTheMaskAdmitsThem)
{
    CEditData edit(&form);
    edit.resize(120, 20);
    edit.setText("a+b");
    // Mask without 0x1000: Shift still lists arrays, and the picked name is an array's.
    pick = "vec";
    QTest::mouseClick(&edit, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_EQ(edit.m_scriptPick, 0);
    EXPECT_EQ(lastTexts(), (Texts { "img", "vec" }));
    EXPECT_EQ(edit.text(), QStringLiteral("vec"));
    // With 0x1000 and Shift: the scripts.
    edit.SetKindMask(0x11FF);
    pick = "mask";
    QTest::mouseClick(&edit, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_EQ(edit.m_scriptPick, 1);
    EXPECT_EQ(lastTexts(), (Texts { "smooth", "mask" }));
    EXPECT_EQ(edit.text(), QStringLiteral("mask"));
    // Without Shift: arrays again; only those shown in 2-D for mask 4; windows for 0x20000.
    edit.SetKindMask(0x1004);
    pick = "";
    QTest::mouseClick(&edit, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(edit.m_scriptPick, 0);
    EXPECT_EQ(lastTexts(), (Texts { "img" }));
    EXPECT_EQ(edit.text(), QStringLiteral("mask")); // nothing chosen, nothing changed
    edit.SetKindMask(0x20000);
    QTest::mouseClick(&edit, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(lastTexts(), (Texts { "imgwin" }));
}

TEST_F(EditDataTest, APickReplacesOrIsInsertedAtTheSelectionsEnd)
{
    CEditData edit(&form);
    edit.setText("a+b*c");
    edit.setSelection(2, 1); // "b"
    edit.m_replace = 0;
    pick = "img";
    QTest::mouseClick(&edit, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(edit.text(), QStringLiteral("a+bimg*c"));
    EXPECT_EQ(edit.cursorPosition(), 6);
    edit.m_replace = 1;
    QTest::mouseClick(&edit, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(edit.text(), QStringLiteral("img"));
    EXPECT_FALSE(edit.Pick(1024 + 2)); // no third array
    EXPECT_FALSE(edit.Pick(19001));
}

// The right button belongs to the pick menu: the context-menu event that follows it reaches
// no parent (a toolbar around the field would show its own menu too).
TEST_F(EditDataTest, TheContextMenuEventStopsAtTheField)
{
    struct Parent : QWidget {
        int menus = 0;
        void contextMenuEvent(QContextMenuEvent* e) override
        {
            ++menus;
            e->accept();
        }
    } parent;
    CEditData edit(&parent);
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(3, 3), edit.mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(&edit, &e);
    EXPECT_EQ(parent.menus, 0);
}

// The windows' key tables bind Return and Enter; a name field with the focus keeps them (the
// equation bar evaluates on Return).
TEST_F(ControlsTest, ReturnStaysWithTheFieldAgainstAShortcut)
{
    CEditData edit(&form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit.setFocus();
    int shortcuts = 0, returns = 0;
    QAction action(&form);
    action.setShortcuts({ QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_F5) });
    form.addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++shortcuts; });
    QObject::connect(&edit, &QLineEdit::returnPressed, [&] { ++returns; });
    // Through the window, as typed keys arrive, so the shortcut map sees them first.
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(shortcuts, 0);
    // Other keys still reach the shortcut.
    QTest::keyClick(form.windowHandle(), Qt::Key_F5);
    EXPECT_EQ(shortcuts, 1);
}

TEST_F(ControlsTest, EditKeys)
{
    CEditData edit(&form);
    std::vector<int> sent;
    QObject::connect(&edit, &CEditData::commandSent, [&](int id) { sent.push_back(id); });
    edit.setText("abcd");
    edit.setSelection(1, 2);
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_FALSE(edit.hasSelectedText());
    EXPECT_EQ(edit.cursorPosition(), 2); // from the caret at the selection's end
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(sent, std::vector<int> { 25380 });
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("abcd"));

    CEditForm box(&form);
    box.setText("abcd");
    box.setCursorPosition(2);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QStringLiteral("acd"));
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_EQ(box.text(), QStringLiteral("ad"));
    box.setCursorPosition(0);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QStringLiteral("ad"));
    QTest::keyClick(&box, Qt::Key_Left);
    EXPECT_EQ(box.cursorPosition(), 0);
}

TEST_F(ControlsTest, SiftSelectOneToggleAndAll)
{
    std::uint32_t mask = 0x1FF;
    CSift sift;
    ASSERT_TRUE(sift.Create(&form, &mask));
    sift.AddToolTips();
    EXPECT_EQ(sift.Button(25145)->toolTip(), QStringLiteral("select 1 display type"));
    pick = "2d";
    sift.Button(25145)->trigger();
    EXPECT_EQ(lastTexts(), (Texts { "binary", "1d", "2d" }));
    EXPECT_EQ(mask, 0x4u);
    // Toggle: the menu shows the bits now set; "2d" flips bit 4 only.
    mask = 0x1FF;
    sift.Button(25144)->trigger();
    EXPECT_EQ(mask, 0x1FBu);
    EXPECT_FALSE(menus.back()[2].checked == false); // 2d was checked before the flip
    pick = "1d";
    sift.Button(25144)->trigger();
    EXPECT_EQ(mask, 0x1F9u);
    EXPECT_FALSE(menus.back()[1].checked == false);
    EXPECT_FALSE(menus.back()[2].checked);
    sift.Button(25135)->trigger();
    EXPECT_EQ(mask, 0x1FFu);
    // The scroll tool's bar offers the two window items.
    std::uint32_t windowsMask = 0x1F0000;
    CSift scroll;
    scroll.Create(&form, &windowsMask);
    pick = "1d";
    scroll.Button(25145)->trigger();
    EXPECT_EQ(lastTexts(), (Texts { "1d", "2d" }));
    EXPECT_EQ(windowsMask, 0x10000u);
}

TEST_F(ControlsTest, ChannelBarAnswersOnlyItsOwnButtons)
{
    CIqmpTool bar;
    ASSERT_TRUE(bar.Create(&form, 2));
    EXPECT_TRUE(bar.Button(25047)->isChecked());
    EXPECT_EQ(bar.GetChannel(), 2);
    EXPECT_EQ(bar.Button(25044), nullptr);
    const int ids[4] = { 25040, 25061, 25047, 25053 };
    for (int c = 0; c < 4; ++c) {
        form.received.clear();
        bar.Button(ids[c])->trigger();
        EXPECT_EQ(bar.Clicked(), 1);
        EXPECT_EQ(form.received, std::vector<int> { 25045 });
        EXPECT_EQ(bar.GetChannel(), c);
        EXPECT_EQ(bar.Clicked(), 0);
        // Clicked again while pressed: still pressed, still the same channel, and the form
        // hears of the click.
        bar.Button(ids[c])->trigger();
        EXPECT_TRUE(bar.Button(ids[c])->isChecked());
        EXPECT_EQ(bar.GetChannel(), c);
        EXPECT_EQ(form.received, std::vector<int>({ 25045, 25045 }));
    }
    bar.SetChannel(4); // not on this bar: nothing
    EXPECT_EQ(bar.GetChannel(), 3);
    bar.SetChannel(-1);
    EXPECT_EQ(bar.GetChannel(), 0);
    for (int id : ids)
        EXPECT_FALSE(bar.Button(id)->isChecked());
    bar.SetChannel(1);
    EXPECT_EQ(bar.GetChannel(), 1);

    CIqmpTool save;
    save.CreateSave(&form, 5);
    EXPECT_EQ(save.GetChannel(), 5);
    save.Button(25044)->trigger();
    EXPECT_EQ(save.GetChannel(), 4);
    save.SetChannel(-1);
    EXPECT_FALSE(save.Button(25044)->isChecked());
}

TEST_F(ControlsTest, MenuButtonPassesOnItsItems)
{
    CButtonMenu button(&form);
    EXPECT_FALSE(button.AppendMenu(1500, "none yet"));
    button.ResetMenu();
    button.AppendMenu(1500, "first");
    button.AppendMenu(25000, "high");
    QString text;
    EXPECT_TRUE(button.GetMenuString(25000, text));
    EXPECT_EQ(text, QStringLiteral("high"));
    EXPECT_FALSE(button.GetMenuString(7, text));
    pick = "first";
    button.ShowMenu();
    pick = "high"; // above 19000: not passed on
    button.ShowMenu();
    EXPECT_EQ(form.received, std::vector<int> { 1500 });
    button.ResetMenu();
    EXPECT_TRUE(button.Menu()->actions().isEmpty());

    PopupMenu popup;
    EXPECT_EQ(popup.AppendItem(25037, 0, "format..."), 1);
    EXPECT_EQ(popup.AppendItem(25038, 301, "other"), 1);
    EXPECT_EQ(popup.ItemCount(), 2);
    EXPECT_EQ(qv::controls::ActionId(popup.actions().at(1)), 25038);

    CButtonRgb rgb(&form);
    rgb.SetLabel("red");
    EXPECT_EQ(rgb.Label(), QChar('r'));
    rgb.SetColor(1);
    EXPECT_EQ(rgb.Pressed(), 1);
}

TEST_F(ControlsTest, ListTextsFitTheirColumnOrAreShortened)
{
    CListBoxCtrl list(&form);
    list.setColumnCount(2);
    const QString text = QStringLiteral("wave_magnitude");
    auto* row = new QTreeWidgetItem(&list, QStringList { text, QStringLiteral("r4") });
    (void)row;
    const int exact = QFontMetrics(list.font()).horizontalAdvance(text) + 8;
    list.setColumnWidth(0, exact);
    EXPECT_EQ(list.DrawnText(0, 0), text); // exactly as wide as its column: whole
    list.setColumnWidth(0, exact - 1);
    const QString shortened = list.DrawnText(0, 0);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("...")));
    EXPECT_TRUE(text.startsWith(shortened.chopped(3)));
    EXPECT_LE(QFontMetrics(list.font()).horizontalAdvance(shortened), exact - 1 - 8);
    list.setColumnWidth(0, 1);
    EXPECT_EQ(list.DrawnText(0, 0), QStringLiteral("w..."));
}

TEST_F(ControlsTest, FreeSelectedFreesTheChosenArraysAndLogsThem)
{
    data.NewData(8, 2, 2, 1, 1, 1, 1, "keep");
    data.NewData(8, 2, 2, 1, 1, 1, 1, "drop");
    CListBoxCtrl list(&form);
    list.setColumnCount(1);
    new QTreeWidgetItem(&list, QStringList { "keep" });
    auto* second = new QTreeWidgetItem(&list, QStringList { "drop" });
    new QTreeWidgetItem(&list, QStringList { "missing" });
    second->setSelected(true);
    list.topLevelItem(2)->setSelected(true);
    list.FreeSelected();
    EXPECT_EQ(data.FindData("drop"), nullptr);
    EXPECT_NE(data.FindData("keep"), nullptr);
    EXPECT_TRUE(rec->historyContains("free(drop)\r\n"));
    EXPECT_FALSE(rec->historyContains("missing"));
}

} // namespace
