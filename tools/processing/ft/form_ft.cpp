/*
 * Runs Fourier transforms on the tool's arrays from a form with one options page per axis. A page
 * keeps its settings in values and copies them to and from its widgets; a click on "ft" is sent to
 * the form through sendToOwner, and the form then relabels the tabs. Applying first validates the
 * active pages, then collects six option sets for each array and passes them to ApplyFt with the
 * one engine held by the tool. activePages, set on each draw, decides which pages count, so OnDraw
 * must have run before an apply can have an effect.
 */
#include "tools/processing/ft/form_ft.h"

#include "core/host.h"
#include "shell/controls/controls.h"
#include "shell/form_exchange.h"
#include "shell/main_frame.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

using namespace qv::proc;

namespace {

constexpr int kCmdPageFt = 25381;
constexpr int kCmdHelp = 25208;
// The index is the axis number and also the page's place in the tab widget.
const char* const kAxes[6] = { "x", "y", "z", "t", "u", "v" };

} // namespace

void ShowFrameworkHelp()
{
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->RunCommand(kCmdHelp);
}

CPageFt::CPageFt(QWidget* parent)
    : QWidget(parent)
{
    auto box = [this](const char* text, int y) {
        auto* c = new QCheckBox(text, this);
        c->setGeometry(8, y, 220, 20);
        return c;
    };
    ftBox = box("ft", 8);
    chopBeforeBox = box("chop before ft", 32);
    chopAfterBox = box("chop after ft", 56);
    inverseBox = box("inverse", 80);
    scaleBox = box("scale ft (divide by root n)", 104);
    echoBox = box("echo center at", 128);
    echoBox->setGeometry(8, 128, 130, 20);
    echoEdit = new QLineEdit(this);
    echoEdit->setGeometry(140, 128, 60, 20);
    zipBox = box("zip to", 152);
    zipBox->setGeometry(8, 152, 130, 20);
    zipEdit = new QLineEdit(this);
    zipEdit->setGeometry(140, 152, 60, 20);
    setMinimumSize(240, 180);
    toControls();
    echoEdit->setEnabled(false);
    // The values are read before the command goes out, so the receiver finds the new state in
    // them. A page without an owner has an empty sendToOwner, hence the test.
    connect(ftBox, &QCheckBox::clicked, this, [this] {
        fromControls();
        if (sendToOwner)
            sendToOwner(kCmdPageFt);
    });
    // The signal is clicked, which setChecked does not emit, so toControls can set the boxes
    // without running these handlers.
    connect(echoBox, &QCheckBox::clicked, this, [this] {
        fromControls();
        echoEdit->setEnabled(values.echoBox != 0);
    });
    connect(zipBox, &QCheckBox::clicked, this, [this] {
        fromControls();
        zipEdit->setEnabled(values.zipBox != 0);
    });
}

void CPageFt::toControls()
{
    ftBox->setChecked(values.ftOn);
    chopBeforeBox->setChecked(values.chopBefore);
    chopAfterBox->setChecked(values.chopAfter);
    inverseBox->setChecked(values.inverse);
    scaleBox->setChecked(values.scale);
    echoBox->setChecked(values.echoBox);
    qv::ShowWhole(echoEdit, values.echoCentre);
    zipBox->setChecked(values.zipBox);
    qv::ShowWhole(zipEdit, values.zipLength);
}

// Check boxes cannot be refused; the result depends on the two number fields alone. The quiet flag
// goes to the exchange, which is what separates reading while the user types from reading for use.
bool CPageFt::fromControls(bool quiet)
{
    qv::FormExchange x(this, quiet);
    values.ftOn = ftBox->isChecked();
    values.chopBefore = chopBeforeBox->isChecked();
    values.chopAfter = chopAfterBox->isChecked();
    values.inverse = inverseBox->isChecked();
    values.scale = scaleBox->isChecked();
    values.echoBox = echoBox->isChecked();
    values.zipBox = zipBox->isChecked();
    x.Whole(echoEdit, "echo center at", values.echoCentre);
    x.Whole(zipEdit, "zip to", values.zipLength);
    return x.Ok();
}

// The result of the quiet read is dropped here, so a caller that must not run with a refused
// number calls UseValues first, as OnApply does.
void CPageFt::GetOptions(CFtOptions& out)
{
    fromControls();
    FillFtOptions(values, out);
}

void CPageFt::EnableControls(bool on)
{
    for (QCheckBox* c :
        { ftBox, chopBeforeBox, chopAfterBox, inverseBox, scaleBox, echoBox, zipBox })
        c->setEnabled(on);
    // An edit is usable only while its own box is ticked, so enabling the page must not simply
    // enable all of its controls.
    echoEdit->setEnabled(on && echoBox->isChecked());
    zipEdit->setEnabled(on && zipBox->isChecked());
}

void CPageFt::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
        ShowFrameworkHelp();
    QWidget::keyPressEvent(event);
}

CFtTool::CFtTool()
    : CMfiTool(511, "ft", "CFt")
{
}

CMfiForm* CFtTool::CreateForm()
{
    return new CFormFt(this);
}

// The tool is built at the first call and is the same object from then on; the form reaches the
// engine and the kind mask through it.
CFtTool& ftTool()
{
    static CFtTool tool;
    return tool;
}

CFormFt::CFormFt(CMfi* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    applyLabel = new QLabel("apply to", this);
    applyLabel->setGeometry(8, 8, 60, 20);
    nameLabel = new QLabel(this);
    nameLabel->setGeometry(70, 8, 240, 20);
    sheet = new QTabWidget(this);
    sheet->setGeometry(4, 32, 320, 220);
    for (int i = 0; i < 6; ++i) {
        // The page is made without a parent; addTab hands it to the tab widget, which then owns
        // it.
        auto* page = new CPageFt;
        page->sendToOwner = [this](int id) { handle(id); };
        pages[std::size_t(i)] = page;
        sheet->addTab(page, QString(kAxes[i]) + " ft off");
    }
    rangeBox = new QCheckBox("update range", this);
    rangeBox->setGeometry(8, 258, 120, 20);
    statusLabel = new QLabel(this);
    statusLabel->setGeometry(8, 282, 316, 20);
    applyButton = new QPushButton("apply", this);
    applyButton->setDefault(true);
    applyButton->setGeometry(8, 308, 80, 26);
    undoButton = new QPushButton("undo", this);
    undoButton->setGeometry(96, 308, 80, 26);
    auto* close = new QPushButton("close", this);
    close->setGeometry(244, 308, 80, 26);
    setMinimumSize(330, 342);
    resize(330, 342);
    connect(applyButton, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(undoButton, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(close, &QPushButton::clicked, this, [this] { handle(20382); });
}

// The first two ids do the same as the apply and undo buttons. Other ids, among them the 20382
// sent by "close", go on to the base class.
bool CFormFt::handle(int id)
{
    switch (id) {
    case 25203:
        OnApply();
        return true;
    case 25206:
        OnUndo();
        return true;
    case kCmdPageFt:
        UpdatePageTabs();
        return true;
    default:
        return CMfiForm::handle(id);
    }
}

void CFormFt::OnInitialUpdate()
{
    CMfiForm::OnInitialUpdate();
    // The display-type bar between the "apply to" label and the name label.
    sift = new CSift(this);
    // If the bar cannot be created, both labels stay where the constructor put them.
    if (sift->Create(this, ftTool().KindMaskField())) {
        sift->AddToolTips();
        sift->Place(applyLabel, nameLabel);
        // Placing the bar can shift the name label, so it is fitted again to the right edge with
        // an 8 pixel margin: at x = 180 in a form 330 wide it gets 142 pixels, and never less than
        // 40.
        nameLabel->resize(std::max(40, width() - nameLabel->x() - 8), nameLabel->height());
    }
}

void CFormFt::OnDraw()
{
    // It is all six pages or none, whatever number of axes the data uses; with 0 the tabs read
    // "inactive" and both buttons are disabled.
    activePages = tool->FindCurrentData() ? 6 : 0;
    std::string name;
    if (activePages)
        tool->DescribeData(name);
    nameLabel->setText(QString::fromStdString(name));
    UpdatePageTabs();
    applyButton->setEnabled(activePages > 0);
    undoButton->setEnabled(activePages > 0);
    status.clear();
    statusLabel->setText(QString());
    rangeBox->setChecked(updateRange != 0);
}

void CFormFt::UpdatePageTabs()
{
    QTabBar* bar = sheet->tabBar();
    for (int i = 0; i < 6; ++i) {
        CPageFt* page = pages[std::size_t(i)];
        if (i >= activePages) {
            sheet->setTabText(i, "inactive");
            page->EnableControls(false);
            // An invalid colour gives the tab its default text colour back, which removes the blue
            // of an axis that was on.
            bar->setTabTextColor(i, QColor());
            continue;
        }
        const bool on = page->ftBox->isChecked();
        sheet->setTabText(i, QString(kAxes[i]) + (on ? " ft on" : " ft off"));
        page->EnableControls(true);
        bar->setTabTextColor(i, on ? QColor(Qt::blue) : QColor());
    }
}

void CFormFt::Apply(COstData& array)
{
    std::array<CFtOptions, 6> options;
    for (int i = 0; i < 6; ++i) {
        // An inactive page is not read at all; its axis gets options that are switched off
        // explicitly.
        if (i < activePages)
            pages[std::size_t(i)]->GetOptions(options[std::size_t(i)]);
        else
            options[std::size_t(i)].Disable();
    }
    std::string failure;
    if (!ApplyFt(array, options, ftTool().engine, status, failure)) {
        // The route depends on the exact text: an allocation failure opens a warning, any other
        // goes to the status bar. Rewording the message in the model without changing it here
        // would send it to the status bar.
        if (failure == "oops, allocation failed")
            qv::host().warning(failure);
        else if (CMainFrame* frame = CMainFrame::Instance())
            frame->SetStatusText(failure);
        return;
    }
    statusLabel->setText(QString::fromStdString(status));
    // Reached only after success, so a failed transform leaves the array's rescale request alone.
    array.SetRescaleRequest(updateRange);
}

void CFormFt::OnApply()
{
    updateRange = rangeBox->isChecked();
    // All active pages are checked before any array is touched. A bad number on the last page
    // therefore stops the run at the start instead of leaving some arrays transformed.
    for (int i = 0; i < activePages; ++i)
        if (!pages[std::size_t(i)]->UseValues())
            return;
    for (int n = 0; n < tool->GetDataCount(); ++n)
        if (COstData* a = tool->GetData(n))
            Apply(*a);
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->UpdateAll();
    // The text set by Apply stands only while the loop runs; it is cleared once the views are
    // updated.
    status.clear();
    statusLabel->setText(QString());
}

void CFormFt::OnUndo()
{
    // The box is read again here, so the undo follows its present state and not that of the last
    // apply.
    updateRange = rangeBox->isChecked();
    tool->UndoAll(updateRange);
}
