/*
 * Unwraps the phase array shown in a 2-D window, optionally guided by a magnitude array, into a
 * named output or in place. The options live in the tool's settings; a change in a widget goes
 * through OnOptionChange, which reads the form into them and calls OnDraw to work out labels and
 * enabled states and write everything back. OnUnwrap gathers the input, region mask and shown
 * position, computes into a separate result while polling cancel, and gives it to the target with
 * an undo entry. The array changed last is remembered for OnUndo. writing_ separates the form's
 * own writes from the user's.
 */
#include "tools/processing/unwrap/form_unwrap.h"
#include "core/number_read.h"

#include "arrayops/roi/roi_model.h"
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
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <tuple>

using namespace qv::proc;

namespace {

// The fixed entry of the magnitude and output menus has an id of its own just below the first
// array id (7016 before 7017, 13008 before 13009), so the choice handlers recognise it by id and
// not by text.
constexpr int kFirstPhaseId = 1024;
constexpr int kUniformId = 7016;
constexpr int kFirstMagnitudeId = 7017;
constexpr int kInplaceId = 13008;
constexpr int kUnwrapFirstOutputId = 13009;
constexpr int kCmdUnwrap = 21056;
const char* const kUniform = "\"uniform quality\"";
const char* const kInplace = "\"inplace\"";

} // namespace

CUnwrap::CUnwrap()
    : CMfiTool(0x20000, "unwrap", "CUnwrap")
{
}

CMfiForm* CUnwrap::CreateForm() { return new CFormUnwrap(this); }

CUnwrap& unwrapTool()
{
    static CUnwrap tool;
    return tool;
}

CFormUnwrap::CFormUnwrap(CMfi* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    // clicked is emitted for the user's action and not by setChecked, so these boxes need no
    // writing_ test in the connection.
    auto check = [this](const char* text, int x, int y, int w) {
        QCheckBox* c = PlaceCheck(this, text, x, y, w);
        connect(c, &QCheckBox::clicked, this, [this] { OnOptionChange(); });
        return c;
    };
    const ChoiceRow phase = PlaceChannelRow(this, "phase", 8, 0, "inactive", 396);
    const ChoiceRow mag = PlaceChannelRow(this, "mag", 36, 2, kUniform, 396);
    const ChoiceRow out = PlaceOutputRow(this, "output", 64, 40, 100, 176, 240, kInplace);
    // Copies the three widget pointers of each row into the members. Both sides of an assignment
    // must name them in the same order.
    std::tie(phaseButton, phaseBar, phaseLabel) = std::tie(phase.button, phase.bar, phase.info);
    std::tie(magnitudeButton, magnitudeBar, magnitudeLabel) = std::tie(mag.button, mag.bar, mag.info);
    std::tie(outputButton, outputEdit, outputInfo) = std::tie(out.button, out.edit, out.info);
    methodCombo = new QComboBox(this);
    methodCombo->setGeometry(8, 92, 170, 24);
    for (const char* m : { "quality guided", "minimum discontinuity", "graph cut" })
        methodCombo->addItem(m);
    do3dBox = check("3d", 186, 94, 50);
    allPlanesBox = check("all planes", 240, 94, 100);
    rangeCombo = new QComboBox(this);
    rangeCombo->setGeometry(8, 122, 170, 24);
    for (int i = 0; i < kUnwrapRangeCount; ++i)
        rangeCombo->addItem(UnwrapRangeText(i));
    PlaceLabel(this, "min", 186, 124, 28);
    minEdit = PlaceEdit(this, 214, 122, 70);
    PlaceLabel(this, "max", 290, 124, 28);
    maxEdit = PlaceEdit(this, 318, 122, 70);
    applyMaskBox = check("apply mask", 8, 152, 100);
    smoothBox = check("smooth mask", 110, 152, 110);
    PlaceLabel(this, "mag threshold", 222, 152, 90);
    thresholdEdit = PlaceEdit(this, 314, 150, 74);
    zeroRadio = new QRadioButton("zero outside mask", this);
    zeroRadio->setGeometry(8, 178, 150, 20);
    blendRadio = new QRadioButton("blend", this);
    blendRadio->setGeometry(160, 178, 80, 20);
    statusLabel = PlaceLabel(this, "", 8, 204, 380);
    unwrapButton = new QPushButton("unwrap", this);
    unwrapButton->setGeometry(8, 230, 80, 26);
    cancelButton = new QPushButton("cancel", this);
    cancelButton->setGeometry(94, 230, 80, 26);
    undoButton = new QPushButton("undo", this);
    undoButton->setGeometry(180, 230, 80, 26);
    closeButton = new QPushButton("close", this);
    closeButton->setGeometry(308, 230, 80, 26);
    setMinimumSize(396, 264);
    resize(396, 264);

    // currentIndexChanged is also emitted when code sets the index. Without the writing_ test,
    // toControls would call OnOptionChange in the middle of its own writes.
    for (QComboBox* c : { methodCombo, rangeCombo })
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!writing_)
                OnOptionChange();
        });
    // editingFinished comes on Return or when the field loses focus, so a number is not read while
    // it is half typed.
    for (QLineEdit* e : { minEdit, maxEdit, thresholdEdit, outputEdit })
        connect(e, &QLineEdit::editingFinished, this, [this] {
            if (!writing_)
                OnOptionChange();
        });
    for (QRadioButton* r : { zeroRadio, blendRadio })
        connect(r, &QRadioButton::clicked, this, [this] { OnOptionChange(); });
    for (CIqmpTool* bar : { phaseBar, magnitudeBar })
        connect(bar, &CIqmpTool::commandSent, this, [this](int) { OnOptionChange(); });
    // The phase is chosen among windows, not arrays, because a run also needs the position shown
    // in the view.
    connect(phaseButton, &QPushButton::clicked, this,
        [this] { FillWindowMenu(phaseButton, kFirstPhaseId, CMdiView::kKind2d); });
    connect(phaseButton, &CButtonMenu::commandSent, this, [this](int id) { OnPhaseChoice(id); });
    // The magnitude and output menus offer only arrays of the input's x and y sizes.
    auto arrays = [this](CButtonMenu* button, int fixedId, const char* fixed, int firstId) {
        button->ResetMenu();
        button->AppendMenu(fixedId, fixed);
        CDataSpace& space = qv::globalDataSpace();
        int id = firstId;
        for (int i = 0; i < space.GetCount(); ++i) {
            COstData* a = space.GetData(i);
            if (!a || IsReservedName(a->GetName()) || (a->GetSelection() & 0x1f0000))
                continue;
            // With no input yet the size test is skipped. With an input of 256 x 256, an array of
            // 256 x 128 is left out, while one with a different number of slices stays.
            if (input && (a->GetRes(0) != input->GetRes(0) || a->GetRes(1) != input->GetRes(1)))
                continue;
            // The id advances only for arrays that are added, so the ids are consecutive and need
            // not match positions in the data space.
            button->AppendMenu(id++, QString::fromUtf8(a->GetName()));
        }
        button->ShowMenu();
    };
    connect(magnitudeButton, &QPushButton::clicked, this,
        [this, arrays] { arrays(magnitudeButton, kUniformId, kUniform, kFirstMagnitudeId); });
    connect(magnitudeButton, &CButtonMenu::commandSent, this,
        [this](int id) { OnMagnitudeChoice(id); });
    connect(outputButton, &QPushButton::clicked, this,
        [this, arrays] { arrays(outputButton, kInplaceId, kInplace, kUnwrapFirstOutputId); });
    connect(outputButton, &CButtonMenu::commandSent, this, [this](int id) { OnOutputChoice(id); });
    connect(unwrapButton, &QPushButton::clicked, this, [this] { OnUnwrap(); });
    connect(undoButton, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { handle(20382); });
    // Setting the index would otherwise call OnOptionChange, which would read the widgets into the
    // settings before toControls has filled them for the first time.
    writing_ = true;
    rangeCombo->setCurrentIndex(rangeIndex);
    writing_ = false;
    toControls();
}

CFormUnwrap::~CFormUnwrap() = default;

// The settings belong to the tool, so they do not depend on the form's lifetime. The cast relies
// on the form being created by CUnwrap::CreateForm, which passes its own tool.
UnwrapSettings& CFormUnwrap::settings() { return static_cast<CUnwrap&>(*tool).settings; }

bool CFormUnwrap::handle(int id)
{
    if (id == kCmdUnwrap) {
        OnUnwrap();
        return true;
    }
    return CMfiForm::handle(id);
}

// Writes straight into the tool's settings. The combo and check box choices are stored even when a
// number is refused and the result is false.
bool CFormUnwrap::fromControls(bool quiet)
{
    qv::FormExchange x(this, quiet);
    UnwrapSettings& s = settings();
    s.method = methodCombo->currentIndex();
    rangeIndex = rangeCombo->currentIndex();
    x.Number(minEdit, "min", s.phaseMin);
    x.Number(maxEdit, "max", s.phaseMax);
    x.Whole(thresholdEdit, "mag threshold", s.threshold);
    s.applyMask = applyMaskBox->isChecked();
    s.smooth = smoothBox->isChecked();
    // 1 stands for blend and 0 for zero outside the mask; toControls uses the same coding.
    s.outside = blendRadio->isChecked() ? 1 : 0;
    s.allPlanes = allPlanesBox->isChecked();
    s.do3d = do3dBox->isChecked();
    s.phaseChannel = phaseBar->GetChannel();
    s.magnitudeChannel = magnitudeBar->GetChannel();
    outputName = outputEdit->text().toStdString();
    return x.Ok();
}

void CFormUnwrap::toControls()
{
    writing_ = true;
    const UnwrapSettings& s = settings();
    methodCombo->setCurrentIndex(s.method);
    rangeCombo->setCurrentIndex(rangeIndex);
    qv::ShowNumber(minEdit, s.phaseMin);
    qv::ShowNumber(maxEdit, s.phaseMax);
    qv::ShowWhole(thresholdEdit, s.threshold);
    applyMaskBox->setChecked(s.applyMask);
    smoothBox->setChecked(s.smooth);
    (s.outside ? blendRadio : zeroRadio)->setChecked(true);
    allPlanesBox->setChecked(s.allPlanes);
    do3dBox->setChecked(s.do3d);
    outputEdit->setText(QString::fromStdString(outputName));
    statusLabel->setText(QString::fromStdString(status));
    writing_ = false;
}

void CFormUnwrap::OnDraw()
{
    // Brings input and inputView into step with what is still shown. Only when no input is left
    // does the current window supply a new pair.
    qv::KeepShownInput(inputView, input);
    if (!input) {
        WindowItem* item = tool->FindCurrentWindow();
        if (item && item->view) {
            inputView = item->view;
            input = item->view->m_data[0];
        }
    }
    // The labels start with their texts for no choice and are overwritten below where an array is
    // present.
    phaseLabel->setText("inactive");
    magnitudeLabel->setText(kUniform);
    outputInfo->setText(kInplace);
    const bool e = input.get() != nullptr;
    if (e) {
        phaseLabel->setText(QString::fromStdString(Declaration(input)));
        if (magnitude)
            magnitudeLabel->setText(QString::fromStdString(Declaration(magnitude)));
        else
            magnitude = nullptr;
        if (output)
            outputInfo->setText(QString::fromStdString(Declaration(output)));
        else {
            output = nullptr;
            outputInfo->setText(outputName.empty() ? QString(kInplace)
                                                   : QString::fromStdString(outputName + " (NULL)"));
        }
        // The hint is withheld during a run, because OnUnwrap sets its own status and then calls
        // this method to switch the buttons.
        if (!running)
            status = "f7 in data window to unwrap";
    } else {
        status.clear();
        input = nullptr;
        inputView = nullptr;
    }
    UnwrapSettings& s = settings();
    // The mask controls form a chain: "apply mask" needs an input and a magnitude, and the
    // smoothing, threshold and outside choices also need "apply mask" to be checked.
    const bool mag = e && magnitude.get();
    for (QWidget* w : std::initializer_list<QWidget*> { magnitudeButton, outputButton,
             allPlanesBox, methodCombo, rangeCombo, outputEdit })
        w->setEnabled(e);
    // Method 2 is the third combo entry, "graph cut"; with the other two the 3d box is off.
    do3dBox->setEnabled(e && s.method == 2);
    applyMaskBox->setEnabled(mag);
    for (QWidget* w : std::initializer_list<QWidget*> { smoothBox, thresholdEdit, zeroRadio,
             blendRadio })
        w->setEnabled(mag && s.applyMask);
    // "close" closes the tool whether or not it has an input; only a run holds it back.
    closeButton->setEnabled(!running);
    unwrapButton->setEnabled(e && !running);
    undoButton->setEnabled(e && !running);
    cancelButton->setEnabled(e && running);
    // Only the last range entry lets min and max be typed.
    const bool other = rangeIndex == kUnwrapRangeCount - 1;
    minEdit->setEnabled(e && other);
    maxEdit->setEnabled(e && other);
    // Runs before toControls so that the fields show the limits that belong to the selected range.
    if (e)
        UnwrapRangePreset(rangeIndex, s.phaseMin, s.phaseMax);
    toControls();
}

void CFormUnwrap::OnOptionChange()
{
    if (writing_)
        return;
    // Read quietly, since the user is still working on the form; OnUnwrap makes the reading that
    // reports refusals.
    fromControls(true);
    if (!outputName.empty())
        output = qv::globalDataSpace().FindData(outputName.c_str());
    OnDraw();
}

void CFormUnwrap::OnPhaseChoice(int id)
{
    QString text;
    if (!phaseButton->GetMenuString(id, text))
        return;
    phaseLabel->setText("inactive");
    status.clear();
    WindowItem* w = qv::globalWindowSpace().FindData(text.toUtf8().constData());
    // Cleared before the new window is used. If the lookup found none, OnDraw sees no input and
    // falls back to the current window.
    input = nullptr;
    inputView = nullptr;
    if (w && w->view) {
        // View and array are set together: OnUnwrap takes the data from input and the shown
        // position from inputView, and the two must belong to each other.
        inputView = w->view;
        input = w->view->m_data[0];
    }
    OnDraw();
}

void CFormUnwrap::OnMagnitudeChoice(int id)
{
    if (id == kUniformId) {
        magnitude = nullptr;
    } else {
        QString text;
        if (!magnitudeButton->GetMenuString(id, text))
            return;
        // A name that is no longer found gives null, which has the same effect as choosing uniform
        // quality.
        COstData* a = qv::globalDataSpace().FindData(text.toUtf8().constData());
        // Only arrays of the input's x and y sizes are read as magnitudes.
        if (a && input && (a->GetRes(0) != input->GetRes(0) || a->GetRes(1) != input->GetRes(1)))
            a = nullptr;
        magnitude = a;
    }
    OnDraw();
}

void CFormUnwrap::OnOutputChoice(int id)
{
    if (id == kInplaceId) {
        // The name is cleared as well, because OnUnwrap decides by the name whether to work in
        // place.
        output = nullptr;
        outputName.clear();
    } else {
        QString text;
        if (!outputButton->GetMenuString(id, text))
            return;
        output = qv::globalDataSpace().FindData(text.toUtf8().constData());
        if (output)
            outputName = output->GetName();
    }
    OnDraw();
}

// False outside a run, when there is no filter to ask.
bool CFormUnwrap::PollCancel() { return filter_ && filter_->Poll(); }

void CFormUnwrap::OnUnwrap()
{
    if (!fromControls())
        return;
    CDataSpace& space = qv::globalDataSpace();
    // The input's window may have closed since the form was drawn: then there is nothing to
    // unwrap.
    if (!qv::KeepShownInput(inputView, input)) {
        status.clear();
        toControls();
        return;
    }
    UnwrapSettings& s = settings();
    // The name decides the target: an existing array is used again, a new one is made only if none
    // has that name, and an empty name means the input itself is changed.
    if (!outputName.empty()) {
        output = space.FindData(outputName.c_str());
        if (!output && !(output = space.NewData(outputName.c_str()))) {
            status = "memory error";
            toControls();
            return;
        }
    } else {
        output = nullptr;
    }
    UnwrapInput in;
    in.phase = input;
    in.magnitude = magnitude;
    // Declared outside the block because in.roi may point into its data, which must stay alive
    // until RunUnwrap returns.
    qv::PlaneMask roi;
    if (C2d::RoiDefined()) {
        roi = qv::roiModel().GetMaskForKind(CMdiView::kKind2d, *input);
        // A mask of other x and y sizes is ignored: with an input of 256 x 256 and a mask of 128 x
        // 128, in.roi is not set.
        if (roi && roi.nx == input->GetRes(0) && roi.ny == input->GetRes(1))
            in.roi = roi.data();
    }
    // inputView can be used here because KeepShownInput succeeded above.
    for (int k = 0; k < 4; ++k)
        in.shown[std::size_t(k)] = inputView->m_position[k];
    // Set before OnDraw, which then enables cancel, disables unwrap, undo and close, and leaves
    // the status line alone.
    running = 1;
    status = input->GetName();
    OnDraw();
    repaint();
    filter_ = std::make_unique<CancelOnlyFilter>(cancelButton, CancelOnlyFilter::kDrop);
    // The run fills this array and not the target, so after a failure an in-place input still
    // holds its old phase.
    COstData result;
    std::string unfinished;
    const std::string failure = RunUnwrap(in, s, output != nullptr, result,
        [this](const std::string& text) {
            if (stepHook && text == ".")
                stepHook();
            // A single dot is added to the line and any other text replaces it: "a", ".", "."
            // shows "a..".
            status = text == "." ? status + text : text;
            statusLabel->setText(QString::fromStdString(status));
            qv::RepaintNow(statusLabel);
        },
        [this] { return PollCancel(); }, &unfinished);
    filter_.reset();
    running = 0;
    if (failure.empty()) {
        // Without an output array the result goes into the input. The undo entry made below is
        // what OnUndo steps back.
        COstData* target = output ? output : input;
        target->NewUndo("unwrap", &result);
        // Kept apart from output, so undo still reaches this array after the user has chosen
        // another output.
        lastChanged = target;
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateViews();
    }
    // A run whose unwrapper stopped at its bound is not complete: its line stays.
    const std::string text
        = !failure.empty() ? failure : !unfinished.empty() ? unfinished : "complete";
    // OnDraw puts the usual hint into the status, so the outcome is stored after it and shown by
    // toControls.
    OnDraw();
    status = text;
    toControls();
}

void CFormUnwrap::OnUndo()
{
    // The array the last run changed: an output array, or the input in place.
    COstData* target = lastChanged ? lastChanged.get() : input.get();
    // Before any completed run the input is the one stepped back; with neither array, only the
    // refresh below takes place.
    if (target)
        target->Undo();
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->UpdateAll();
}
