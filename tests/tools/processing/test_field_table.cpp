// The number fields of the processing tools that read them through the standard exchange,
// typed into as a user does, one key at a time through the window: the resolution tool's six
// sizes, the shift tool's pixels, the spin tool's degrees and steps, the unwrap tool's range and
// threshold, the time-arrival tool's start, interval and background range. Each field keeps what
// was typed; the tool's action takes the number or gives the exchange's message with the focus,
// and then does nothing. A default arrival interval of 0 maps nothing.

#include "tools/processing/arrival/form_tarrive.h"
#include "tools/processing/ft/form_ft.h"
#include "tools/processing/resolution/form_res.h"
#include "tools/processing/shift/form_shift.h"
#include "tools/processing/spin/form_spin.h"
#include "tools/processing/unwrap/form_unwrap.h"

#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/model/tool_slots.h"
#include "tests/support/field_table.h"
#include "tests/support/menu_choice.h"
#include "tests/support/title_bar.h"
#include "tests/support/window_input.h"
#include "tests/tools/processing/desk_tools.h"
#include "views/twod/view2d.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

class ToolFieldTable : public DeskToolsProgram {
protected:
    void TearDown() override
    {
        controls::SetMenuRunner(nullptr);
        for (CMfiTool* t : std::initializer_list<CMfiTool*> {
                 &ftTool(), &resTool(), &shiftTool(), &spinTool(), &tarriveTool(), &unwrapTool() })
            if (CMfiFrame* f = t->Frame())
                f->close();
        QApplication::processEvents();
        for (const char* slot : { "CFilter", "CFt", "CPipe", "CRes", "CShift", "CSpin", "CTArrive", "CUnwrap" })
            FillToolSlot(slot, nullptr);
        unwrapTool().settings = proc::UnwrapSettings();
    }
    // Non-square planes of a ramp; the program's refresh lists it on the desktop.
    COstData* ramp(const char* name, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    {
        COstData* d = globalDataSpace().NewData(kTypeR4, nx, ny, nz, 1, 1, 1, name);
        d->SetSpacing(1, 1, 1, 1, 1, 1);
        auto* p = static_cast<float*>(d->GetBuffer());
        for (std::uint64_t i = 0; i < d->GetCount(); ++i)
            p[i] = float(0.3 * double(i % nx) - 0.2 * double((i / nx) % ny));
        frame().UpdateViews();
        QApplication::processEvents();
        return d;
    }
    // The tool opened by the main frame's command, with its source window active as the user
    // makes it: the newest data window clicked first, or the desktop's row of the array clicked.
    template <class Form>
    Form* open(int command, CMfiTool& tool, int source, const char* chosen = nullptr)
    {
        const QList<QMdiSubWindow*> windows = frame().MdiArea()->subWindowList(QMdiArea::CreationOrder);
        if (source == CMfi::kSourceWindows) {
            QMdiSubWindow* window = nullptr;
            for (QMdiSubWindow* w : windows)
                if (w != qv::desktop().Frame())
                    window = w;
            if (window)
                ClickTitleBar(window);
        }
        if (source == CMfi::kSourceDesktop) {
            chooseOnDesktop(chosen);
            if (::testing::Test::HasFatalFailure())
                return nullptr;
        }
        EXPECT_TRUE(frame().RunCommand(command));
        QApplication::processEvents();
        if (!tool.Frame())
            return nullptr;
        EXPECT_EQ(tool.SourceKind(), source);
        auto* form = qobject_cast<Form*>(tool.Frame()->widget());
        if (form)
            form->OnDraw();
        front(tool);
        return form;
    }
    // The tool opened as the user does: a 2-D window of the input, a click on its title bar,
    // then the main frame's command (the view's "2d functions" item).
    template <class Form> Form* show(CMfiTool& tool, COstData* input, int command)
    {
        CFrame2d* window = C2d::DisplayWindow(input, 0, 100, 0);
        if (!window)
            return nullptr;
        QApplication::processEvents();
        ClickTitleBar(window);
        if (!frame().RunCommand(command))
            return nullptr;
        QApplication::processEvents();
        if (!tool.Frame())
            return nullptr;
        front(tool);
        return qobject_cast<Form*>(tool.Frame()->widget());
    }
    static void front(CMfiTool& tool)
    {
        QWidget* w = tool.Frame();
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
                sub->showNormal();
                sub->raise();
            }
        w->raise();
        QApplication::processEvents();
    }
    static ExchangedField field(const char* label, FieldKind kind, QLineEdit* edit, QWidget* button,
        std::function<double()> value)
    {
        ExchangedField f;
        f.label = label;
        f.kind = kind;
        f.edit = [edit] { return edit; };
        f.use = [button] {
            ClickThroughWindow(button);
            QApplication::processEvents();
        };
        f.value = std::move(value);
        return f;
    }
};

TEST_F(ToolFieldTable, ResolutionSizesAndShiftPixels)
{
    COstData* a = ramp("a", 5, 4, 1);
    auto* res = open<CFormRes>(CmdToolResolution, resTool(), CMfi::kSourceDesktop, "a");
    ASSERT_NE(res, nullptr);
    ASSERT_TRUE(res->edits[0]->isEnabled());
    const char* axes[6] = { "x", "y", "z", "t", "u", "v" };
    for (int k = 0; k < 6; ++k) {
        ExchangedField f = field(axes[k], FieldKind::Size, res->edits[std::size_t(k)], res->scaleButton,
            [res, k] { return double(res->sizes[std::size_t(k)]); });
        f.base = k < 2 ? "3" : "1";
        // A size that cannot be allocated leaves the array as it was (with the message "sorry,
        // out of memory"), and the refresh shows the array's own size again.
        f.effect = [a, k](double v) { return v > 1e10 ? double(a->GetRes(k)) : v; };
        CheckFieldTable(f, messages);
    }
    EXPECT_EQ(a->GetRes(0), 3u);
    EXPECT_EQ(a->GetRes(1), 3u);

    auto* shift = open<CFormShift>(CmdToolShift, shiftTool(), CMfi::kSourceDesktop, "a");
    ASSERT_NE(shift, nullptr);
    ASSERT_TRUE(shift->pixelsEdit->isEnabled());
    CheckFieldTable(field("pixels", FieldKind::Whole, shift->pixelsEdit, shift->buttons[0],
                        [shift] { return double(shift->pixels); }),
        messages);
}

TEST_F(ToolFieldTable, FourierPagesEchoCentreAndZipLength)
{
    ramp("a", 6, 4, 1);
    auto* ft = open<CFormFt>(CmdToolFt, ftTool(), CMfi::kSourceDesktop, "a");
    ASSERT_NE(ft, nullptr);
    ASSERT_TRUE(ft->applyButton->isEnabled());
    for (int k : { 0, 1 }) {
        ft->sheet->setCurrentIndex(k);
        CPageFt* page = ft->pages[std::size_t(k)];
        for (QCheckBox* box : { page->echoBox, page->zipBox })
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        ASSERT_TRUE(page->echoEdit->isEnabled());
        ASSERT_TRUE(page->zipEdit->isEnabled());
        CheckFieldTable(field("echo center at", FieldKind::Unsigned, page->echoEdit, ft->applyButton,
                            [page] { return double(page->values.echoCentre); }),
            messages);
        CheckFieldTable(field("zip to", FieldKind::Unsigned, page->zipEdit, ft->applyButton,
                            [page] { return double(page->values.zipLength); }),
            messages);
    }
}

TEST_F(ToolFieldTable, SpinDegreesAndSteps)
{
    COstData* in = ramp("vol", 9, 5, 6);
    auto* spin = show<CFormSpin>(spinTool(), in, CmdSpin);
    ASSERT_NE(spin, nullptr);
    ChooseFromMenu(spin->inputButton, "vol");
    ASSERT_EQ(spin->input, in);
    spin->outputEdit->selectAll();
    QTest::keyClicks(spin->outputEdit, "spun");
    ExchangedField degrees = field("degrees", FieldKind::Whole, spin->degreesEdit, spin->spinButton,
        [spin] { return double(spin->params.totalDegrees); });
    degrees.base = "90";
    CheckFieldTable(degrees, messages);
    ExchangedField steps = field("steps", FieldKind::Whole, spin->stepsEdit, spin->spinButton,
        [spin] { return double(spin->params.steps); });
    CheckFieldTable(steps, messages);
    // A count of steps of 0 or below spins nothing.
    for (const char* typed : { "0", "-5" }) {
        TypeThroughWindow(spin->stepsEdit, typed);
        ClickThroughWindow(spin->spinButton);
        EXPECT_EQ(spin->statusLabel->text(), "steps must be > 0") << typed;
    }
}

TEST_F(ToolFieldTable, UnwrapRangeAndThreshold)
{
    COstData* phase = ramp("phase", 12, 8, 2);
    EXPECT_NE(C2d::DisplayWindow(phase, 0, 100, 0), nullptr);
    QApplication::processEvents();
    auto* unwrap = open<CFormUnwrap>(CmdToolUnwrap, unwrapTool(), CMfi::kSourceWindows);
    ASSERT_NE(unwrap, nullptr);
    // The threshold is the user's with a magnitude mask, the bounds for "other".
    ramp("mag", 12, 8, 2);
    ChooseFromMenu(unwrap->magnitudeButton, "mag");
    ASSERT_TRUE(unwrap->applyMaskBox->isEnabled());
    QTest::mouseClick(unwrap->applyMaskBox, Qt::LeftButton);
    unwrap->rangeCombo->setCurrentIndex(unwrap->rangeCombo->count() - 1);
    QApplication::processEvents();
    ASSERT_TRUE(unwrap->minEdit->isEnabled());
    proc::UnwrapSettings& s = unwrapTool().settings;
    ExchangedField min = field("min", FieldKind::Number, unwrap->minEdit, unwrap->unwrapButton,
        [&s] { return double(s.phaseMin); });
    min.base = "-3";
    ExchangedField max = field("max", FieldKind::Number, unwrap->maxEdit, unwrap->unwrapButton,
        [&s] { return double(s.phaseMax); });
    ExchangedField threshold = field("mag threshold", FieldKind::Whole, unwrap->thresholdEdit,
        unwrap->unwrapButton, [&s] { return double(s.threshold); });
    threshold.base = "0";
    for (const ExchangedField& f : { min, max, threshold })
        CheckFieldTable(f, messages);
}

TEST_F(ToolFieldTable, TimeArrivalStartIntervalAndBackground)
{
    auto* arrive = show<CFormTArrive>(tarriveTool(), ramp("series", 6, 4, 1), CmdTimeArrival);
    ASSERT_NE(arrive, nullptr);
    struct Field {
        const char* label;
        QLineEdit* edit;
        float qv::proc::ArrivalParams::*member;
    };
    for (const Field& f : { Field { "start", arrive->startEdit, &qv::proc::ArrivalParams::start },
             Field { "interval", arrive->intervalEdit, &qv::proc::ArrivalParams::interval },
             Field { "bckground from", arrive->fromEdit, &qv::proc::ArrivalParams::from },
             Field { "to", arrive->toEdit, &qv::proc::ArrivalParams::to } })
        CheckFieldTable(field(f.label, FieldKind::Number, f.edit, arrive->applyButton,
                            [arrive, member = f.member] { return double(arrive->params.*member); }),
            messages);
}

TEST_F(ToolFieldTable, AnArrivalIntervalOfZeroMapsNothing)
{
    COstData* in = ramp("series", 6, 4, 1);
    auto* arrive = show<CFormTArrive>(tarriveTool(), in, CmdTimeArrival);
    ASSERT_NE(arrive, nullptr);
    ChooseFromMenu(arrive->inputButton, "series");
    ASSERT_EQ(arrive->input, in);
    arrive->outputEdit->selectAll();
    QTest::keyClicks(arrive->outputEdit, "times");
    for (const char* typed : { "0", "-2", "0.0" }) {
        TypeThroughWindow(arrive->intervalEdit, typed);
        ClickThroughWindow(arrive->applyButton);
        EXPECT_EQ(arrive->statusLabel->text(), "set: interval > 0") << typed;
        EXPECT_EQ(globalDataSpace().FindData("times"), nullptr) << typed;
    }
}

} // namespace
} // namespace qv::test
