// Lines a user types into the equation bar of the whole program, with values at the edges of
// what their receivers take: matrices holding NaN or inf for minv and the divisions, numbers
// beyond the double range, printf of many values into the history; and the equation tool of
// an x-y window while the user has an array named "this". Each returns at once, keeps every
// array and says why.

#include "tests/tools/lifetime_fixture.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/history.h"
#include "tools/processing/equation/form_equ.h"
#include "views/base/view_base.h"
#include "views/xy/viewxy.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace qv::test {
namespace {

class TypedEdges : public LifetimeProgram {
protected:
    void SetUp() override
    {
        LifetimeProgram::SetUp();
        if (!CHistory::Instance() || !CHistory::Instance()->IsDisplayed()) {
            ASSERT_TRUE(frame().RunCommand(CmdViewHistory));
        }
    }
    static std::vector<double> valuesOf(const char* name)
    {
        const COstData* a = globalDataSpace().FindData(name);
        std::vector<double> out;
        if (!a || !a->GetBuffer())
            return out;
        for (std::uint64_t i = 0; i < a->GetCount(); ++i)
            out.push_back(double(static_cast<const float*>(a->GetBuffer())[i]));
        return out;
    }
    std::string status() { return frame().StatusPaneText(0).toStdString(); }
    // The history from the line typed last on.
    std::string historySince(std::size_t from) const { return historyText().substr(from); }
};

TEST_F(TypedEdges, MatricesThatAreNotFiniteAreRefusedWithTheReason)
{
    type("m = eye(\"xy\",3); m[1][1] = 0.0/0; b = m * 0 + 1;");
    ASSERT_NE(globalDataSpace().FindData("m"), nullptr);
    const struct {
        const char* line;
        const char* function;
    } lines[] = {
        {"r = minv(\"xy\", m);", "minv('xy')"},
        {"r = b /xy m;", "/xy"},
        {"r = minv(\"xy\", (r8)m);", "minv('xy')"},
        {"r = b /xy cast(\"complex r4\", m);", "/xy"},
    };
    for (const auto& l : lines) {
        type(l.line);
        EXPECT_EQ(status(), std::string(l.function)
                + " returned 'matrix to invert holds a value that is not finite'")
            << l.line;
        EXPECT_EQ(globalDataSpace().FindData("r"), nullptr) << l.line;
        EXPECT_NE(globalDataSpace().FindData("m"), nullptr) << l.line;
        EXPECT_NE(globalDataSpace().FindData("b"), nullptr) << l.line;
    }
    // A reciprocal beyond the single range is inf where it reaches, 0 elsewhere.
    type("t = minv(\"xy\", (r4)(eye(\"xy\", 3) * 1e-44));");
    const double inf = INFINITY;
    EXPECT_EQ(valuesOf("t"), (std::vector<double> { inf, 0, 0, 0, inf, 0, 0, 0, inf }));
}

TEST_F(TypedEdges, NumbersBeyondTheRangeReadAsInfinity)
{
    const std::size_t from = historyText().size();
    type("zz = 1e400; printf(\"\", zz);");
    type("yy = -1e309; ww = {1e400, 1}; vv = 1e-400;");
    EXPECT_EQ(valuesOf("zz"), std::vector<double> { INFINITY });
    EXPECT_EQ(valuesOf("yy"), std::vector<double> { -INFINITY });
    EXPECT_EQ(valuesOf("ww"), (std::vector<double> { INFINITY, 1 }));
    EXPECT_EQ(valuesOf("vv"), std::vector<double> { 0 });
    // printf's line, then the typed line.
    EXPECT_EQ(historySince(from).rfind("inf, \nzz = 1e400; printf", 0), 0u) << historySince(from);
}

// 20,000 values go into the history as one text: every value in order, each once.
TEST_F(TypedEdges, PrintfOfManyValuesGivesTheirText)
{
    type("p = ramp(\"x\",0,1,20000);");
    const std::vector<double> p = valuesOf("p");
    ASSERT_EQ(p.size(), 20000u);
    std::ostringstream want;
    for (const double v : p)
        want << float(v) << ", ";
    const std::size_t from = historyText().size();
    type("printf(\"\", p);");
    const std::string got = historySince(from);
    // The values, then the typed line.
    EXPECT_EQ(got.substr(0, want.str().size()), want.str());
    EXPECT_EQ(got.substr(want.str().size()), "\nprintf(\"\", p);\n");

    // With a format of one value.
    std::string want2;
    for (const double v : p) {
        char text[32];
        std::snprintf(text, sizeof text, "%g;", v);
        want2 += text;
    }
    const std::size_t from2 = historyText().size();
    type("printf(\"%g;\", p);");
    EXPECT_EQ(historySince(from2), want2 + "\nprintf(\"%g;\", p);\n");
}

// The equation tool of an x-y window binds "this" for its run alone: a user's array of that
// name stays as it was, and the window's arrays get the statement's values.
TEST_F(TypedEdges, TheEquationToolKeepsAUsersArrayNamedThis)
{
    type("a = ramp(\"x\",0,1,64); b = sin(a*6); this = {1,2,3};");
    const std::vector<double> a = valuesOf("a"), b = valuesOf("b");
    ASSERT_EQ(a.size(), 64u);
    COstData* x = globalDataSpace().FindData("a");
    COstData* y = globalDataSpace().FindData("b");
    ASSERT_TRUE(x && y);
    ASSERT_NE(CXy::DisplayWindow(x, y, 0, "a"), nullptr);
    settle();
    QMdiSubWindow* window = nullptr;
    for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
        if (auto* view = qobject_cast<CViewBase*>(w->widget()); view && view->m_data[0] == x)
            window = w;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(command(window, CmdEquation));
    QMdiSubWindow* tool = toolWindow("CEqu");
    ASSERT_NE(tool, nullptr);
    auto* form = qobject_cast<CFormEqu*>(tool->widget());
    ASSERT_NE(form, nullptr);
    form->edit->setFocus();
    QTest::keyClicks(form->edit, "this * 2");
    ASSERT_TRUE(form->evaluateButton->isEnabled());
    QTest::mouseClick(form->evaluateButton, Qt::LeftButton);
    settle();
    EXPECT_EQ(valuesOf("this"), (std::vector<double> { 1, 2, 3 }));
    std::vector<double> a2 = a, b2 = b;
    for (double& v : a2)
        v *= 2;
    for (double& v : b2)
        v = double(float(v) * 2.0f);
    EXPECT_EQ(valuesOf("a"), a2) << form->statusLabel->text().toStdString();
    EXPECT_EQ(valuesOf("b"), b2) << form->statusLabel->text().toStdString();
    EXPECT_EQ(form->statusLabel->text().toStdString(), "");
    // The bar still names the user's array.
    type("c = this + 1;");
    EXPECT_EQ(valuesOf("c"), (std::vector<double> { 2, 3, 4 }));
    closeEverything();
}

// A ROI its reader refuses says why where the user acted: the statistics key of a 2-D window
// and the ROI built-ins say "invalid 2d roi", and none of them acts on the mask left from the
// ROI before.
TEST_F(TypedEdges, ARefusedRoiSaysWhyWhereTheUserActed)
{
    const Shown image = show(WindowKind::k2d, "img");
    ASSERT_TRUE(image.frame);
    CViewBase* view = viewOf(image);
    ASSERT_NE(view, nullptr);
    type("set2droi(\"rect\", {iq(1,1), iq(4,3)});");
    click(image.frame);
    QTest::keyClick(image.frame->widget(), Qt::Key_Return);
    settle();
    ASSERT_EQ(view->StatusText().rfind(" mean=", 0), 0u) << view->StatusText();
    EXPECT_TRUE(view->StatusText().find("n=12") != std::string::npos) << view->StatusText();
    const std::vector<double> mask = [] {
        const COstData* m = globalDataSpace().FindData("roi_mask");
        std::vector<double> v;
        for (std::uint64_t i = 0; m && m->GetBuffer() && i < m->GetCount(); ++i)
            v.push_back(static_cast<const std::uint8_t*>(m->GetBuffer())[i]);
        return v;
    }();
    ASSERT_EQ(mask.size(), 12u * 8u);
    const std::vector<double> values = valuesOf("img");

    type("roi_rect = {iq(-5,-5), iq(4,3)};");
    click(image.frame);
    QTest::keyClick(image.frame->widget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(view->StatusText(), "invalid 2d roi");
    for (const char* call : { "fill2d(img, -1)", "strip2d(img, -1)", "crop2d(img)", "points2d(img)" }) {
        type(std::string("r = ") + call + ";");
        EXPECT_EQ(globalDataSpace().FindData("r"), nullptr) << call;
        const std::string name = std::string(call).substr(0, std::string(call).find('('));
        EXPECT_EQ(status(), name + "() returned 'invalid 2d roi'") << call;
    }
    EXPECT_EQ(valuesOf("img"), values);
    closeEverything();
}

} // namespace
} // namespace qv::test
