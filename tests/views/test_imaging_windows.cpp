// Numbers typed into fields and fitting windows into their parents.

#include "tests/views/test_imaging_support.h"
#include "views/imaging/window_numbers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// Leading blanks and a sign are accepted, reading stops at the first character that is not a
// digit, and text without digits gives 0. Values out of range are held at the nearest limit.
TEST(WindowNumbers, ParseLeadingNumbers)
{
    struct {
        const char* text;
        int asInt;
        int asUShort;
    } const cases[] = {
        { "42", 42, 42 },
        { "  -17 mm", -17, 0 },
        { "+8", 8, 8 },
        { "12abc", 12, 12 },
        { "abc", 0, 0 },
        { "", 0, 0 },
        { "-", 0, 0 },
        { "65535", 65535, 65535 },
        { "70000", 70000, 65535 },
        { "99999999999999999999", 2147483647, 65535 },
        { "-99999999999999999999", -2147483647 - 1, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::ParseLeadingInt(c.text), c.asInt) << c.text;
        // The unsigned reading clamps instead of wrapping: -17 gives 0, not 65519, and 70000 gives
        // 65535, not 4464.
        EXPECT_EQ(qv::ParseLeadingUShort(c.text), c.asUShort) << c.text;
    }
}

// The text comes from the content of a line edit or label and from the window title of a plain
// widget; a null widget reads as 0.
TEST(WindowNumbers, ReadFromWidgets)
{
    qv::test::imagingApp();
    QLineEdit edit;
    edit.setText(" 123");
    EXPECT_EQ(GetWindowInt(&edit), 123);
    EXPECT_EQ(GetWindowUShort(&edit), 123);
    QLabel label("-5");
    EXPECT_EQ(GetWindowInt(&label), -5);
    QWidget plain;
    plain.setWindowTitle("77");
    EXPECT_EQ(GetWindowInt(&plain), 77);
    EXPECT_EQ(GetWindowInt(nullptr), 0);
    edit.setText(QString(130, '1')); // only 127 characters are read
    // 127 ones are still far beyond an int, so the cut text ends at the upper limit.
    EXPECT_EQ(GetWindowInt(&edit), 2147483647);
}

TEST(FitWindow, RectArithmetic)
{
    const QSize client(100, 80);
    EXPECT_EQ(qv::FitRectToClient(QRect(10, 10, 50, 40), client), QRect(10, 10, 50, 40));
    // The right edge would be 70 + 50 = 120, so x moves back to 100 - 50 = 50; likewise y becomes
    // 80 - 40 = 40.
    EXPECT_EQ(qv::FitRectToClient(QRect(70, 60, 50, 40), client), QRect(50, 40, 50, 40));
    EXPECT_EQ(qv::FitRectToClient(QRect(-5, -9, 50, 40), client), QRect(0, 0, 50, 40));
    // The width is cut to 100 first, after which only x = 0 fits; y and height already fit and
    // stay.
    EXPECT_EQ(qv::FitRectToClient(QRect(30, 20, 300, 40), client), QRect(0, 20, 100, 40));
    EXPECT_EQ(qv::FitRectToClient(QRect(30, 20, 300, 200), client), QRect(0, 0, 100, 80));
}

TEST(FitWindow, ChildWidget)
{
    qv::test::imagingApp();
    QWidget parent;
    parent.resize(200, 150);
    // Declared after its parent, the child is destroyed first and leaves the parent's list, so the
    // parent does not delete a stack object.
    QWidget child(&parent);
    child.setGeometry(180, 140, 400, 50);
    FitWindowToParent(&child);
    // The width drops from 400 to 200, which forces x to 0, and y becomes 150 - 50 = 100.
    EXPECT_EQ(child.geometry(), QRect(0, 100, 200, 50));

    QWidget orphan;
    orphan.setGeometry(5, 5, 10, 10);
    // Without a parent there is no area to fit into, so the geometry is kept.
    FitWindowToParent(&orphan);
    EXPECT_EQ(orphan.geometry(), QRect(5, 5, 10, 10));
    FitWindowToParent(nullptr);
}

} // namespace
