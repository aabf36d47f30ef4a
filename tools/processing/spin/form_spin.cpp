/*
 * Runs a spin of an input volume from a form and stores the projections in a named output array.
 * The choice handlers and OnDraw keep input, output and their texts in the form's fields;
 * fromControls and toControls move values between those fields and the widgets. OnSpin checks the
 * choices, computes into a separate result while polling the cancel button, and hands the result
 * to the output with an undo entry. The computation blocks the event loop, so progress and the
 * button states are painted by hand.
 */
#include "tools/processing/spin/form_spin.h"
#include "core/number_read.h"

#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "shell/controls/controls.h"
#include "shell/form_exchange.h"
#include "shell/main_frame.h"
#include "shell/paint_scope.h"
#include "tools/processing/form_parts.h"
#include "views/twod/view2d.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace qv::proc;

namespace {

// Base ids of the three popup menus. An axis id is the base plus the axis number, so 1024, 1025
// and 1026 stand for x, y and z.
constexpr int kFirstAxisId = 1024;
constexpr int kSpinFirstOutputId = 1027;
constexpr int kFirstInputId = 10013;

} // namespace

namespace {

// "%f" with the zeros after the last non-zero decimal removed (1.5 -> "1.5", 2 -> "2.").
std::string SpacingText(float v)
{
    // Large enough for any finite float: the greatest has 39 digits before the dot, and with a
    // sign, the dot, six decimals and the closing zero that makes 48 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(v));
    std::string s = text;
    // Trimming is done only when there is a dot, and it stops there, so 10 becomes "10." and keeps
    // its own zero. Texts such as "inf" pass through unchanged.
    if (s.find('.') != std::string::npos)
        while (!s.empty() && s.back() == '0')
            s.pop_back();
    return s;
}

} // namespace

CSpin::CSpin()
    : CMfiTool(0x20000, "spin", "CSpin")
{
}

CMfiForm* CSpin::CreateForm() { return new CFormSpin(this); }

CSpin& spinTool()
{
    static CSpin tool;
    return tool;
}

CFormSpin::CFormSpin(CMfi* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    PlaceInputOutputRows(this, "spin to", 50, 200, 190,
        { inputButton, inputLabel, outputButton, outputEdit, outputLabel });
    PlaceLabel(this, "spin about", 8, 62, 70);
    axisButton = PlaceMenuButton(this, 80, 62);
    axisLabel = PlaceLabel(this, "y", 104, 62, 30);
    PlaceLabel(this, "degrees", 140, 62, 50);
    degreesEdit = PlaceEdit(this, 192, 60, 50);
    PlaceLabel(this, "steps", 250, 62, 40);
    stepsEdit = PlaceEdit(this, 292, 60, 50);
    clockwiseBox = PlaceCheck(this, "clockwise", 8, 90, 100);
    PlaceLabel(this, "data type", 140, 90, 60);
    typeCombo = new QComboBox(this);
    typeCombo->setGeometry(204, 88, 140, 24);
    FillTypeCombo(*typeCombo);
    PlaceLabel(this, "dimensions", 8, 120, 80);
    const char* names[3] = { "x", "y", "z" };
    for (std::size_t i = 0; i < 3; ++i) {
        PlaceLabel(this, names[i], 92 + 84 * int(i), 120, 12);
        spacingEdits[i] = PlaceEdit(this, 106 + 84 * int(i), 118, 64);
        connect(spacingEdits[i], &QLineEdit::textEdited, this, [this] {
            if (!writing_)
                OnSpacingChanged();
        });
    }
    statusLabel = PlaceLabel(this, "", 8, 148, 380);
    spinButton = new QPushButton("do spin", this);
    spinButton->setGeometry(8, 174, 80, 26);
    undoButton = new QPushButton("undo", this);
    undoButton->setGeometry(94, 174, 80, 26);
    cancelButton = new QPushButton("cancel", this);
    cancelButton->setGeometry(180, 174, 80, 26);
    closeButton = new QPushButton("close", this);
    closeButton->setGeometry(306, 174, 80, 26);
    setMinimumSize(394, 208);
    resize(394, 208);

    // The menu is filled anew at each click, so it offers the arrays of that moment. Clearing
    // lastEdited lets the next OnDraw rewrite all three spacing fields from the input.
    connect(inputButton, &QPushButton::clicked, this, [this] {
        lastEdited = 0;
        FillArrayMenu(inputButton, kFirstInputId);
    });
    connect(inputButton, &CButtonMenu::commandSent, this, [this](int id) { OnInputChoice(id); });
    connect(outputButton, &QPushButton::clicked, this, [this] {
        lastEdited = 0;
        FillArrayMenu(outputButton, kSpinFirstOutputId);
    });
    connect(outputButton, &CButtonMenu::commandSent, this, [this](int id) { OnOutputChoice(id); });
    connect(axisButton, &QPushButton::clicked, this, [this] {
        lastEdited = 0;
        axisButton->ResetMenu();
        axisButton->AppendMenu(kFirstAxisId, "x");
        axisButton->AppendMenu(kFirstAxisId + 1, "y");
        axisButton->AppendMenu(kFirstAxisId + 2, "z");
        axisButton->ShowMenu();
    });
    connect(axisButton, &CButtonMenu::commandSent, this, [this](int id) { OnAxisChoice(id); });
    connect(outputEdit, &QLineEdit::textEdited, this, [this] { OnOutputNameChanged(); });
    connect(spinButton, &QPushButton::clicked, this, [this] { OnSpin(); });
    connect(undoButton, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { handle(20382); });

    // The initial update: "n4" offered for a new output, nothing chosen yet.
    typeCombo->setCurrentIndex(qv::kTypeN4);
    toControls();
}

CFormSpin::~CFormSpin() = default;


// The spacings are taken as plain text and not through the exchange, so a half-typed one does not
// make this return false; OnSpacingChanged parses them.
bool CFormSpin::fromControls(bool quiet)
{
    qv::FormExchange x(this, quiet);
    x.Whole(degreesEdit, "degrees", params.totalDegrees);
    x.Whole(stepsEdit, "steps", params.steps);
    params.clockwise = clockwiseBox->isChecked();
    outputName = outputEdit->text().toStdString();
    for (std::size_t i = 0; i < 3; ++i)
        spacingTexts[i] = spacingEdits[i]->text().toStdString();
    return x.Ok();
}

// Overwrites what the user has typed with the form's fields, so a caller that wants to keep edits
// must call fromControls first. writing_ is set meanwhile to keep the spacing handlers from
// treating these writes as edits.
void CFormSpin::toControls()
{
    writing_ = true;
    qv::ShowWhole(degreesEdit, params.totalDegrees);
    qv::ShowWhole(stepsEdit, params.steps);
    clockwiseBox->setChecked(params.clockwise != 0);
    outputEdit->setText(QString::fromStdString(outputName));
    for (std::size_t i = 0; i < 3; ++i)
        spacingEdits[i]->setText(QString::fromStdString(spacingTexts[i]));
    inputLabel->setText(QString::fromStdString(inputText));
    outputLabel->setText(QString::fromStdString(outputText));
    statusLabel->setText(QString::fromStdString(status));
    axisLabel->setText(QString::fromStdString(axisName));
    writing_ = false;
}

void CFormSpin::describeOutput()
{
    // With no array behind the name the label reads, for example, "spin (NULL)"; OnSpin then
    // creates the array under that name.
    outputText = output ? Declaration(output) : outputName + " (NULL)";
}

void CFormSpin::enableControls()
{
    const bool on = input != nullptr && !running;
    for (QWidget* w : std::initializer_list<QWidget*> { stepsEdit, degreesEdit, spacingEdits[0],
             spacingEdits[1], spacingEdits[2], outputEdit, inputLabel, spinButton, undoButton,
             typeCombo })
        w->setEnabled(on);
    cancelButton->setEnabled(input != nullptr && running);
    closeButton->setEnabled(!running);
}

void CFormSpin::OnDraw()
{
    // The current window supplies an input only when none is held, and only if it is a 2-D one. An
    // input chosen earlier stays when another window becomes current.
    if (!input) {
        WindowItem* item = tool->CurrentWindow();
        if (item && item->view && (item->kind & CMdiView::kKind2d))
            input = item->view->m_data[0];
    }
    if (input) {
        inputText = Declaration(input);
        for (int a = 0; a < 3; ++a) {
            spacings[std::size_t(a)] = input->GetSpacingOf(a);
            // lastEdited counts from 1, so the test is against a + 1: the value 3 leaves the z
            // text as typed while x and y are rewritten from the array.
            if (lastEdited != a + 1)
                spacingTexts[std::size_t(a)] = SpacingText(spacings[std::size_t(a)]);
        }
        describeOutput();
    } else {
        inputText = "inactive";
        outputText.clear();
        status.clear();
        input = output = nullptr;
    }
    enableControls();
    toControls();
}

void CFormSpin::OnAxisChoice(int id)
{
    // The range test protects the index into names below: id 1025 gives axis 1 and "y", and any
    // other id outside 1024 to 1026 is ignored.
    if (id < kFirstAxisId || id > kFirstAxisId + 2)
        return;
    params.axis = id - kFirstAxisId;
    const char* names[3] = { "x", "y", "z" };
    axisName = names[params.axis];
    axisLabel->setText(QString::fromStdString(axisName));
}

void CFormSpin::OnInputChoice(int id)
{
    QString text;
    // The menu entry's text is the key for the lookup in the data space. If no array is found, the
    // previous input stays.
    if (!inputButton->GetMenuString(id, text))
        return;
    COstData* a = qv::globalDataSpace().FindData(text.toUtf8().constData());
    if (!a)
        return;
    input = a;
    inputText = Declaration(a);
    OnDraw();
}

void CFormSpin::OnOutputChoice(int id)
{
    QString text;
    if (!outputButton->GetMenuString(id, text))
        return;
    COstData* a = qv::globalDataSpace().FindData(text.toUtf8().constData());
    if (!a)
        return;
    // Reads the fields quietly first, because toControls below would otherwise put back older
    // degrees, steps and spacings. The output name read here is then replaced by the chosen
    // array's name.
    fromControls(true);
    output = a;
    outputText = Declaration(a);
    outputName = a->GetName();
    toControls();
}

void CFormSpin::OnOutputNameChanged()
{
    lastEdited = 0;
    fromControls(true);
    // Runs at each keystroke: a name that matches an array makes it the output, otherwise output
    // is null. Only the label is rewritten, so the cursor in the edit field is not disturbed.
    output = outputName.empty() ? nullptr : qv::globalDataSpace().FindData(outputName.c_str());
    describeOutput();
    outputLabel->setText(QString::fromStdString(outputText));
}

void CFormSpin::OnSpacingChanged()
{
    fromControls(true);
    if (!input)
        return;
    bool any = false;
    for (int a = 0; a < 3; ++a) {
        float v = 0;
        // A field that does not parse is skipped, and the array keeps its spacing on that axis.
        if (!qv::ScanReal(spacingTexts[std::size_t(a)], v))
            continue;
        spacings[std::size_t(a)] = v;
        // SetSpacing takes all six spacings at once, so the present ones are read back and only
        // the one for this axis is replaced.
        float s[6];
        for (int k = 0; k < 6; ++k)
            s[k] = input->GetSpacingOf(k);
        s[a] = v;
        input->SetSpacing(s[0], s[1], s[2], s[3], s[4], s[5]);
        lastEdited = a + 1;
        any = true;
    }
    if (any) {
        input->SetModified(1);
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateViews();
    }
}

// The filter exists only during a run; outside one the answer is false.
bool CFormSpin::PollCancel() { return filter_ && filter_->Poll(); }

void CFormSpin::OnSpin()
{
    lastEdited = 0;
    if (!fromControls())
        return;
    // The combo index is used directly as the type code, so the order of its entries must match
    // the codes. It is applied only to an output created below; an existing array is not retyped
    // here.
    const ElementType outputType = typeCombo->currentIndex();
    CDataSpace& space = qv::globalDataSpace();
    if (!input) {
        status = "no input data";
        toControls();
        return;
    }
    if (outputName.empty()) {
        status = "specify output data";
        toControls();
        return;
    }
    if (!output) {
        output = space.NewData(outputName.c_str());
        if (!output) {
            status = "alloc failed";
            toControls();
            return;
        }
        output->SetType(outputType);
    }
    // Set only after the checks that can return early, because while it is nonzero enableControls
    // keeps the spin and close buttons off and cancel on.
    running = 1;
    status = "spin images";
    enableControls();
    toControls();
    // Paints the disabled controls and the status at once, since the event loop does not run again
    // until the spin has ended.
    repaint();
    // The spin writes here and not into the output, so a failed or cancelled run leaves the
    // output's contents as they were.
    COstData result;
    filter_ = std::make_unique<CancelOnlyFilter>(cancelButton, CancelOnlyFilter::kHold);
    const std::string failure = SpinVolume(*input, params, result,
        [this](int s) {
            if (stepHook)
                stepHook(s);
            status += ".";
            statusLabel->setText(QString::fromStdString(status));
            qv::RepaintNow(statusLabel);
        },
        [this] { return PollCancel(); });
    // Input held back during the run is put back in the queue, which must happen before the filter
    // is destroyed.
    filter_->Requeue();
    filter_.reset();
    if (failure.empty()) {
        output->NewUndo("spin", &result);
        // A window found for the output is told that the sizes may differ now; without one, a new
        // 2-D window is opened.
        if (qv::globalWindowSpace().FindView(output, 0x200000))
            output->SetSizesChanged(1);
        else
            C2d::DisplayWindow(output, 2, 100, 0);
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateAll();
        outputText = Declaration(output);
        status = "spin is completed";
    } else {
        status = failure;
    }
    // Must be cleared before enableControls, which would otherwise leave the form locked.
    running = 0;
    enableControls();
    toControls();
}

void CFormSpin::OnUndo()
{
    lastEdited = 0;
    // Undo works on the output array, not the input. Without one there is nothing to step back,
    // and the status line names the missing output.
    if (output) {
        output->Undo();
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateAll();
        return;
    }
    status = outputName + " is lost";
    statusLabel->setText(QString::fromStdString(status));
}
