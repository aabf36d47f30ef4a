/*
 * Analyses the directions of waves in a 2-D array and draws the result per pixel as a small polar
 * glyph. A changed control is read into the tool's options, marks the stored result or the common
 * scale as stale where it affects them, and redraws the form. The redraw shows the filter, the
 * glyph at the cursor or a grid of glyphs over the image; the last two fetch the angle stack
 * through GetWaveDirections, which calculates only when the stored one no longer fits. The flags
 * writing_, typing_ and analysing_ keep the form's own writes and repaints from starting this path
 * again.
 */
#include "tools/processing/direction/form_wavedir.h"
#include "core/number_read.h"

#include "arrayops/filters/kernels.h"
#include "core/data_space.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "shell/color_ref.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/main_frame.h"
#include "shell/paint_scope.h"
#include "tools/processing/form_parts.h"
#include "views/model/twod_model.h"
#include "views/twod/view2d.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QPushButton>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <tuple>

using namespace qv::proc;

namespace {

// View ids are 1024 to 1027, one for each entry of kViewModes, and the window menu goes on at
// 1028.
constexpr int kFirstViewId = 1024;
constexpr int kFirstPhaseId = 1028;
constexpr int kFirstMagnitudeId = 10014;
const char* const kViewModes[4] = { "no view", "view filter", "view cursor", "view overlay" };
// The angle stack lives in the data space under this name and is looked up each time it is needed,
// as it may be removed or replaced there between two uses.
const char* const kResultName = "quilvar.wave_dir";

// True for a size that can be converted to int as a picture side: 1 to 2147483647. Zero is refused
// too, since it gives no picture.
bool Fits31(std::uint64_t v) { return v > 0 && v <= std::uint64_t(INT_MAX); }

} // namespace

CWaveDir::CWaveDir()
    : CMfiTool(0x20000, "wave direction analysis", "CWaveDir")
{
}

CMfiForm* CWaveDir::CreateForm() { return new CFormWaveDir(this); }

CWaveDir& waveDirTool()
{
    static CWaveDir tool;
    return tool;
}

// Draws the glyph grid onto a view, but only for the array that the form is analysing. sx and sy
// are painter units per data pixel. No mask is handed on, so glyphs appear at masked points as
// well.
void CWaveDir::DrawOverlay(QPainter& painter, const COstData* array, float sx, float sy)
{
    if (!IsDisplayed() || !form || !array || array != form->input)
        return;
    form->DrawGlyphGrid(painter, nullptr, sx, sy);
}

// Takes a cursor point from outside the form. The tool remembers it for any array, while the form
// follows only when the array is its input. PublishCursor is not called, so the 2-D view is not
// made to redraw from here.
void CWaveDir::SetCursorPoint(const COstData* array, std::uint64_t x, std::uint64_t y)
{
    if (!IsDisplayed())
        return;
    cursorX = x;
    cursorY = y;
    if (form && array && array == form->input) {
        form->cursorX = x;
        form->cursorY = y;
        form->toControls();
        form->RedrawPlot();
    }
}

CFormWaveDir::CFormWaveDir(CMfi* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    // The bars show the channels the tool keeps (and analyses with) from its last window.
    const ChoiceRow phase
        = PlaceChannelRow(this, "phase", 8, waveDir().phaseChannel, "inactive", 370);
    const ChoiceRow mag = PlaceChannelRow(this, "mag", 36, waveDir().maskChannel, "", 370);
    // Copies the three controls of each row into the members that the connections and
    // UpdateControls use later.
    std::tie(phaseButton, phaseBar, phaseLabel) = std::tie(phase.button, phase.bar, phase.info);
    std::tie(magnitudeButton, maskBar, magnitudeLabel) = std::tie(mag.button, mag.bar, mag.info);
    typeCombo = new QComboBox(this);
    typeCombo->setGeometry(8, 64, 150, 24);
    typeCombo->addItem("time series");
    typeCombo->addItem("temporal harmonic");
    fullCircleBox = PlaceCheck(this, "full cirle", 166, 66, 90);
    PlaceLabel(this, "start", 8, 94, 34);
    floatEdits[0] = PlaceEdit(this, 44, 92, 56);
    PlaceLabel(this, "end", 106, 94, 30);
    floatEdits[1] = PlaceEdit(this, 136, 92, 56);
    PlaceLabel(this, "steps", 198, 94, 40);
    stepsEdit = PlaceEdit(this, 240, 92, 44);
    PlaceLabel(this, "cut-off", 8, 122, 44);
    floatEdits[2] = PlaceEdit(this, 54, 120, 56);
    floatEdits[3] = PlaceEdit(this, 116, 120, 56);
    PlaceLabel(this, "order", 178, 122, 40);
    orderEdit = PlaceEdit(this, 220, 120, 44);
    PlaceLabel(this, "fov", 8, 150, 30);
    floatEdits[4] = PlaceEdit(this, 40, 148, 56);
    floatEdits[5] = PlaceEdit(this, 102, 148, 56);
    PlaceLabel(this, "n(theta)", 164, 150, 56);
    floatEdits[6] = PlaceEdit(this, 222, 148, 56);
    maskBox = PlaceCheck(this, "mask on", 8, 176, 80);
    smoothBox = PlaceCheck(this, "smooth mask", 90, 176, 100);
    floatEdits[7] = PlaceEdit(this, 192, 174, 56);
    globalBox = PlaceCheck(this, "global scale", 8, 202, 100);
    axisBox = PlaceCheck(this, "show axis", 110, 202, 90);
    PlaceLabel(this, "grid", 8, 228, 30);
    gridXEdit = PlaceEdit(this, 40, 226, 40);
    gridYEdit = PlaceEdit(this, 84, 226, 40);
    PlaceLabel(this, "cursor", 130, 228, 44);
    cursorXEdit = PlaceEdit(this, 176, 226, 50);
    cursorYEdit = PlaceEdit(this, 244, 226, 50);
    const char* arrows[4] = { "+", "-", "+", "-" };
    // Buttons 0 and 1 step x, 2 and 3 step y, with "+" above "-": button 3 lands at 296, 226 + 11
    // = 237. The connections below rely on this order.
    for (std::size_t i = 0; i < 4; ++i) {
        stepButtons[i] = new QPushButton(arrows[i], this);
        stepButtons[i]->setGeometry((i < 2 ? 228 : 296), 226 + 11 * int(i % 2), 14, 11);
    }
    const char* colours[4] = { "axis", "back", "line", "fill" };
    for (std::size_t i = 0; i < 4; ++i) {
        colourButtons[i] = new QPushButton(colours[i], this);
        colourButtons[i]->setGeometry(8 + 56 * int(i), 254, 52, 22);
    }
    viewButton = PlaceMenuButton(this, 240, 256);
    viewLabel = PlaceLabel(this, "view filter", 262, 256, 100);
    plot = new CStaticPlot(this);
    // The width is 352 plus 2 for the border that RedrawPlot takes off again. 352 is a multiple of
    // 4, so the rounding in showCursorGlyph loses no column.
    plot->setGeometry(8, 282, 4 * 88 + 2, 240);
    plot->InitPlot(0x20000, "directional analysis");
    statusLabel = PlaceLabel(this, "", 8, 526, 354);
    copyButton = new QPushButton("copy image", this);
    copyButton->setGeometry(8, 550, 90, 26);
    auto* close = new QPushButton("close", this);
    close->setGeometry(282, 550, 80, 26);
    setMinimumSize(370, 584);
    resize(370, 584);

    connect(phaseButton, &QPushButton::clicked, this,
        [this] { FillWindowMenu(phaseButton, kFirstPhaseId, CMdiView::kKind2d); });
    connect(phaseButton, &CButtonMenu::commandSent, this, [this](int id) { OnPhaseChoice(id); });
    connect(magnitudeButton, &QPushButton::clicked, this, [this] {
        if (!input)
            return;
        magnitudeButton->ResetMenu();
        CDataSpace& space = qv::globalDataSpace();
        int id = kFirstMagnitudeId;
        for (int i = 0; i < space.GetCount(); ++i) {
            COstData* a = space.GetData(i);
            // Only arrays with the input's x and y size can serve as a mask source, because the
            // mask is applied pixel by pixel. Arrays with one of the tested selection bits set are
            // left out.
            if (a && a->GetRes(0) == input->GetRes(0) && a->GetRes(1) == input->GetRes(1)
                && !(a->GetSelection() & 0x1f0000))
                magnitudeButton->AppendMenu(id++, QString::fromUtf8(a->GetName()));
        }
        magnitudeButton->ShowMenu();
    });
    connect(magnitudeButton, &CButtonMenu::commandSent, this,
        [this](int id) { OnMagnitudeChoice(id); });
    connect(viewButton, &QPushButton::clicked, this, [this] {
        viewButton->ResetMenu();
        for (int i = 0; i < 4; ++i)
            viewButton->AppendMenu(kFirstViewId + i, kViewModes[i]);
        viewButton->ShowMenu();
    });
    connect(viewButton, &CButtonMenu::commandSent, this, [this](int id) { OnViewMode(id); });
    // toControls sets the type combo, and currentIndexChanged fires for a change made by the
    // program too. Without the writing_ test, filling the form could start a new analysis.
    auto analysis = [this] {
        if (!writing_)
            OnAnalysisChange();
    };
    auto mask = [this] {
        if (!writing_)
            OnMaskChange();
    };
    auto grid = [this] {
        if (!writing_)
            OnGridChange();
    };
    // A text typed into an edit: what the form writes back meanwhile leaves that edit as the
    // user typed it (a "-" or "n" that begins a number reads as none yet); the next change
    // elsewhere shows the value in effect there.
    auto onTyped = [this](QLineEdit* e, auto react) {
        connect(e, &QLineEdit::textEdited, this, [this, e, react] {
            typing_ = e;
            react();
            typing_ = nullptr;
        });
    };
    connect(typeCombo, &QComboBox::currentIndexChanged, this, analysis);
    connect(fullCircleBox, &QCheckBox::clicked, this, analysis);
    // Edits 0 to 6 enter the analysis. Edit 7, the threshold, acts on the mask alone and is wired
    // to the mask reaction below, which spares a new calculation of the angle stack.
    for (std::size_t i = 0; i < 7; ++i)
        onTyped(floatEdits[i], analysis);
    for (QLineEdit* e : { stepsEdit, orderEdit })
        onTyped(e, analysis);
    onTyped(floatEdits[7], mask);
    for (QCheckBox* c : { maskBox, smoothBox, globalBox })
        connect(c, &QCheckBox::clicked, this, mask);
    connect(axisBox, &QCheckBox::clicked, this, grid);
    for (QLineEdit* e : { gridXEdit, gridYEdit })
        onTyped(e, grid);
    // A typed cursor value, and Enter in a cursor edit (the glyph of the data as they are now).
    for (QLineEdit* e : { cursorXEdit, cursorYEdit }) {
        onTyped(e, [this] {
            if (!writing_)
                OnCursorEdit();
        });
        connect(e, &QLineEdit::returnPressed, this, [this] { OnCursorEdit(); });
    }
    connect(stepButtons[0], &QPushButton::clicked, this, [this] { OnCursorStep(0, true); });
    connect(stepButtons[1], &QPushButton::clicked, this, [this] { OnCursorStep(0, false); });
    connect(stepButtons[2], &QPushButton::clicked, this, [this] { OnCursorStep(1, true); });
    connect(stepButtons[3], &QPushButton::clicked, this, [this] { OnCursorStep(1, false); });
    for (CIqmpTool* bar : { phaseBar, maskBar })
        connect(bar, &CIqmpTool::commandSent, this, [this] {
            clearStatus();
            fromControls();
            CWaveDir& t = waveDir();
            const int phase = phaseBar->GetChannel(), maskChannel = maskBar->GetChannel();
            // Another phase channel changes the angle stack and with it the scale; another mask
            // channel changes only which pixels count for the scale. The comparison must come
            // before the new channels are stored.
            if (phase != t.phaseChannel)
                resultStale = scaleStale = 1;
            if (maskChannel != t.maskChannel)
                scaleStale = 1;
            t.phaseChannel = phase;
            t.maskChannel = maskChannel;
            OnDraw();
        });
    for (std::size_t i = 0; i < 4; ++i)
        connect(colourButtons[i], &QPushButton::clicked, this, [this, i] {
            if (!input)
                return;
            WaveDirOptions& o = options();
            // Same order as the button captions: axis, back, line, fill. The pointers lead into
            // the tool's options, so the chosen colour is stored there directly.
            std::uint32_t* c[4] = { &o.axisColour, &o.backColour, &o.lineColour, &o.fillColour };
            if (CMainFrame* frame = CMainFrame::Instance())
                frame->ChooseColor(*c[i], colourButtons[i], true);
            OnDraw();
        });
    connect(copyButton, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(close, &QPushButton::clicked, this, [this] { handle(20382); });

    typeCombo->setCurrentIndex(0);
    // From here on DrawOverlay and SetCursorPoint of the tool can reach this form.
    waveDir().form = this;
    toControls();
}

WaveDirOptions& CFormWaveDir::options() { return waveDir().options; }
// The cast relies on the form being created by CWaveDir::CreateForm, which passes itself as the
// owner.
CWaveDir& CFormWaveDir::waveDir() { return static_cast<CWaveDir&>(*tool); }

// Empties the visible line but leaves resultNote alone, so the remark of the last analysis can be
// shown again by showResultNote.
void CFormWaveDir::clearStatus()
{
    status.clear();
    statusLabel->setText(QString());
}

void CFormWaveDir::showResultNote()
{
    status = resultNote;
    statusLabel->setText(QString::fromStdString(status));
}

void CFormWaveDir::fromControls()
{
    WaveDirOptions& o = options();
    dataType = typeCombo->currentIndex() == 1 ? 1 : 0;
    o.fullCircle = fullCircleBox->isChecked();
    o.maskOn = maskBox->isChecked();
    o.smoothMask = smoothBox->isChecked();
    o.globalScale = globalBox->isChecked();
    o.showAxis = axisBox->isChecked();
    // The order must match floatEdits and the list in toControls, since the three are paired by
    // index alone.
    float* f[8] = { &o.startAngle, &o.endAngle, &o.cutLow, &o.cutHigh, &o.fovX, &o.fovY,
        &o.ntheta, &o.threshold };
    for (std::size_t i = 0; i < 8; ++i) {
        float v = 0;
        const QString text = floatEdits[i]->text();
        // A shown text may be rounded. With no input, 0.1234567 is written as "0.123457"; reading
        // that back would change the option although the user touched nothing.
        if (!writtenText_[i].isNull() && text == writtenText_[i])
            continue; // as the form wrote it: the value stays exact
        // A null string marks the text as the user's own, so it is parsed on each later read until
        // the form writes this edit again.
        writtenText_[i] = QString();
        if (qv::ScanReal(text.toStdString(), v))
            *f[i] = v; // a text that does not parse keeps the value
    }
    // A text that is not a whole number, such as an empty edit, leaves the old value in place.
    auto readInt = [](QLineEdit* e, int& value) {
        bool ok = false;
        const int v = e->text().trimmed().toInt(&ok);
        if (ok)
            value = v;
    };
    readInt(stepsEdit, o.angles);
    readInt(orderEdit, o.order);
    readInt(gridXEdit, o.gridX);
    readInt(gridYEdit, o.gridY);
    auto readCursor = [](QLineEdit* e, std::uint64_t& value) {
        bool ok = false;
        const qulonglong v = e->text().trimmed().toULongLong(&ok);
        if (ok)
            value = v;
    };
    readCursor(cursorXEdit, cursorX);
    readCursor(cursorYEdit, cursorY);
    // Has to follow the reads above, since it works on the counts just taken from the edits.
    ClampWaveDirCounts(o);
}

// Writes the options and the form's state into the controls, with writing_ raised so that the
// reactions ignore the signals this causes. Edits with user input that fromControls has not read
// yet would be overwritten, which is why the handlers call that first.
void CFormWaveDir::toControls()
{
    writing_ = true;
    const WaveDirOptions& o = options();
    typeCombo->setCurrentIndex(dataType);
    fullCircleBox->setChecked(o.fullCircle);
    maskBox->setChecked(o.maskOn);
    smoothBox->setChecked(o.smoothMask);
    globalBox->setChecked(o.globalScale);
    axisBox->setChecked(o.showAxis);
    const float f[8] = { o.startAngle, o.endAngle, o.cutLow, o.cutHigh, o.fovX, o.fovY, o.ntheta,
        o.threshold };
    // With an input the values are written in its number format; a change of that format
    // writes every edit again, else a text that still reads as its value stays as typed.
    const COstData* formatOf = input;
    // Stays empty while there is no input, so gaining or losing an input counts as a change of
    // format too.
    std::optional<std::string> format;
    if (formatOf)
        format = formatOf->GetNumberFormat();
    const bool reformat = format != editFormat_;
    editFormat_ = format;
    for (std::size_t i = 0; i < 8; ++i) {
        float shown = 0;
        // Passes over the edit being typed in, and a text that already reads as the value: a typed
        // "10.0" is not turned into "10".
        if (floatEdits[i] == typing_
            || (!reformat && qv::ScanReal(floatEdits[i]->text().toStdString(), shown)
                && shown == f[i]))
            continue;
        QString t = QString::number(double(f[i]));
        if (formatOf) {
            std::string text;
            formatOf->FormatValue(text, f[i]);
            t = QString::fromStdString(text);
        }
        floatEdits[i]->setText(t);
        // Remembered so that fromControls can recognise the text as the form's own and keep the
        // exact value.
        writtenText_[i] = t;
    }
    const auto write = [this](QLineEdit* e, const QString& text) {
        // Integer and cursor edits are rewritten each time, apart from the one the user is typing
        // in.
        if (e != typing_)
            e->setText(text);
    };
    write(stepsEdit, QString::number(o.angles));
    write(orderEdit, QString::number(o.order));
    write(gridXEdit, QString::number(o.gridX));
    write(gridYEdit, QString::number(o.gridY));
    write(cursorXEdit, QString::number(qulonglong(cursorX)));
    write(cursorYEdit, QString::number(qulonglong(cursorY)));
    statusLabel->setText(QString::fromStdString(status));
    viewLabel->setText(kViewModes[viewMode]);
    writing_ = false;
}

void CFormWaveDir::OnDraw()
{
    UpdateControls();
    RedrawPlot();
}

void CFormWaveDir::UpdateControls()
{
    qv::KeepShownInput(inputView, input);
    // The tool takes 2-D windows only, so its selection yields a window and never an array:
    // without an input the form takes the first selected 2-D window's array.
    if (!input) {
        if (WindowItem* w = tool->FindCurrentWindow(); w && w->view) {
            inputView = w->view;
            input = w->view->m_data[0];
            // A new input makes both the angle stack and the scale derived from it invalid.
            resultStale = scaleStale = 1;
        }
    }
    phaseLabel->setText("inactive");
    magnitudeLabel->setText(QString());
    const WaveDirOptions& o = options();
    if (input) {
        phaseLabel->setText(QString::fromStdString(Declaration(input)));
        // With the mask on, a magnitude whose x or y size differs from the input's is dropped,
        // since it could not be applied pixel by pixel. With the mask off it is kept, and only its
        // label is blank.
        if (o.maskOn && magnitude && magnitude->GetRes(0) == input->GetRes(0)
            && magnitude->GetRes(1) == input->GetRes(1))
            magnitudeLabel->setText(QString::fromStdString(Declaration(magnitude)));
        else if (o.maskOn)
            magnitude = nullptr;
    } else {
        input = nullptr;
        inputView = nullptr;
    }
    const bool e = input.get() != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*> { viewButton, gridXEdit, gridYEdit,
             typeCombo, maskBox, phaseBar, globalBox, axisBox, floatEdits[2], floatEdits[3],
             orderEdit, floatEdits[4], floatEdits[5], cursorXEdit, cursorYEdit, floatEdits[6],
             stepsEdit, fullCircleBox, copyButton, maskBar })
        w->setEnabled(e);
    for (QWidget* w : std::initializer_list<QWidget*> { magnitudeButton, smoothBox, floatEdits[7] })
        w->setEnabled(e && o.maskOn);
    // Start and end describe a partial range of angles, so they are closed while the full circle
    // is chosen.
    floatEdits[0]->setEnabled(e && !o.fullCircle);
    floatEdits[1]->setEnabled(e && !o.fullCircle);
    phaseBar->setVisible(dataType == 0);
    maskBar->setVisible(o.maskOn != 0);
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t c[4] = { o.axisColour, o.backColour, o.lineColour, o.fillColour };
        // Each button shows its colour as background; an empty style sheet gives back the normal
        // look when there is no input.
        colourButtons[i]->setStyleSheet(
            e ? QString("background-color: %1").arg(qv::ColorOf(c[i]).name()) : QString());
    }
    toControls();
}

// Returns the angle stack for the present input and options, calculating it when needed. The
// result is null without an input, with start not below end, while an analysis is already running,
// and when the calculation or the allocation fails; callers then draw nothing from it.
COstData* CFormWaveDir::GetWaveDirections()
{
    CDataSpace& space = qv::globalDataSpace();
    if (!input)
        return nullptr;
    const WaveDirOptions& o = options();
    COstData* found = space.FindData(kResultName);
    // A kept result is reused only while no setting made it stale and neither the input nor
    // the result itself changed since it was made.
    if (found && !resultStale && resultRead.Current({ input, found }))
        return found;
    // Written as a negated "less than" so that a NaN angle is refused too. The second test stops
    // re-entry: the repaint below may draw a view whose overlay comes back here through
    // DrawOverlay and DrawGlyphGrid.
    if (!(o.startAngle < o.endAngle) || analysing_)
        return nullptr;
    status = "calculating wave directions";
    statusLabel->setText(QString::fromStdString(status));
    COstData result;
    {
        // The status line is drawn now; whatever else that draws waits for this result.
        const QScopedValueRollback<bool> running(analysing_, true);
        qv::RepaintNow(statusLabel);
        if (!ComputeWaveDirections(*input, dataType, waveDir().phaseChannel, o, result, status)) {
            statusLabel->setText(QString::fromStdString(status));
            return nullptr;
        }
    }
    // Looked up again: the array may have gone or come while the analysis ran.
    found = space.FindData(kResultName);
    COstData* target = found ? found : space.NewData(kResultName);
    if (!target) {
        status = "memory error";
        statusLabel->setText(QString::fromStdString(status));
        return nullptr;
    }
    target->NewUndo("quilvar.wave_dir", &result);
    // Noted after NewUndo, as that call changes the target; a note taken earlier would describe
    // the array before the change.
    resultRead.Note({ input, target });
    resultStale = 0;
    resultNote = status;
    showResultNote();
    // Must stay after the note and the cleared flag: the views redrawn here may ask for the
    // directions again and should then find a current result instead of starting another analysis.
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->UpdateViews();
    return target;
}

// Fills mask with one byte per input pixel. False means no input, mask switched off or a mask that
// could not be built, so a caller has to look at maskOn to tell "not wanted" from "failed".
bool CFormWaveDir::GetWaveMask(std::vector<std::uint8_t>& mask)
{
    const WaveDirOptions& o = options();
    if (!input || !o.maskOn)
        return false;
    CDataSpace& space = qv::globalDataSpace();
    if (!BuildWaveMask(magnitude, input->GetRes(0), input->GetRes(1), waveDir().maskChannel, o, mask,
            status)) {
        statusLabel->setText(QString::fromStdString(status));
        return false;
    }
    // A copy of the mask is also put into the data space as "wave_mask". This is an extra: if no
    // memory or no array is to be had, the caller still gets its mask and true.
    COstData bytes;
    bytes.SetTypeRes(qv::kTypeN1, input->GetRes(0), input->GetRes(1), 1, 1, 1, 1);
    if (bytes.Allocate()) {
        std::copy(mask.begin(), mask.end(), static_cast<std::uint8_t*>(bytes.GetBuffer()));
        COstData* target = space.FindData("wave_mask");
        if (!target)
            target = space.NewData("wave_mask");
        if (target)
            target->NewUndo("wave dir", &bytes);
    }
    return true;
}

// Finds the one scale that glyphs share when "global scale" is on, from the unmasked pixels if a
// mask is in use. The value goes into globalScaleValue, which DrawGlyph reads, so this has to run
// before glyphs are drawn in that mode.
void CFormWaveDir::UpdateGlobalScale()
{
    // The scale holds while no setting made it stale and neither the result nor the
    // magnitude that masks it changed since it was found.
    COstData* result = GetWaveDirections();
    // With the mask off the magnitude is noted as null, so changes to it do not force a new scale.
    const COstData* maskSource = options().maskOn ? magnitude.get() : nullptr;
    if (!scaleStale && scaleRead.Current({ result, maskSource }))
        return;
    if (result) {
        std::vector<std::uint8_t> mask;
        const bool masked = options().maskOn && GetWaveMask(mask);
        if (!options().maskOn || masked)
            GlobalScale(*result, masked ? mask.data() : nullptr, globalScaleValue);
    }
    scaleStale = 0;
    scaleRead.Note({ result, maskSource });
}

// Draws one glyph into the cell that starts at left, top and measures w by h. The caller must make
// sure that x and y lie inside the result.
void CFormWaveDir::DrawGlyph(QPainter& painter, const COstData& result, std::uint64_t x,
    std::uint64_t y, double left, double top, double w, double h)
{
    const WaveDirOptions& o = options();
    // The global scale makes glyph sizes comparable between pixels; the pixel's own scale fits
    // each glyph to its cell.
    const float s = o.globalScale ? globalScaleValue : PixelScale(result, x, y);
    if (o.showAxis) {
        painter.setPen(QPen(qv::ColorOf(o.axisColour), 1));
        // The axes leave 5 percent free at both ends: in a cell 100 wide that starts at 0, the
        // horizontal line runs from 95 to 5.
        painter.drawLine(RoundAway(left + 0.95 * w), RoundAway(top + 0.5 * h),
            RoundAway(left + 0.05 * w), RoundAway(top + 0.5 * h));
        painter.drawLine(RoundAway(left + 0.5 * w), RoundAway(top + 0.95 * h),
            RoundAway(left + 0.5 * w), RoundAway(top + 0.05 * h));
    }
    const std::vector<GlyphPoint> pts = GlyphPolyline(result, x, y, o, s, left, top, w, h);
    if (pts.size() < 2)
        return;
    painter.setPen(QPen(qv::ColorOf(o.lineColour), 1));
    QPolygon poly;
    for (const GlyphPoint& p : pts)
        poly << QPoint(p.x, p.y);
    painter.drawPolyline(poly);
}

// Draws a glyph at each grid point that the mask does not exclude. A mask, if given, must have the
// result's x and y size, since it is indexed by x + nx * y.
void CFormWaveDir::DrawGlyphGrid(QPainter& painter, const std::uint8_t* mask, float sx, float sy)
{
    COstData* result = GetWaveDirections();
    if (!result)
        return;
    const WaveDirOptions& o = options();
    if (o.globalScale)
        UpdateGlobalScale();
    const int W = int(float(o.gridX) * sx), H = int(float(o.gridY) * sy);
    const std::uint64_t nx = result->GetRes(0);
    for (const GlyphPoint& p : GlyphGrid(nx, result->GetRes(1), o.gridX, o.gridY)) {
        if (mask && !mask[std::uint64_t(p.x) + nx * std::uint64_t(p.y)])
            continue;
        // Centres the cell on the scaled point. With gridX 16 and sx 2 the cell is 32 wide, and a
        // point at x 24 gets left = 48 - 16 = 32, so the cell reaches from 32 to 64 around 48.
        const int left = int(float(p.x) * sx - float(W / 2));
        const int top = int(float(p.y) * sy - float(H / 2));
        DrawGlyph(painter, *result, std::uint64_t(p.x), std::uint64_t(p.y), left, top, W, H);
    }
}

// Shows the product of the radial and the directional filter as a grey picture. The input supplies
// only the size; its values are not used and no angle stack is calculated. The picture has one
// pixel per data point, and RedrawPlot stretches it to the plot.
bool CFormWaveDir::showFilter(int, int)
{
    if (!input || !Fits31(input->GetRes(0)) || !Fits31(input->GetRes(1)))
        return false;
    const WaveDirOptions& o = options();
    if (std::string fov = WaveDirFovProblem(o); !fov.empty()) {
        status = std::move(fov);
        statusLabel->setText(QString::fromStdString(status));
        return false;
    }
    const std::uint64_t nx = input->GetRes(0), ny = input->GetRes(1);
    std::vector<float> band(nx * ny), wedge(nx * ny);
    RadialBandpass2d(band.data(), nx, ny, 1, 1, o.cutLow, o.cutHigh, o.order);
    // The full circle has no start angle of its own, so the wedge is shown for direction 0.
    DirectionalFilter2d(wedge.data(), nx, ny, o.fovX, o.fovY, o.fullCircle ? 0.0f : o.startAngle,
        o.ntheta);
    if (!plot->CreateBitmap(int(nx), int(ny)))
        return false;
    QImage& image = plot->GetMemDC();
    // The filter is only shown: "quilvar.wave_dir" keeps the angle stack.
    for (std::uint64_t y = 0; y < ny; ++y)
        for (std::uint64_t x = 0; x < nx; ++x) {
            // The fraction is cut off: factors of 0.5 and 0.5 give 255 * 0.25 = 63.75 and so grey
            // 63.
            const int g = int(std::uint32_t(255.0f * band[y * nx + x] * wedge[y * nx + x]) & 0xff);
            image.setPixelColor(int(x), int(y), QColor(g, g, g));
        }
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->UpdateViews();
    return true;
}

// Draws the glyph of the cursor pixel across the whole plot. A cursor outside the result still
// counts as shown, with just the background; false is kept for a missing input or result, a bad
// angle range or a bitmap that cannot be made.
bool CFormWaveDir::showCursorGlyph(int w, int h)
{
    const WaveDirOptions& o = options();
    if (!input)
        return false;
    if (!(o.startAngle < o.endAngle)) {
        status = "set: start angle < end angle";
        statusLabel->setText(QString::fromStdString(status));
        return false;
    }
    COstData* result = GetWaveDirections();
    if (!result)
        return false;
    // The bitmap width is rounded down to a multiple of 4, while the glyph is laid out for the
    // full w.
    if (!plot->CreateBitmap(w & ~3, h))
        return false;
    char text[64];
    std::snprintf(text, sizeof text, " [%" PRIu64 "][%" PRIu64 "]", cursorX, cursorY);
    // The position comes first, then the remark of the analysis if there is one, for example "
    // [12][7]" followed by that remark.
    status = resultNote.empty() ? std::string(text) : std::string(text) + "  " + resultNote;
    statusLabel->setText(QString::fromStdString(status));
    QImage& image = plot->GetMemDC();
    image.fill(qv::ColorOf(o.backColour));
    if (o.globalScale)
        UpdateGlobalScale();
    QPainter painter(&image);
    if (cursorX < result->GetRes(0) && cursorY < result->GetRes(1))
        DrawGlyph(painter, *result, cursorX, cursorY, 0, 0, w, h);
    return true;
}

// Copies the shown 2-D image into the plot, paints masked pixels in the fill colour and lays the
// glyph grid on top. It needs a CView2d as input view, and with the mask on a mask that could be
// built.
bool CFormWaveDir::showOverlay(int, int)
{
    auto* view = dynamic_cast<CView2d*>(inputView.get());
    if (!view || !input || !Fits31(input->GetRes(0)) || !Fits31(input->GetRes(1)))
        return false;
    const int nx = int(input->GetRes(0)), ny = int(input->GetRes(1));
    const WaveDirOptions& o = options();
    std::vector<std::uint8_t> mask;
    if (o.maskOn && !GetWaveMask(mask))
        return false;
    if (!plot->CreateBitmap(nx, ny))
        return false;
    C2d::SetOverlay(14);
    // The view is drawn before its pixels are copied, so that the copy shows the present data and
    // overlay setting.
    view->Draw();
    // Row length in bytes, rounded up to a multiple of 4: 5 pixels need 15 bytes and take 16. The
    // reads below must use the same length or the rows would shift.
    const std::size_t row = (std::size_t(nx) * 3 + 3) / 4 * 4;
    std::vector<unsigned char> rgb(row * std::size_t(ny), 0);
    view->CopyPalToRgb(rgb.data());
    QImage& image = plot->GetMemDC();
    const QColor fill = qv::ColorOf(o.fillColour);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (o.maskOn && !mask[std::size_t(y) * std::size_t(nx) + std::size_t(x)]) {
                image.setPixelColor(x, y, fill);
                continue;
            }
            const unsigned char* b = rgb.data() + std::size_t(y) * row + 3 * std::size_t(x);
            // The bytes lie in the order blue, green, red, so they are swapped for QColor.
            image.setPixelColor(x, y, QColor(b[2], b[1], b[0]));
        }
    QPainter painter(&image);
    // The picture has one pixel per data point, hence the scale of 1 in both directions.
    DrawGlyphGrid(painter, o.maskOn ? mask.data() : nullptr, 1, 1);
    // Building the mask may have changed the status text, so the remark of the analysis is put
    // back.
    showResultNote();
    return true;
}

// Draws the plot for the chosen view. A view that reports false, or "no view", leaves an empty
// area in the back colour, so a picture of earlier settings does not stay visible.
void CFormWaveDir::RedrawPlot()
{
    qv::KeepShownInput(inputView, input);
    const int w = plot->width() - 2, h = plot->height() - 2;
    bool shown = false;
    switch (viewMode) {
    case 1: shown = showFilter(w, h); break;
    case 2: shown = showCursorGlyph(w, h); break;
    case 3: shown = showOverlay(w, h); break;
    default: break;
    }
    if (shown) {
        // The view's bitmap may have the size of the data; it is fitted to the plot here.
        plot->StretchBitmap(w, h);
        return;
    }
    if (plot->CreateBitmap(w, h))
        plot->GetMemDC().fill(qv::ColorOf(options().backColour));
    plot->ShowBitmap();
}

// Passes the form's cursor to the tool and to the 2-D views, then redraws the input's view. The
// overlay setting is shared by the 2-D views, so it is changed just for this redraw and put back
// afterwards.
void CFormWaveDir::PublishCursor()
{
    qv::KeepShownInput(inputView, input);
    if (!inputView)
        return;
    const int saved = C2d::GetOverlay(false);
    C2d::SetOverlay(15);
    waveDir().cursorX = cursorX;
    waveDir().cursorY = cursorY;
    // The 2-D view draws its cross at this point.
    qv::views::twoD().wavePoint[0] = float(cursorX);
    qv::views::twoD().wavePoint[1] = float(cursorY);
    inputView.get()->Redraw(false, false);
    C2d::SetOverlay(saved);
}

void CFormWaveDir::OnPhaseChoice(int id)
{
    clearStatus();
    QString text;
    if (!phaseButton->GetMenuString(id, text))
        return;
    WindowItem* w = qv::globalWindowSpace().FindData(text.toUtf8().constData());
    // If no window of that name is found, both references become null and UpdateControls falls
    // back to the current window.
    inputView = w ? w->view : nullptr;
    input = inputView ? inputView->m_data[0] : nullptr;
    resultStale = scaleStale = 1;
    OnDraw();
}

void CFormWaveDir::OnMagnitudeChoice(int id)
{
    QString text;
    if (!magnitudeButton->GetMenuString(id, text))
        return;
    magnitude = qv::globalDataSpace().FindData(text.toUtf8().constData());
    // The magnitude takes part in the mask but not in the analysis, so the angle stack stays
    // valid.
    scaleStale = 1;
    OnDraw();
}

void CFormWaveDir::OnViewMode(int id)
{
    // viewMode is used as an index into kViewModes, so an id outside the four entries must not get
    // through.
    if (id < kFirstViewId || id > kFirstViewId + 3)
        return;
    clearStatus();
    const int mode = id - kFirstViewId;
    // Leaving the overlay view switches off the overlay that showOverlay set, before the form is
    // drawn in the new mode.
    if (viewMode == 3 && mode != 3)
        C2d::SetOverlay(0);
    viewMode = mode;
    OnDraw();
}

// For settings that the directions depend on: both the angle stack and the scale have to be found
// again. The controls are read before OnDraw, which writes them back.
void CFormWaveDir::OnAnalysisChange()
{
    clearStatus();
    fromControls();
    resultStale = scaleStale = 1;
    OnDraw();
}

// For mask and scale settings: the angle stack is reused and only the common scale is found again.
void CFormWaveDir::OnMaskChange()
{
    clearStatus();
    fromControls();
    scaleStale = 1;
    OnDraw();
}

void CFormWaveDir::clampCursor()
{
    if (!input)
        return;
    // The last valid index is the size minus 1, so a cursor of 12 in an input 10 wide becomes 9. A
    // size of 0 is tested first, because 0 - 1 would wrap to a huge unsigned number.
    cursorX = std::min<std::uint64_t>(cursorX, input->GetRes(0) ? input->GetRes(0) - 1 : 0);
    cursorY = std::min<std::uint64_t>(cursorY, input->GetRes(1) ? input->GetRes(1) - 1 : 0);
}

// Grid, axis and cursor affect the drawing alone, so neither stale flag is set.
void CFormWaveDir::OnGridChange()
{
    clearStatus();
    fromControls();
    clampCursor();
    OnDraw();
}

// Uses the clamped cursor for the glyph and the 2-D view but leaves the edits alone, so the user
// can go on typing.
void CFormWaveDir::OnCursorEdit()
{
    clearStatus();
    fromControls();
    clampCursor();
    RedrawPlot();
    PublishCursor();
}

void CFormWaveDir::OnCursorStep(int axis, bool up)
{
    clearStatus();
    fromControls();
    // The cursor first comes inside the input as it is now (it may have shrunk since the
    // cursor was set); then each control steps its own axis.
    clampCursor();
    std::uint64_t& c = axis == 0 ? cursorX : cursorY;
    // Without an input n is 0 and a step up does nothing. With n = 10 the cursor stops at 9, and a
    // step down stops at 0 instead of wrapping round.
    const std::uint64_t n = input ? input->GetRes(axis) : 0;
    if (up) {
        if (c + 1 < n)
            ++c;
    } else if (c > 0) {
        --c;
    }
    // The buttons changed the number, not the user's typing, so the edits must be rewritten here;
    // the next fromControls would otherwise read the old position back.
    toControls();
    RedrawPlot();
    PublishCursor();
}

void CFormWaveDir::OnCopy()
{
    status = plot->CopyBitmap() ? "copy complete" : "copy failed";
    statusLabel->setText(QString::fromStdString(status));
}
