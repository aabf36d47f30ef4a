/*
 * Resamples the selected arrays to six sizes, one per axis, and can undo the result. A redraw
 * loads the sizes from the current array; the user then types or steps them, and the scale button
 * reads the controls back, checks them and runs the chosen method on one array after another. The
 * sizes and the range flag are the state shared by these steps, so each handler calls fromControls
 * before using them and toControls after changing them. The kind mask and the FFT engine belong to
 * the tool object instead, outside the form.
 */
#include "tools/processing/resolution/form_res.h"

#include "core/host.h"
#include "shell/controls/controls.h"
#include "shell/form_exchange.h"
#include "shell/main_frame.h"
#include "shell/paint_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using namespace qv::proc;

namespace {

// Indexed by axis number, 0 for x to 5 for v. The same strings label the rows and name the fields
// in the exchange, so their order must match the sizes array.
const char* const kAxes[6] = { "x", "y", "z", "t", "u", "v" };

} // namespace

CRes::CRes()
    : CMfiTool(511, "resolution", "CRes")
{
}

CMfiForm* CRes::CreateForm() { return new CFormRes(this); }

// One tool is built on the first call and shared from then on, so its kind mask and engine keep
// their state when a form is closed.
CRes& resTool()
{
    static CRes tool;
    return tool;
}

CFormRes::CFormRes(CMfi* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    applyLabel = new QLabel("apply to", this);
    applyLabel->setGeometry(8, 8, 60, 20);
    nameLabel = new QLabel(this);
    nameLabel->setGeometry(70, 8, 290, 20);
    // Rows are 28 pixels apart: z, axis 2, sits at 36 + 56 = 92. The two 11-pixel buttons stacked
    // at y and y + 11 fill the 22-pixel height of the edit.
    for (int a = 0; a < 6; ++a) {
        const std::size_t i = std::size_t(a);
        const int y = 36 + 28 * a;
        auto* l = new QLabel(kAxes[a], this);
        l->setGeometry(8, y, 16, 22);
        edits[i] = new QLineEdit(this);
        edits[i]->setGeometry(28, y, 90, 22);
        upButtons[i] = new QPushButton("+", this);
        upButtons[i]->setGeometry(120, y, 18, 11);
        downButtons[i] = new QPushButton("-", this);
        downButtons[i]->setGeometry(120, y + 11, 18, 11);
        connect(upButtons[i], &QPushButton::clicked, this, [this, a] { StepSize(a, true); });
        connect(downButtons[i], &QPushButton::clicked, this, [this, a] { StepSize(a, false); });
    }
    methodCombo = new QComboBox(this);
    methodCombo->setGeometry(150, 36, 200, 24);
    // Both the order and the wording matter: StepSize passes the index on as the method, while
    // OnScale compares the text. An entry moved or reworded here has to be changed there as well.
    for (const char* m : { "pixel replication", "linear interpolation", "fft chop", "fft smooth" })
        methodCombo->addItem(m);
    methodCombo->setCurrentIndex(kResLinear);
    rangeBox = new QCheckBox("update range", this);
    rangeBox->setGeometry(150, 68, 160, 20);
    statusLabel = new QLabel(this);
    statusLabel->setGeometry(8, 208, 350, 20);
    scaleButton = new QPushButton("do scale", this);
    scaleButton->setGeometry(8, 234, 90, 26);
    undoButton = new QPushButton("undo", this);
    undoButton->setGeometry(106, 234, 80, 26);
    auto* close = new QPushButton("close", this);
    close->setGeometry(278, 234, 80, 26);
    setMinimumSize(366, 268);
    resize(366, 268);
    connect(scaleButton, &QPushButton::clicked, this, [this] { OnScale(); });
    connect(undoButton, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(close, &QPushButton::clicked, this, [this] { handle(20382); });
    toControls();
}

// The bar is made here and not in the constructor because fitting it in moves widgets that the
// constructor has already placed.
void CFormRes::OnInitialUpdate()
{
    CMfiForm::OnInitialUpdate();
    // The display-type bar between the "apply to" label and the name label.
    sift = new CSift(this);
    if (sift->Create(this, resTool().KindMaskField())) {
        sift->AddToolTips();
        sift->Place(applyLabel, nameLabel);
        nameLabel->resize(std::max(40, width() - nameLabel->x() - 8), nameLabel->height());
        // The bar is taller than the label row it joins: the rows below move down clear of it
        // (it would cover the x row's buttons and take their clicks).
        const int clear = sift->geometry().bottom() + 6 - edits[0]->y();
        // For example, a bar whose bottom is at 43 gives 43 + 6 - 36 = 13, so the x row goes from
        // 36 to 49 and the other rows keep their spacing. A bar that already ends clear of the x
        // row moves nothing.
        if (clear > 0) {
            for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != sift && w != applyLabel && w != nameLabel)
                    w->move(w->x(), w->y() + clear);
            setMinimumSize(width(), height() + clear);
            resize(width(), height() + clear);
            FitFrame();
        }
    }
}

// The range flag is read even when a size was refused, so a caller may ignore the result if the
// flag is all it needs.
bool CFormRes::fromControls()
{
    qv::FormExchange x(this);
    for (std::size_t i = 0; i < 6; ++i)
        x.Whole(edits[i], kAxes[i], sizes[i]);
    updateRange = rangeBox->isChecked();
    return x.Ok();
}

void CFormRes::toControls()
{
    for (std::size_t i = 0; i < 6; ++i)
        edits[i]->setText(QString::number(qulonglong(sizes[i])));
    rangeBox->setChecked(updateRange != 0);
    statusLabel->setText(QString::fromStdString(status));
}

// Scaling runs inside a button handler, so the event loop cannot paint until it ends; the
// immediate repaint is what makes the progress text visible.
void CFormRes::showStatus(const std::string& text)
{
    status = text;
    statusLabel->setText(QString::fromStdString(status));
    qv::RepaintNow(statusLabel);
}

// Sizes typed but not yet applied are overwritten by those of the current array. With no current
// array the old numbers stay in view, but the controls that act on data are disabled.
void CFormRes::OnDraw()
{
    current = tool->FindCurrentData();
    std::string name;
    if (current) {
        for (int a = 0; a < 6; ++a)
            sizes[std::size_t(a)] = current->GetRes(a);
        tool->DescribeData(name);
    }
    nameLabel->setText(QString::fromStdString(name));
    const bool on = current != nullptr;
    for (std::size_t i = 0; i < 6; ++i) {
        edits[i]->setEnabled(on);
        upButtons[i]->setEnabled(on);
        downButtons[i]->setEnabled(on);
    }
    scaleButton->setEnabled(on);
    undoButton->setEnabled(on);
    methodCombo->setEnabled(on);
    status.clear();
    toControls();
}

// The edits are read first so that the step starts from what the user typed. The array's own
// resolution goes along as the reference for the step, and a refused entry leaves everything as it
// is.
void CFormRes::StepSize(int axis, bool up)
{
    if (!fromControls())
        return;
    if (current && axis >= 0 && axis < 6) {
        const std::size_t i = std::size_t(axis);
        sizes[i] = StepResSize(methodCombo->currentIndex(), current->GetRes(axis), sizes[i], up);
    }
    status.clear();
    toControls();
}

// The namespace must be spelled out in this and the next two methods, since the member hides the
// free function of the same name.
bool CFormRes::PixelReplicate(COstData& array)
{
    showStatus(std::string(array.GetName()) + "..pixel replicate..");
    return qv::proc::PixelReplicate(array, sizes);
}

bool CFormRes::LinearScale(COstData& array)
{
    showStatus(std::string(array.GetName()) + "..linear interpolating..");
    return qv::proc::LinearScale(array, sizes);
}

// Both FFT entries of the method list come here and show the same status text; only the smooth
// flag tells them apart.
bool CFormRes::FftScale(COstData& array, bool smooth)
{
    showStatus(std::string(array.GetName()) + "..sinc interpolating..");
    return qv::proc::FftScale(array, sizes, smooth, resTool().engine);
}

void CFormRes::OnScale()
{
    if (!fromControls())
        return;
    // All six sizes are checked before the first array is touched, so a zero on one axis leaves
    // the data unchanged.
    for (std::uint64_t s : sizes)
        if (s == 0) {
            status = "resolution must be > 0";
            toControls();
            return;
        }
    const QString method = methodCombo->currentText();
    for (int n = 0; n < tool->GetDataCount(); ++n) {
        COstData* a = tool->GetData(n);
        if (!a)
            continue;
        bool ok = false;
        // The last branch takes both FFT methods: "fft chop" arrives with smooth false and "fft
        // smooth" with true.
        if (method == "pixel replication")
            ok = PixelReplicate(*a);
        else if (method == "linear interpolation")
            ok = LinearScale(*a);
        else
            ok = FftScale(*a, method == "fft smooth");
        // A failure does not stop the loop. Arrays already scaled keep their new sizes, and the
        // next one is still tried.
        if (ok)
            a->SetRescaleRequest(updateRange);
        else
            qv::host().warning("sorry, out of memory");
    }
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->UpdateAll();
    status.clear();
    toControls();
}

void CFormRes::OnUndo()
{
    // The result is ignored on purpose: undo needs only the range flag, and a bad size in an edit
    // must not block it.
    fromControls();
    status.clear();
    statusLabel->setText(QString());
    tool->UndoAll(updateRange);
}
