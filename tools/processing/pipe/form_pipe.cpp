/*
 * Collects measurements that views report and appends them as rows or columns to a named output
 * array. Views call CPipe::Write, which drops a record unless the pipe is live and the current
 * window and chosen measure match the writer; Append then creates the array if needed and stores
 * the selected columns. CFormPipe edits the same state: its handlers change a setting and end in
 * UpdateStatus, which copies the controls into the state and decides whether the pipe is live.
 * OnDraw must set the window, its kind and the output pointer before that decision, because
 * UpdateStatus reads them.
 */
#include "tools/processing/pipe/form_pipe.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "tools/processing/form_parts.h"
#include "views/base/view_base.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace qv::proc;

namespace {

// Menu ids of the output arrays start here; OnPipeToChoice turns an id back into the array's name
// through the menu text.
constexpr int kFirstOutputId = 1024;

// Gives 1 for a 1-D window, 2 for a 2-D one and 0 for no window or another kind. The 1-D flag is
// tested first and wins if both are set.
int KindOf(const WindowItem* item)
{
    if (!item)
        return 0;
    if (item->kind & CMdiView::kKind1d)
        return 1;
    if (item->kind & CMdiView::kKind2d)
        return 2;
    return 0;
}

} // namespace

CPipe::CPipe()
    : CMfiTool(0x30000, "pipe", "CPipe")
{
}

CMfiForm* CPipe::CreateForm() { return new CFormPipe(this); }

// The one tool instance, built at the first call, so it does not depend on the order in which
// static objects of other units are set up.
CPipe& pipeTool()
{
    static CPipe tool;
    return tool;
}

// A record that does not fit is dropped without a message, so views may report measurements
// without asking whether a pipe is connected. The writer's name fixes both a window kind and a
// measure index, and both must match what the form has selected.
void CPipe::Write(const std::string& writer, const double* values, int count)
{
    int kind = 0, index = 0;
    if (!FindPipeWriter(writer, kind, index) || !IsDisplayed() || state.live != 1)
        return;
    WindowItem* item = CurrentWindow();
    if (!item || !item->view || KindOf(item) != kind)
        return;
    if ((kind == 1 ? state.mode1d : state.mode2d) != index)
        return;
    // The view's stored position serves as the default; a CViewBase supplies its own z and t
    // instead.
    float z = float(item->view->m_position[0]), t = float(item->view->m_position[1]);
    if (auto* view = dynamic_cast<CViewBase*>(item->view)) {
        z = view->PositionZ();
        t = view->PositionT();
    }
    const PipeMode* mode = PipeModeOf(kind, index);
    const std::vector<float> record = PipeRecord(*mode, values, count, z, t);
    Append(int(record.size()), record.data());
}

// m is the number of values in the record. Without a selected column nothing is stored and no
// array is created.
void CPipe::Append(int m, const float* values)
{
    if (SelectedColumns(state.columns, m) == 0)
        return;
    CDataSpace& space = qv::globalDataSpace();
    try {
        // The array is made at the first record, not when the pipe is connected. The chosen data
        // type is applied just here, so an array that already exists keeps its own type.
        if (!output) {
            output = space.NewData(state.outputName.c_str());
            // The text thrown here is not shown: the handler below catches everything and gives
            // one warning for a failed creation and a failed append alike.
            if (!output)
                throw "memory error";
            output->SetType(state.outputType);
        }
        PipeAppend(*output, state.layout, state.columns, values, m);
    } catch (...) {
        qv::host().warning("sorry, out of memory");
        return;
    }
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->UpdateAll();
}

CFormPipe::CFormPipe(CMfi* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    PlaceLabel(this, "input", 8, 8, 40);
    inputLabel = PlaceLabel(this, "", 50, 8, 330);
    PlaceLabel(this, "pipe to", 8, 34, 50);
    pipeToButton = PlaceMenuButton(this, 60, 34);
    outputEdit = PlaceEdit(this, 82, 32, 110);
    outputLabel = PlaceLabel(this, "", 200, 34, 180);
    PlaceLabel(this, "output in", 8, 62, 60);
    layoutCombo = new QComboBox(this);
    layoutCombo->setGeometry(70, 60, 90, 24);
    PlaceLabel(this, "data type", 170, 62, 60);
    typeCombo = new QComboBox(this);
    typeCombo->setGeometry(232, 60, 140, 24);
    measureCombo = new QComboBox(this);
    measureCombo->setGeometry(8, 90, 220, 24);
    // Labels are 35 wide and 37 apart, so column 2 starts at 8 + 74 = 82 and no two overlap.
    // OnColumnClick relies on that when it stops at the first hit.
    for (int j = 0; j < kPipeColumns; ++j) {
        QLabel* l = PlaceLabel(this, "", 8 + 37 * j, 122, 35);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameStyle(QFrame::Panel | QFrame::Raised);
        columnLabels[std::size_t(j)] = l;
    }
    statusLabel = PlaceLabel(this, "", 8, 150, 370);
    connectButton = new QPushButton("connect pipe", this);
    connectButton->setGeometry(8, 176, 110, 26);
    undoButton = new QPushButton("undo", this);
    undoButton->setGeometry(126, 176, 80, 26);
    auto* close = new QPushButton("close", this);
    close->setGeometry(298, 176, 80, 26);
    setMinimumSize(386, 210);
    resize(386, 210);

    connect(connectButton, &QPushButton::clicked, this, [this] { OnConnect(); });
    connect(undoButton, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(close, &QPushButton::clicked, this, [this] { handle(20382); });
    // textEdited is sent for typing but not for setText. With textChanged, the name written by
    // toControls would come back as an edit and connect the pipe.
    connect(outputEdit, &QLineEdit::textEdited, this, [this] { OnOutputNameChange(); });
    connect(pipeToButton, &QPushButton::clicked, this, [this] { FillArrayMenu(pipeToButton, kFirstOutputId); });
    connect(pipeToButton, &CButtonMenu::commandSent, this, [this](int id) { OnPipeToChoice(id); });
    // Filling a combo box also sends currentIndexChanged, so filling_ marks changes made by the
    // code and keeps them from being taken as a user's choice.
    connect(measureCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            OnModeChange();
    });
    connect(layoutCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            OnModeChange();
    });
    connect(typeCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            OnTypeChange();
    });

    // The initial update: a fresh output name, "n4", the stored layout, no column.
    CPipe& p = pipe();
    p.output = nullptr;
    p.state.live = 0;
    p.state.outputName.clear();
    filling_ = true;
    FillTypeCombo(*typeCombo);
    // The index is used directly as a type code, here and in OnTypeChange, so the entries must
    // stay in the order of the type codes.
    typeCombo->setCurrentIndex(qv::kTypeN4);
    p.state.outputType = qv::kTypeN4;
    layoutCombo->addItem("columns");
    layoutCombo->addItem("rows");
    layoutCombo->setCurrentIndex(p.state.layout);
    filling_ = false;
    p.state.columns.fill(0);
}

// The cast holds because CPipe::CreateForm passes the pipe itself as the owner.
CPipe& CFormPipe::pipe() { return static_cast<CPipe&>(*tool); }

void CFormPipe::toControls()
{
    inputLabel->setText(QString::fromStdString(inputText));
    outputLabel->setText(QString::fromStdString(outputText));
    statusLabel->setText(QString::fromStdString(status));
    // The edit is written when the text differs and left alone otherwise, since setText moves the
    // cursor to the end and would disturb someone typing in the middle of the name.
    if (outputEdit->text().toStdString() != pipe().state.outputName)
        outputEdit->setText(QString::fromStdString(pipe().state.outputName));
    connectButton->setText(connected ? "disconnect pipe" : "connect pipe");
}

void CFormPipe::OnDraw()
{
    CPipe& p = pipe();
    WindowItem* item = tool->CurrentWindow();
    currentWindow = item;
    filling_ = true;
    if (item) {
        const int kind = KindOf(item);
        // The measure list is rebuilt when the window kind changes, not at every draw. The measure
        // last used for that kind is selected again, or none if its index is past the end of the
        // list.
        if (kind != lastKind) {
            lastKind = kind;
            measureCombo->clear();
            for (int i = 0; i < PipeModeCount(kind); ++i)
                measureCombo->addItem(PipeModeOf(kind, i)->text);
            const int stored = kind == 1 ? p.state.mode1d : p.state.mode2d;
            measureCombo->setCurrentIndex(stored < measureCombo->count() ? stored : -1);
        }
        auto* view = item->view ? dynamic_cast<CViewBase*>(item->view) : nullptr;
        inputText = view ? view->DescribeWindow() : std::string(item->name);
    } else {
        lastKind = 0;
        measureCombo->clear();
        inputText.clear();
    }
    filling_ = false;
    // The output is looked up by name at every draw because the array may have been deleted or
    // created since; a pointer kept from before could be stale.
    p.output = p.state.outputName.empty() ? nullptr
                                          : qv::globalDataSpace().FindData(p.state.outputName.c_str());
    if (p.output)
        p.output->GetDeclaration(outputText);
    else
        outputText = p.state.outputName + " (NULL)";
    UpdateStatus();
    UpdateColumns();
}

// connected is what the user asked for, live is whether records are accepted now. live is cleared
// first and then set from ComputePipeStatus, so a connected pipe can still be idle.
void CFormPipe::UpdateStatus()
{
    CPipe& p = pipe();
    p.state.live = 0;
    p.state.layout = layoutCombo->currentIndex() == 1 ? 1 : 0;
    const int measure = measureCombo->currentIndex();
    // The measure is stored per window kind, so switching between 1-D and 2-D windows keeps both
    // choices. An index of -1, meaning no selection, does not overwrite the stored one.
    if (lastKind == 1 && measure >= 0)
        p.state.mode1d = measure;
    else if (lastKind == 2 && measure >= 0)
        p.state.mode2d = measure;
    const PipeStatus s = ComputePipeStatus(p.state, lastKind, measure,
        currentWindow != nullptr, connected != 0, p.output);
    status = s.text;
    p.state.live = s.live;
    connectButton->setEnabled(s.connectEnabled);
    toControls();
}

void CFormPipe::showColumn(int j)
{
    QLabel* l = columnLabels[std::size_t(j)];
    l->setFrameStyle(pipe().state.columns[std::size_t(j)] ? (QFrame::Panel | QFrame::Sunken)
                                                          : (QFrame::Panel | QFrame::Raised));
}

// Shows one label for each value of the current measure and hides the rest; with no measure chosen
// all are hidden. The selection belongs to the position, not to the label text, so a column stays
// selected when the measure changes. Without a window of a known kind the labels stay as they
// were.
void CFormPipe::UpdateColumns()
{
    if (lastKind == 0)
        return;
    const PipeMode* mode = PipeModeOf(lastKind, measureCombo->currentIndex());
    const int m = mode ? int(mode->labels.size()) : 0;
    for (int j = 0; j < kPipeColumns; ++j) {
        QLabel* l = columnLabels[std::size_t(j)];
        if (j < m) {
            l->setText(mode->labels[std::size_t(j)]);
            l->show();
        } else {
            l->setText(QString());
            l->hide();
        }
        showColumn(j);
    }
}

void CFormPipe::OnColumnClick(const QPoint& point)
{
    for (int j = 0; j < kPipeColumns; ++j) {
        QLabel* l = columnLabels[std::size_t(j)];
        // Hidden labels keep their geometry, so they have to be skipped or a click on an empty
        // spot would toggle them.
        if (!l->isVisible() || !l->geometry().contains(point))
            continue;
        int& c = pipe().state.columns[std::size_t(j)];
        c = c ? 0 : 1;
        showColumn(j);
        break;
    }
    UpdateStatus();
}

// The labels do not handle mouse presses themselves, so a click on one arrives here with its
// position in form coordinates, which is what the geometry test needs.
void CFormPipe::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnColumnClick(event->position().toPoint());
    CMfiForm::mousePressEvent(event);
}

void CFormPipe::OnConnect()
{
    connected = connected ? 0 : 1;
    UpdateStatus();
}

// Runs at each keystroke. A name that matches no array gives a null output, which is allowed:
// Append creates the array under that name. Entering a name also connects the pipe, without a
// press on the button.
void CFormPipe::OnOutputNameChange()
{
    CPipe& p = pipe();
    p.state.outputName = outputEdit->text().toStdString();
    if (p.state.outputName.empty())
        return;
    p.output = qv::globalDataSpace().FindData(p.state.outputName.c_str());
    if (p.output)
        p.output->GetDeclaration(outputText);
    else
        outputText = p.state.outputName + " (NULL)";
    connected = 1;
    UpdateStatus();
}

void CFormPipe::OnPipeToChoice(int id)
{
    QString text;
    if (!pipeToButton->GetMenuString(id, text))
        return;
    // The array may have gone since the menu was filled; the form then stays as it is.
    COstData* a = qv::globalDataSpace().FindData(text.toUtf8().constData());
    if (!a)
        return;
    CPipe& p = pipe();
    p.output = a;
    a->GetDeclaration(outputText);
    p.state.outputName = a->GetName();
    connected = 1;
    UpdateStatus();
}

// Serves both the measure and the layout combo. UpdateStatus reads the two controls itself, so no
// value is passed.
void CFormPipe::OnModeChange()
{
    UpdateColumns();
    UpdateStatus();
}

void CFormPipe::OnTypeChange()
{
    pipe().state.outputType = typeCombo->currentIndex();
    UpdateStatus();
}

void CFormPipe::OnUndo()
{
    CPipe& p = pipe();
    if (p.output) {
        p.output->Undo();
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateAll();
        return;
    }
    // The text goes straight to the label, as UpdateStatus would replace it with the computed
    // status.
    status = p.state.outputName + " is lost";
    statusLabel->setText(QString::fromStdString(status));
}
