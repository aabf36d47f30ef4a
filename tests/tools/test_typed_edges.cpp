// Lines a user types into the equation bar of the whole program, with values at the edges of
// what their receivers take: matrices holding NaN or inf for minv and the divisions, numbers
// beyond the double range, printf of many values into the history; and the equation tool of
// an x-y window while the user has an array named "this". Each returns at once, keeps every
// array and says why.

#include "tests/tools/lifetime_fixture.h"
#include "tests/support/menu_path.h"

#include "core/data_space.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/history.h"
#include "tools/processing/equation/form_equ.h"
#include "views/base/view_base.h"
#include "views/xy/viewxy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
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

// What printing long output must give: the wanted text, broken only into lines the history
// keeps short. Every line but the last holds at most the longest line (and one blank past it
// when that blank came as the line filled), breaks after its last blank when it has one, and
// breaks only when the next value would not have fitted.
void ExpectWrapped(const std::string& got, const std::string& want)
{
    const std::size_t most = std::size_t(CHistoryEdit::kMaxLine);
    std::string joined;
    joined.reserve(want.size());
    std::size_t start = 0, lines = 0, faults = 0;
    while (start < got.size() && faults < 5) {
        const std::size_t nl = got.find('\n', start);
        const std::size_t end = nl == std::string::npos ? got.size() : nl;
        const std::string_view line(got.data() + start, end - start);
        joined.append(line);
        ++lines;
        if (nl == std::string::npos)
            break;
        const std::string_view next(got.data() + nl + 1, got.size() - nl - 1);
        const std::size_t run = std::min(next.find(' '), next.size());
        const bool hasBlank = line.find(' ') != std::string_view::npos;
        const bool fits = line.size() <= most
            || (line.size() == most + 1 && line.back() == ' ' && line[most - 1] != ' ');
        if (!fits || (hasBlank && line.back() != ' ') || line.size() + run <= most) {
            ++faults;
            ADD_FAILURE() << "line " << lines << " of " << line.size() << " characters breaks badly: '"
                          << line.substr(line.size() > 40 ? line.size() - 40 : 0) << "' before '"
                          << next.substr(0, 40) << "'";
        }
        start = nl + 1;
    }
    EXPECT_EQ(joined.size(), want.size());
    EXPECT_TRUE(joined == want) << "the text differs first at "
                                << std::mismatch(joined.begin(), joined.end(), want.begin(), want.end()).first
            - joined.begin();
}

// The default notation of printf's values, as a text stream writes them.
std::string DefaultPrint(const std::vector<double>& values)
{
    std::ostringstream want;
    for (const double v : values)
        want << float(v) << ", ";
    return want.str();
}

// Many values go into the history as their text, in lines of the history's longest line:
// every value in order, each once, the typed line after them.
TEST_F(TypedEdges, PrintfOfManyValuesGivesTheirText)
{
    type("p = ramp(\"x\",0,1,20000);");
    const std::vector<double> p = valuesOf("p");
    ASSERT_EQ(p.size(), 20000u);
    const std::string want = DefaultPrint(p);
    const std::size_t from = historyText().size();
    type("printf(\"\", p);");
    const std::string got = historySince(from);
    // The values, then the typed line.
    const std::string tail = "\nprintf(\"\", p);\n";
    ASSERT_GT(got.size(), tail.size());
    EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
    ExpectWrapped(got.substr(0, got.size() - tail.size()), want);

    // With a format of one value and no blank: lines of the longest line exactly.
    std::string want2;
    for (const double v : p) {
        char text[32];
        std::snprintf(text, sizeof text, "%g;", v);
        want2 += text;
    }
    const std::size_t from2 = historyText().size();
    type("printf(\"%g;\", p);");
    const std::string got2 = historySince(from2);
    const std::string tail2 = "\nprintf(\"%g;\", p);\n";
    ASSERT_GT(got2.size(), tail2.size());
    EXPECT_EQ(got2.substr(got2.size() - tail2.size()), tail2);
    ExpectWrapped(got2.substr(0, got2.size() - tail2.size()), want2);
}

// A study's volume printed whole (256 x 256 x 25 values) and an eighth of it: the values and
// their typed line, and a one-line evaluation before and after that is one line of its own.
TEST_F(TypedEdges, PrintfOfAVolumeKeepsTheHistoryWhole)
{
    for (const int count : { 200000, 1600000 }) {
        SCOPED_TRACE(count);
        type("x1 = 1;");
        ASSERT_NE(globalDataSpace().FindData("x1"), nullptr);
        const std::string line = "qq = ramp(\"x\",0,1," + std::to_string(count) + "); printf(\"\", qq);";
        const std::size_t from = historyText().size();
        type(line);
        const std::vector<double> q = valuesOf("qq");
        ASSERT_EQ(q.size(), std::size_t(count));
        EXPECT_EQ(status(), "");
        const std::string got = historySince(from);
        const std::string tail = "\n" + line + "\n";
        ASSERT_GT(got.size(), tail.size());
        EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
        ExpectWrapped(got.substr(0, got.size() - tail.size()), DefaultPrint(q));

        const std::size_t after = historyText().size();
        const int lines = CHistory::Instance()->GetLineCount();
        type("x2 = 2.5;");
        EXPECT_EQ(historySince(after), "x2 = 2.5;\n");
        EXPECT_EQ(CHistory::Instance()->GetLineCount(), lines + 1);
        EXPECT_EQ(valuesOf("x2"), std::vector<double> { 2.5 });
    }
}

// At its limit the history says it has filled up, its whole text goes to the clipboard with
// what fitted of the print that reached the limit, the rest of that print is lost, and the
// history takes the next lines from empty.
TEST_F(TypedEdges, AFullHistoryGoesToTheClipboardAndStartsAgain)
{
    type("pp = ramp(\"x\",0,1,100);");
    const std::string before = historyText();
    ASSERT_FALSE(before.empty());
    const std::size_t room = 50;
    CHistory::Instance()->Edit().SetTextLimit(qsizetype(before.size() + room));
    messages.clear();
    const std::string line = "printf(\"\", pp);";
    type(line);
    EXPECT_EQ(messages, std::vector<std::string> {
        "the history window has filled up\nit's contents wil be copied to the clipboard" });
    const std::string values = DefaultPrint(valuesOf("pp"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), before + values.substr(0, room));
    // The print's other values are lost; its typed line starts the new history.
    EXPECT_EQ(historyText(), line + "\n");
    type("x3 = 3.5;");
    EXPECT_EQ(historyText(), line + "\nx3 = 3.5;\n");
    EXPECT_EQ(valuesOf("x3"), std::vector<double> { 3.5 });
    EXPECT_EQ(messages.size(), 1u);
}

// The numbers of a statistics line after its position text ("[][][0][7] 1.5, 0.2, 7.5, 12").
std::vector<double> NumbersAfter(const std::string& line, std::size_t from)
{
    std::vector<double> out;
    const char* p = line.c_str() + from;
    while (*p) {
        while (*p == ' ' || *p == ',')
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        out.push_back(std::strtod(p, &end));
        if (end == p)
            break;
        p = end;
    }
    return out;
}

// The views write numbers with four significant digits.
bool Near(double got, double want)
{
    return std::fabs(got - want) <= 6e-4 * std::fabs(want) + 1e-12;
}

// The statistics of every plane of a long stack from the 2-D window's menus, scrolling t (Alt+T):
// one history line per plane, in order, each with that plane's numbers, the typed lines
// before and after one line each.
TEST_F(TypedEdges, StatisticsOfEveryPlaneOfALongStack)
{
    for (const int planes : { 5000, 40000 }) {
        SCOPED_TRACE(planes);
        type("mh = ramp(\"x\",0,1,4)+ramp(\"y\",0,1,3)+ramp(\"t\",0,1," + std::to_string(planes) + ");");
        const std::vector<double> v = valuesOf("mh");
        ASSERT_EQ(v.size(), std::size_t(planes) * 12);
        desktopCommand("mh", 25187);
        settle();
        QMdiSubWindow* window = nullptr;
        for (QMdiSubWindow* w : frame().MdiArea()->subWindowList())
            if (auto* view = qobject_cast<CViewBase*>(w->widget());
                view && view->m_data[0] == globalDataSpace().FindData("mh"))
                window = w;
        ASSERT_NE(window, nullptr);
        click(window);
        QTest::keyClick(window->widget(), Qt::Key_T, Qt::AltModifier);
        settle();
        ASSERT_EQ(static_cast<CViewBase*>(window->widget())->m_scrollAxis, CMdiView::kScrollT);

        // Each plane's mean, sample sd and extremes, in double.
        std::vector<double> mean(planes), sd(planes), lo(planes), hi(planes);
        for (int t = 0; t < planes; ++t) {
            double sum = 0, sum2 = 0;
            lo[t] = hi[t] = v[std::size_t(t) * 12];
            for (int j = 0; j < 12; ++j) {
                const double x = v[std::size_t(t) * 12 + j];
                sum += x;
                lo[t] = std::min(lo[t], x);
                hi[t] = std::max(hi[t], x);
            }
            mean[t] = sum / 12;
            for (int j = 0; j < 12; ++j)
                sum2 += (v[std::size_t(t) * 12 + j] - mean[t]) * (v[std::size_t(t) * 12 + j] - mean[t]);
            sd[t] = std::sqrt(sum2 / 11);
        }
        struct Entry {
            const char* path;
            const char* afterPosition; // what follows the position text
            bool meanSd;
        } entries[] = {
            { "&2d functions/roi/mean and std/all slices/per slice\talt enter", " ", true },
            { "&2d functions/roi/min-max/all slices/per slice\talt f10", ", ", false },
        };
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.path);
            click(window);
            QAction* item = MenuBarItem(frame().menuBar(), e.path);
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(item->isEnabled());
            const std::size_t from = historyText().size();
            item->trigger();
            settle();
            type("x4 = 4.5;");
            const std::string got = historySince(from);
            std::vector<std::string> lines;
            for (std::size_t at = 0; at < got.size();) {
                const std::size_t nl = got.find('\n', at);
                ASSERT_NE(nl, std::string::npos);
                lines.push_back(got.substr(at, nl - at));
                at = nl + 1;
            }
            ASSERT_EQ(lines.size(), std::size_t(planes) + 1);
            EXPECT_EQ(lines.back(), "x4 = 4.5;");
            int faults = 0;
            for (int t = 0; t < planes && faults < 5; ++t) {
                const std::string head = "[][][0][" + std::to_string(t) + "]" + e.afterPosition;
                const std::string& line = lines[std::size_t(t)];
                const std::vector<double> n = NumbersAfter(line, head.size());
                const bool ok = line.rfind(head, 0) == 0
                    && (e.meanSd ? n.size() == 4 && Near(n[0], mean[t]) && Near(n[1], sd[t])
                                && Near(n[2], std::fabs(mean[t] / sd[t])) && n[3] == 12
                                 : n.size() == 3 && Near(n[0], lo[t]) && Near(n[1], hi[t]) && n[2] == 12);
                if (!ok) {
                    ++faults;
                    ADD_FAILURE() << "plane " << t << ": '" << line << "' (mean " << mean[t] << ", sd "
                                  << sd[t] << ", min " << lo[t] << ", max " << hi[t] << ")";
                }
            }
        }
        window->close();
        settle();
    }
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
