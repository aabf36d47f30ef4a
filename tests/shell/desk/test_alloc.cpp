// The allocate form inside the whole shell.

#include "tests/shell/desk/desk_fixture.h"

#include "shell/desk/alloc_form.h"
#include "shell/desk/desktop.h"
#include "tests/support/field_table.h"
#include "tests/support/window_input.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

class Alloc : public DeskFixture {
protected:
    CFormAlloc* open()
    {
        frame().steps.allocate();
        flush();
        return qv::allocWindow().Form();
    }
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(Alloc, StartsWithEmptyNamesSizesOfOneAndN1)
{
    CFormAlloc* f = open();
    ASSERT_TRUE(f);
    for (int r = 0; r < CFormAlloc::kRows; ++r) {
        EXPECT_TRUE(f->NameEdit(r)->text().isEmpty());
        EXPECT_EQ(f->SizeEdit(r, 2)->text(), "1");
        EXPECT_EQ(f->TypeCombo(r)->count(), 20);
        EXPECT_EQ(f->TypeCombo(r)->currentText(), "n1");
    }
    QTest::mouseClick(f->AllocateButton(), Qt::LeftButton);
    EXPECT_EQ(f->StatusText(), "allocate successful");
    EXPECT_EQ(qv::globalDataSpace().GetCount(), 0);
}

TEST_F(Alloc, RowsBecomeArraysListedOnTheDesktop)
{
    floats("a", 2, 2);
    CFormAlloc* f = open();
    ASSERT_TRUE(f);
    type(f->NameEdit(0), "a");
    type(f->SizeEdit(0, 0), "7");
    type(f->SizeEdit(0, 1), "3");
    f->TypeCombo(0)->setCurrentIndex(qv::kTypeR4);
    type(f->NameEdit(2), "z");
    type(f->SizeEdit(2, 1), "0");
    QTest::mouseClick(f->AllocateButton(), Qt::LeftButton);
    EXPECT_EQ(f->StatusText(), "allocate successful");
    COstData* made = qv::globalDataSpace().FindData("a.");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetType(), qv::kTypeR4);
    EXPECT_EQ(made->GetBytes(), 7u * 3 * 4);
    COstData* z = qv::globalDataSpace().FindData("z");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->GetBuffer(), nullptr);
    EXPECT_EQ(z->GetType(), qv::kTypeN1);
    qv::desktop().DisplayWindow();
    flush();
    EXPECT_EQ(listed(), (std::vector<std::string> { "a", "a.", "z" }));
}

TEST_F(Alloc, NegativeAndOverflowingSizesFail)
{
    // A negative size, and four sizes whose product passes 64 bits.
    for (const char* size : { "-1", "2147483647" }) {
        CFormAlloc* f = open();
        ASSERT_TRUE(f);
        type(f->NameEdit(0), "ok");
        type(f->NameEdit(1), "bad");
        for (int a = 0; a < 4; ++a)
            type(f->SizeEdit(1, a), a == 0 || size[0] != '-' ? size : "1");
        QTest::mouseClick(f->AllocateButton(), Qt::LeftButton);
        EXPECT_EQ(f->StatusText(), "alloc failed") << size;
        EXPECT_FALSE(qv::globalDataSpace().FindData("bad")) << size;
    }
    EXPECT_TRUE(messages.empty());
    // The row before the failure stays (twice: the second run made "ok.").
    EXPECT_TRUE(qv::globalDataSpace().FindData("ok"));
}

// Every size field of every row typed into through the window: "allocate" takes a whole number
// or stops the exchange with its message and the field's focus, and goes on with the sizes read
// so far and the previous values of the rest.
TEST_F(Alloc, EverySizeFieldTakesAWholeNumberOrSaysWhy)
{
    CFormAlloc* f = open();
    ASSERT_TRUE(f);
    const char* labels[4] = { "x res", "y res", "z res", "t res" };
    for (int r = 0; r < CFormAlloc::kRows; ++r) {
        const std::string name = "row" + std::to_string(r);
        type(f->NameEdit(r), QString::fromStdString(name));
        for (int a = 0; a < 4; ++a) {
            ExchangedField field;
            field.label = labels[a];
            field.kind = FieldKind::Whole;
            field.edit = [f, r, a] { return f->SizeEdit(r, a); };
            // Each allocation makes the row's array anew.
            field.use = [f] {
                for (int i = 0; i < CFormAlloc::kRows; ++i)
                    qv::globalDataSpace().DelData(("row" + std::to_string(i)).c_str());
                ClickThroughWindow(f->AllocateButton());
            };
            const int axis[4] = { kAxisX, kAxisY, kAxisZ, kAxisT };
            field.value = [name, axis = axis[a]] {
                const COstData* d = qv::globalDataSpace().FindData(name.c_str());
                return d ? double(d->GetRes(axis)) : -1.0;
            };
            // A negative size makes no array ("alloc failed").
            field.effect = [](double v) { return v < 0 ? -1.0 : v; };
            field.base = "2";
            CheckFieldTable(field, messages);
        }
    }
}

// The exchange stops at the first size it refuses: the sizes after it keep their previous
// values, whatever they show, and the command goes on with them.
TEST_F(Alloc, ARefusedSizeStopsTheExchangeThere)
{
    CFormAlloc* f = open();
    ASSERT_TRUE(f);
    type(f->NameEdit(0), "first");
    type(f->SizeEdit(0, 0), "6");
    type(f->NameEdit(1), "second");
    type(f->SizeEdit(1, 0), "5");
    type(f->SizeEdit(0, 1), "1e3");
    type(f->SizeEdit(0, 2), "4");
    QApplication::setActiveWindow(f->window());
    ClickThroughWindow(f->AllocateButton());
    EXPECT_EQ(messages, std::vector<std::string> { "y res: enter a whole number" });
    EXPECT_TRUE(f->SizeEdit(0, 1)->hasFocus());
    EXPECT_EQ(f->SizeEdit(0, 1)->text(), "1e3");
    EXPECT_EQ(f->StatusText(), "allocate successful");
    COstData* first = qv::globalDataSpace().FindData("first");
    COstData* second = qv::globalDataSpace().FindData("second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetRes(kAxisX), 6u); // read before the refusal
    EXPECT_EQ(first->GetRes(kAxisY), 1u);
    EXPECT_EQ(first->GetRes(kAxisZ), 1u); // typed after it: the previous value
    EXPECT_EQ(second->GetRes(kAxisX), 1u);
}

TEST_F(Alloc, CloseEndsTheWindow)
{
    CFormAlloc* f = open();
    ASSERT_TRUE(f);
    EXPECT_EQ(qv::allocWindow().displayed, 1);
    QTest::mouseClick(f->CloseButton(), Qt::LeftButton);
    flush();
    EXPECT_EQ(qv::allocWindow().displayed, 0);
    EXPECT_TRUE(open());
}

} // namespace
} // namespace qv::test
