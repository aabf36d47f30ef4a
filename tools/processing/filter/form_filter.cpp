/*
 * Edits the settings of a filter, plots its response along one axis and applies it to the arrays
 * selected for the tool. Most changes pass through fromControls into params and its companion
 * members, after which OnDraw rebuilds the controls for the method, writes the values back and
 * redraws the plot. The number fields are the exception: OnParameterEdited stores them one by one.
 * Applying takes one of three routes, for nonlinear filters, apodizing windows and kernel
 * convolutions, and the last two also leave their coefficients in the array "filt_coef".
 */
#include "tools/processing/filter/form_filter.h"
#include "core/number_read.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/mdi_view.h"
#include "core/type_convert.h"
#include "core/window_space.h"
#include "shell/color_ref.h"
#include "shell/controls/controls.h"
#include "shell/controls/plot_controls.h"
#include "shell/main_frame.h"
#include "tools/processing/form_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace qv::proc;

namespace {

// The position is the axis number used throughout: "z" is index 2 in params, in GetRes and in
// viewAxis.
const char* const kAxisNames[6] = { "x", "y", "z", "t", "u", "v" };

// The plane of the array shown by the first view that shows it; false when none does.
bool ShownPlane(const COstData& array, std::uint64_t& plane)
{
    CMdiView* view = qv::globalWindowSpace().FindView(&array, 0xE00000);
    if (!view)
        return false;
    const char* p = view->CurrentPlane(&array);
    const char* base = static_cast<const char*>(array.GetBuffer());
    const std::uint64_t bytes = array.GetBytesXy();
    // Rules out a division by zero, and a pointer below the buffer, whose negative offset would
    // turn into a huge unsigned number.
    if (!p || !base || bytes == 0 || p < base)
        return false;
    // The byte offset of the shown plane divided by the size of a plane: 12288 bytes into the
    // buffer with planes of 4096 bytes is plane 3. An offset beyond the last plane fails the test
    // below, though plane has been written by then.
    plane = std::uint64_t(p - base) / bytes;
    return plane < array.GetPlaneCount();
}

} // namespace

CFilter::CFilter()
    : CMfiTool(511, "filter", "CFilter")
{
}

CMfiForm* CFilter::CreateForm()
{
    return new CFormFilter(this);
}

CFilter& filterTool()
{
    static CFilter tool;
    return tool;
}

CFormFilter::CFormFilter(CMfi* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    auto check = [this](const char* text, int x, int y, int w) {
        QCheckBox* c = PlaceCheck(this, text, x, y, w);
        // clicked comes from the user and not from setChecked, so toControls can set these boxes
        // without starting a new round of changes.
        connect(c, &QCheckBox::clicked, this, [this] { OnOptionChanged(); });
        return c;
    };
    applyLabel = PlaceLabel(this, "apply to", 8, 8, 60);
    nameLabel = PlaceLabel(this, "", 70, 8, 330);
    methodCombo = new QComboBox(this);
    methodCombo->setGeometry(8, 34, 170, 24);
    typeCombo = new QComboBox(this);
    typeCombo->setGeometry(184, 34, 110, 24);
    optionCombo = new QComboBox(this);
    optionCombo->setGeometry(300, 34, 110, 24);
    for (int r = 0; r < 3; ++r)
        rowLabels[std::size_t(r)] = PlaceLabel(this, "", 8, 92 + 26 * r, 50);
    for (int a = 0; a < 6; ++a) {
        const std::size_t i = std::size_t(a);
        const int x = 62 + 58 * a;
        applyBoxes[i] = check(kAxisNames[a], x, 64, 50);
        for (int r = 0; r < 3; ++r) {
            auto* e = new QLineEdit(this);
            e->setGeometry(x, 92 + 26 * r, 42, 22);
            // textEdited fires for typing but not for setText, so filling the fields from params
            // does not come back as an edit.
            connect(e, &QLineEdit::textEdited, this, [this, a, r] { OnParameterEdited(a, r); });
            edits[i][std::size_t(r)] = e;
        }
        upButtons[i] = new QPushButton("+", this);
        upButtons[i]->setGeometry(x + 42, 92, 14, 11);
        connect(upButtons[i], &QPushButton::clicked, this, [this, a] { StepParameter(a, true); });
        downButtons[i] = new QPushButton("-", this);
        downButtons[i]->setGeometry(x + 42, 103, 14, 11);
        connect(
            downButtons[i], &QPushButton::clicked, this, [this, a] { StepParameter(a, false); });
        viewButtons[i] = new QPushButton(kAxisNames[a], this);
        viewButtons[i]->setCheckable(true);
        viewButtons[i]->setGeometry(x, 172, 42, 22);
        connect(viewButtons[i], &QPushButton::clicked, this, [this, a] { OnViewAxis(a); });
    }
    dbBox = check("plot db", 8, 200, 90);
    fixBox = check("fix data resolution", 100, 200, 160);
    // Placed without a handler, as it changes neither the plot nor the other controls; the next
    // fromControls picks it up.
    rangeBox = PlaceCheck(this, "update range", 262, 200, 120);
    allPlanesBox = check("all planes", 8, 224, 100);
    plot = new CStaticPlot(this);
    plot->setGeometry(8, 250, 404, 170);
    statusLabel = PlaceLabel(this, "", 8, 426, 404);
    applyButton = new QPushButton("apply to data", this);
    applyButton->setGeometry(8, 452, 120, 26);
    undoButton = new QPushButton("undo", this);
    undoButton->setGeometry(136, 452, 80, 26);
    auto* close = new QPushButton("close", this);
    close->setGeometry(330, 452, 80, 26);
    setMinimumSize(420, 486);
    resize(420, 486);

    // The item index is used directly as params.method, so this order must agree with the values
    // of kApodize, kNonlinear, kFir and kConvolution.
    for (const char* m :
        { "apodizing window", "nonlinear filter", "fir filter", "other convolutions" })
        methodCombo->addItem(m);
    methodCombo->setCurrentIndex(params.method);
    connect(methodCombo, &QComboBox::activated, this, [this] { OnMethodChanged(); });
    connect(typeCombo, &QComboBox::activated, this, [this] { OnOptionChanged(); });
    connect(optionCombo, &QComboBox::activated, this, [this] { OnOptionChanged(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { OnApplyToData(); });
    connect(undoButton, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(close, &QPushButton::clicked, this, [this] { handle(20382); });
}

void CFormFilter::OnInitialUpdate()
{
    CMfiForm::OnInitialUpdate();
    // The display-type bar between the "apply to" label and the name label.
    sift = new CSift(this);
    if (sift->Create(this, filterTool().KindMaskField())) {
        sift->AddToolTips();
        sift->Place(applyLabel, nameLabel);
        nameLabel->resize(std::max(40, width() - nameLabel->x() - 8), nameLabel->height());
    }
    plot->InitPlot(0x10000, "filter");
    status.clear();
}

// The order matters. current is looked up first because the other steps read it, and
// UpdateControls fills the type and option lists before toControls selects entries in them.
// OnMethodChanged relies on the current found here.
void CFormFilter::OnDraw()
{
    current = tool->FindCurrentData();
    UpdateControls();
    toControls();
    DrawResponse();
}

void CFormFilter::toControls()
{
    loading_ = true;
    statusLabel->setText(QString::fromStdString(status));
    for (std::size_t i = 0; i < 6; ++i) {
        applyBoxes[i]->setChecked(params.apply[i] != 0);
        const float* rows[3] = { &params.row1[i], &params.row2[i], &params.row3[i] };
        for (std::size_t r = 0; r < 3; ++r) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", double(*rows[r]));
            // The field being typed in is left alone; otherwise an unfinished "1." would turn into
            // "1" under the user's hands.
            if (!edits[i][r]->hasFocus())
                edits[i][r]->setText(text);
        }
    }
    dbBox->setChecked(plotDb != 0);
    fixBox->setChecked(params.fixResolution != 0);
    rangeBox->setChecked(updateRange != 0);
    allPlanesBox->setChecked(allPlanes != 0);
    methodCombo->setCurrentIndex(params.method);
    if (params.type >= 0 && params.type < typeCombo->count())
        typeCombo->setCurrentIndex(params.type);
    if (params.option >= 0 && params.option < optionCombo->count())
        optionCombo->setCurrentIndex(params.option);
    loading_ = false;
}

// Leaves out the number fields: they show only the six significant digits of %g, and reading them
// back would round the values in params.
void CFormFilter::fromControls()
{
    for (std::size_t i = 0; i < 6; ++i)
        params.apply[i] = applyBoxes[i]->isChecked() ? 1 : 0;
    plotDb = dbBox->isChecked();
    params.fixResolution = fixBox->isChecked();
    updateRange = rangeBox->isChecked();
    allPlanes = allPlanesBox->isChecked();
    params.method = methodCombo->currentIndex();
    // An empty combo box reports index -1, which must not replace the stored type. The same goes
    // for the option, whose list is empty for the convolutions.
    if (typeCombo->count() > 0)
        params.type = typeCombo->currentIndex();
    if (optionCombo->count() > 0)
        params.option = optionCombo->currentIndex();
}

void CFormFilter::UpdateControls()
{
    loading_ = true;
    const bool have = current != nullptr;
    std::string name;
    if (have) {
        tool->DescribeData(name);
        // With no view found for the array there is no shown plane to filter, so the form switches
        // to all planes. The switch stays on when a view turns up later.
        if (!qv::globalWindowSpace().FindView(current, 0x1F0000))
            allPlanes = 1;
    }
    typeCombo->clear();
    optionCombo->clear();
    const char* labels[3] = { "", "", "" };
    if (have) {
        QStringList types, options;
        // Each method with options remembers its own choice, and params.option is overwritten from
        // that memory on every pass. A new choice therefore has to go through storeOption before
        // this runs, or it is lost.
        switch (params.method) {
        case kApodize:
            types = { "bartlett", "blackman", "hanning", "hamming", "gaussian", "fermi" };
            options = { "right sided", "left sided", "symmetric" };
            params.option = savedSide;
            labels[0] = "center";
            labels[1] = "width";
            break;
        case kNonlinear:
            types = { "maximum", "median", "minimum" };
            options = { "sort on i", "sort on q", "sort on mag", "sort on phase" };
            params.option = savedKey;
            labels[0] = "points";
            break;
        case kFir:
            types = { "bartlett", "blackman", "hanning", "hamming", "no-window" };
            options = { "hi-pass", "lo-pass" };
            params.option = savedPass;
            labels[0] = "points";
            labels[1] = "cutoff";
            break;
        default:
            types = { "mean", "gaussian" };
            labels[0] = "points";
            break;
        }
        typeCombo->addItems(types);
        optionCombo->addItems(options);
        // The type lists differ in length, so the index is brought into range before it is tested
        // below: a 5 carried over to the three nonlinear types becomes 2, "minimum".
        params.type = std::clamp<std::int32_t>(params.type, 0, std::int32_t(types.size()) - 1);
        // Index 5 is "fermi", the one window with a third parameter; the enabling of the third row
        // below tests the same number.
        if (params.method == kApodize && params.type == 5)
            labels[2] = "trans";
        if (params.method == kConvolution && params.type == 1)
            labels[1] = "width";
        // Filtering a single plane needs the resolution kept, since ApplyToArray convolves the
        // whole array when it is not. The box is disabled in that mode for the same reason.
        if (!allPlanes)
            params.fixResolution = 1;
    }
    nameLabel->setText(QString::fromStdString(name));
    for (std::size_t r = 0; r < 3; ++r)
        rowLabels[r]->setText(labels[r]);
    const int m = params.method;
    for (QWidget* w : std::initializer_list<QWidget*> {
             methodCombo, typeCombo, applyButton, undoButton, allPlanesBox })
        w->setEnabled(have);
    optionCombo->setEnabled(have && m != kConvolution);
    dbBox->setEnabled(have && (m == kFir || m == kConvolution));
    rangeBox->setEnabled(have && m != kApodize);
    fixBox->setEnabled(have && m != kApodize && allPlanes);
    for (std::size_t i = 0; i < 6; ++i) {
        const bool on = have && params.apply[i];
        applyBoxes[i]->setEnabled(have);
        viewButtons[i]->setEnabled(have);
        // The six view buttons are separate toggles; setting each from viewAxis makes them act as
        // a group with one pressed.
        viewButtons[i]->setChecked(int(i) == viewAxis);
        edits[i][0]->setEnabled(on);
        upButtons[i]->setEnabled(on);
        downButtons[i]->setEnabled(on);
        // The second row is the width of a window or of a gaussian convolution, or the cutoff of a
        // fir filter; the other cases have no use for it.
        edits[i][1]->setEnabled(
            on && (m == kApodize || m == kFir || (m == kConvolution && params.type == 1)));
        edits[i][2]->setEnabled(on && m == kApodize && params.type == 5);
    }
    loading_ = false;
}

// Files the option under the method it belongs to. The convolutions have no options, so nothing is
// kept for them.
void CFormFilter::storeOption()
{
    if (params.method == kApodize)
        savedSide = params.option;
    else if (params.method == kFir)
        savedPass = params.option;
    else if (params.method == kNonlinear)
        savedKey = params.option;
}

void CFormFilter::OnOptionChanged()
{
    if (loading_)
        return;
    fromControls();
    // Must precede OnDraw, where UpdateControls reloads params.option from the saved values.
    storeOption();
    status.clear();
    OnDraw();
}

void CFormFilter::OnMethodChanged()
{
    if (loading_)
        return;
    fromControls();
    std::uint64_t sizes[6];
    if (current)
        for (int a = 0; a < 6; ++a)
            sizes[a] = current->GetRes(a);
    // storeOption is left out on purpose of order: params.method is already the new method while
    // the option list still belongs to the old one, so storing would file the old choice under the
    // wrong method. Without a current array sizes is unset, and null is passed instead.
    ResetForMethod(params, params.method, current ? sizes : nullptr);
    status.clear();
    OnDraw();
}

void CFormFilter::OnViewAxis(int axis)
{
    // Set before the redraw, which also presses the button again if the click landed on the axis
    // already shown and released it.
    viewAxis = axis;
    OnOptionChanged();
}

void CFormFilter::StepParameter(int axis, bool up)
{
    viewAxis = axis;
    // Loads the controls first, since toControls below writes all of them and would otherwise undo
    // a change not yet read, such as "update range".
    fromControls();
    float& v = params.row1[std::size_t(axis)];
    v = StepPoints(params.method, v, up);
    toControls();
    OnOptionChanged();
}

// Runs at every keystroke, so unfinished input is normal. Empty text, a trailing blank, zero,
// negative and non-finite values return early and leave the last good value in params; "2.5" is
// stored and plotted at once. Only the plot is redrawn, so the text under the cursor is not
// rewritten.
void CFormFilter::OnParameterEdited(int axis, int row)
{
    if (loading_)
        return;
    const std::string text = edits[std::size_t(axis)][std::size_t(row)]->text().toStdString();
    float value = 0;
    const bool whole = !text.empty() && text.back() != ' ' && text.back() != '\t';
    if (!whole || !qv::ParseReal(text, value) || !(value > 0) || !std::isfinite(value))
        return;
    std::array<float, 6>* rows[3] = { &params.row1, &params.row2, &params.row3 };
    (*rows[row])[std::size_t(axis)] = value;
    viewAxis = axis;
    DrawResponse();
}

// All arrays share the one name, so after a run over several the coefficients of the last one
// stand in "filt_coef", each stored through its own "filter" undo step. The copy is made before
// the undo step, so a failure there returns quietly with the stored coefficients unchanged.
void CFormFilter::storeFilterCoef(const COstData& kernel)
{
    COstData* coef = qv::globalDataSpace().FindOrNewData("filt_coef");
    if (!coef)
        return;
    COstData copy;
    try {
        ElementCopier::CopyArray(copy, kernel);
    } catch (...) {
        return;
    }
    coef->NewUndo("filter", &copy);
    coef->SetModified(1);
}

void CFormFilter::ApplyToArray(COstData& array)
{
    status = array.GetName();
    status += " filtering..";
    statusLabel->setText(QString::fromStdString(status));
    // Emptied once the label shows the progress note, so that text found in status afterwards is a
    // message about this array. OnApplyToData depends on this.
    status.clear();
    std::uint64_t plane = 0;
    // With all planes on, no view is asked and plane stays 0. Otherwise an array whose shown plane
    // cannot be found is not filtered.
    const bool shown = allPlanes || ShownPlane(array, plane);
    try {
        if (params.method == kNonlinear) {
            if (shown)
                allPlanes ? NonlinearArray(array, params, status)
                          : NonlinearPlane(array, params, plane, status);
        } else if (params.method == kApodize) {
            COstData coef;
            const bool done = !shown ? false
                : allPlanes          ? ApodizeArray(array, params, coef, status)
                                     : ApodizePlane(array, params, plane, coef, status);
            // done is also false when the array was skipped, so shown is tested to warn only about
            // a window that failed.
            if (done)
                storeFilterCoef(coef);
            else if (shown)
                qv::host().warning("ran out of memory");
        } else {
            COstData kernel;
            BuildKernel(kernel, params, array);
            if (shown) {
                // Without a fixed resolution the convolution covers the whole array, even with
                // "all planes" off; ConvolvePlane is not told about the resolution at all.
                if (allPlanes || !params.fixResolution)
                    ConvolveArray(array, kernel, params.fixResolution, status);
                else
                    ConvolvePlane(array, kernel, plane, status);
            }
            // Reached also when no shown plane was found: the kernel is stored although the array
            // was not filtered.
            storeFilterCoef(kernel);
        }
    } catch (const char* text) {
        // Only thrown C strings end here; other exception types travel on to the caller. A null
        // text is replaced by the memory message.
        qv::host().warning(text ? text : "ran out of memory");
    }
    array.SetRescaleRequest(updateRange);
}

void CFormFilter::OnApplyToData()
{
    fromControls();
    std::string failures;
    for (int n = 0; n < tool->GetDataCount(); ++n)
        if (COstData* a = tool->GetData(n)) {
            ApplyToArray(*a);
            // Keeps the latest non-empty message, since the next array clears status. If the
            // second of three arrays reports something, that text is still shown after the third
            // succeeds.
            if (!status.empty())
                failures = status;
        }
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->UpdateAll();
    status = failures;
    toControls();
    DrawResponse();
}

void CFormFilter::OnUndo()
{
    fromControls();
    tool->UndoAll(updateRange);
}

void CFormFilter::DrawResponse()
{
    const int w = plot->width() - 2, h = plot->height() - 2;
    plot->CreateBitmap(w, h);
    plot->UpdateColors();
    plot->FillBackground(QRect(0, 0, w, h));
    // Maximum, median and minimum are not linear and have no transfer function, so the plot stays
    // at its background.
    if (!current || params.method == kNonlinear) {
        plot->ShowBitmap();
        return;
    }
    const std::uint64_t n = current->GetRes(viewAxis);
    std::vector<float> values;
    FilterParams p = params;
    try {
        // An apodizing window is plotted as its profile over the n points of the axis; the
        // convolutions are plotted as the frequency response of their kernel, in decibels if
        // asked.
        if (p.method == kApodize)
            values = ApodizeProfile(p, viewAxis, n);
        else
            values = TransferPoints(ResponseKernel(p, viewAxis, n), n, plotDb != 0);
    } catch (...) {
        qv::host().warning("ran out of memory");
        plot->ShowBitmap();
        return;
    }
    QImage& image = plot->GetMemDC();
    if (image.isNull()) {
        plot->ShowBitmap();
        return;
    }
    QPainter painter(&image);
    const QFont font = qv::controls::FontFromRecord(plot->m_axisFont);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // The layout code measures labels through this callback and an untyped pointer, so the pointer
    // handed over with it must be a QFontMetrics.
    const TextWidth width = [](const std::string& text, const void* f) {
        return static_cast<const QFontMetrics*>(f)->horizontalAdvance(QString::fromStdString(text));
    };
    // Used for the "k-max" label alone, whose width is passed to TransferAxes because the normal
    // metrics would misjudge it.
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    bold.setItalic(true);
    // The window profile may use the whole image, while the transfer plot keeps 8 pixels free on
    // each side: a 402 by 168 image leaves 386 by 152.
    const ResponseAxes axes = p.method == kApodize
        ? ApodizeAxes(n, 0, 0, image.width(), image.height(), width, &metrics, metrics.height())
        : TransferAxes(n, plotDb != 0, values, 8, 8, image.width() - 16, image.height() - 16, width,
            &metrics, metrics.height(), QFontMetrics(bold).horizontalAdvance("k-max"));
    const int th = metrics.height();
    const int len = axes.tickLength;
    painter.setPen(qv::ColorOf(plot->m_axisColor));
    if (p.method == kApodize) {
        painter.drawLine(axes.left, axes.bottom, axes.left, axes.top);
        for (const AxisTick& t : axes.yTicks) {
            painter.drawLine(axes.left, t.pos, axes.left - len, t.pos);
            painter.drawText(QRect(axes.left - len - 200, t.pos - th / 2, 200, th),
                Qt::AlignRight | Qt::AlignTop, QString::fromStdString(t.label));
        }
    } else {
        plot->DrawYAxis(painter, axes.left, axes.bottom, axes.top, axes.lo, axes.hi, axes.step);
        // DrawYAxis has had the painter and may leave another pen in it, so the axis color is set
        // again.
        painter.setPen(qv::ColorOf(plot->m_axisColor));
    }
    painter.drawLine(axes.left, axes.bottom, axes.right, axes.bottom);
    for (const AxisTick& t : axes.xTicks) {
        // The label text itself selects the bold font, so it has to match the text the axis model
        // produces.
        const bool kmax = t.label == "k-max";
        painter.setFont(kmax ? bold : font);
        painter.drawLine(t.pos, axes.bottom, t.pos, axes.bottom - len);
        // A centered label gets 100 pixels on either side of its tick. A right-aligned one ends at
        // the tick: at position 390 its box starts at 190.
        const QRect box = t.rightAligned ? QRect(t.pos - 200, axes.bottom + len, 200, th)
                                         : QRect(t.pos - 100, axes.bottom + len, 200, th);
        painter.drawText(box, (t.rightAligned ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignTop,
            QString::fromStdString(t.label));
    }
    painter.setPen(qv::ColorOf(plot->m_lineColor));
    const std::vector<PlotPixel> px = CurvePixels(values, axes.intervals, axes.left, axes.right,
        axes.curveTop, axes.curveBottom, axes.curveLo, axes.curveHi);
    // Joins neighbouring points, starting at the second; an empty curve draws nothing, and a
    // single point, which has no segment, is drawn as a dot below.
    for (std::size_t k = 1; k < px.size(); ++k)
        painter.drawLine(px[k - 1].x, px[k - 1].y, px[k].x, px[k].y);
    if (px.size() == 1)
        painter.drawPoint(px[0].x, px[0].y);
    // Ends the painting before ShowBitmap, as the painter would otherwise stay active on the image
    // until the function returns.
    painter.end();
    plot->ShowBitmap();
}
