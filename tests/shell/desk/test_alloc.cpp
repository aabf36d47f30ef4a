// The allocate form inside the whole shell.

#include "tests/shell/desk/desk_fixture.h"

#include "shell/desk/alloc_form.h"
#include "shell/desk/desktop.h"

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
    for (const char* size : { "-1", "4611686018427387904" }) {
        CFormAlloc* f = open();
        ASSERT_TRUE(f);
        type(f->NameEdit(0), "ok");
        type(f->NameEdit(1), "bad");
        type(f->SizeEdit(1, 0), size);
        QTest::mouseClick(f->AllocateButton(), Qt::LeftButton);
        EXPECT_EQ(f->StatusText(), "alloc failed") << size;
        EXPECT_FALSE(qv::globalDataSpace().FindData("bad")) << size;
    }
    // The row before the failure stays (twice: the second run made "ok.").
    EXPECT_TRUE(qv::globalDataSpace().FindData("ok"));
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
