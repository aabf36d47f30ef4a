/*
 * Maps a series of 2-D planes to arrival times through a form. The user picks an input array, or
 * the form takes that of the current 2-D window, and names an output that may or may not exist
 * yet. The members hold the form's state: fromControls reads the controls into them and toControls
 * writes them back, so an action reads first and writes last. MapArrivalTimes checks the fields,
 * calculates into a temporary array and hands that to the output only when the calculation has
 * succeeded.
 */
#include "tools/processing/arrival/form_tarrive.h"

#include "core/data_space.h"
#include "core/host.h"
#include "core/mdi_view.h"
#include "core/window_space.h"
#include "shell/controls/controls.h"
#include "shell/form_exchange.h"
#include "shell/main_frame.h"
#include "shell/paint_scope.h"
#include "tools/processing/form_parts.h"
#include "views/twod/view2d.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qv::proc;

namespace {

// The two menus belong to different buttons, and an id is turned back into text by the button that
// sent it, so the two ranges need no relation to each other.
constexpr int kArrivalFirstOutputId = 1024;
constexpr int kFirstInputId = 10013;

} // namespace

CTArrive::CTArrive()
    : CMfiTool(0x20000, "time arrival", "CTArrive")
{
}

CMfiForm* CTArrive::CreateForm() { return new CFormTArrive(this); }

CTArrive& tarriveTool()
{
    static CTArrive tool;
    return tool;
}

CFormTArrive::CFormTArrive(CMfi* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    // This call has to come first: it supplies the buttons, labels and output edit that the
    // connections below use.
    PlaceInputOutputRows(this, "output to", 60, 208, 180,
        { inputButton, inputLabel, outputButton, outputEdit, outputLabel });
    PlaceLabel(this, "start", 8, 62, 40);
    startEdit = PlaceEdit(this, 50, 60, 70);
    PlaceLabel(this, "interval", 130, 62, 50);
    intervalEdit = PlaceEdit(this, 184, 60, 70);
    PlaceLabel(this, "bckground from", 8, 90, 100);
    fromEdit = PlaceEdit(this, 110, 88, 70);
    PlaceLabel(this, "to", 190, 90, 20);
    toEdit = PlaceEdit(this, 212, 88, 70);
    PlaceLabel(this, "show", 8, 118, 40);
    measureCombo = new QComboBox(this);
    measureCombo->setGeometry(50, 116, 130, 24);
    // The index of the chosen entry goes unchanged into params.measure ("peek" is 1), so the order
    // here must match what the mapping expects. The background list follows the same rule.
    for (const char* m : { "first arrive", "peek", "biggest slope" })
        measureCombo->addItem(m);
    PlaceLabel(this, "background", 188, 118, 70);
    backgroundCombo = new QComboBox(this);
    backgroundCombo->setGeometry(260, 116, 130, 24);
    for (const char* b : { "original value", "zero", "one interval before start" })
        backgroundCombo->addItem(b);
    PlaceLabel(this, "output data type", 8, 148, 110);
    typeCombo = new QComboBox(this);
    typeCombo->setGeometry(120, 146, 140, 24);
    // The entries must stand in the order of the element types, because the index is used directly
    // as the type, both for the default below and in MapArrivalTimes.
    FillTypeCombo(*typeCombo);
    // "r4": an unsigned integer default would cut fractional times (an interval of 0.25 s)
    // and wrap the times below 0 (the background start - interval with start 0 would become
    // 4294967295, the latest arrival there is). Integer types stay a choice of the user.
    typeCombo->setCurrentIndex(qv::kTypeR4);
    statusLabel = PlaceLabel(this, "", 8, 176, 380);
    applyButton = new QPushButton("apply", this);
    applyButton->setGeometry(8, 202, 80, 26);
    auto* close = new QPushButton("close", this);
    close->setGeometry(310, 202, 80, 26);
    setMinimumSize(398, 236);
    resize(398, 236);

    connect(inputButton, &QPushButton::clicked, this,
        [this] { FillArrayMenu(inputButton, kFirstInputId); });
    connect(inputButton, &CButtonMenu::commandSent, this, [this](int id) { OnInputChoice(id); });
    connect(outputButton, &QPushButton::clicked, this,
        [this] { FillArrayMenu(outputButton, kArrivalFirstOutputId); });
    connect(outputButton, &CButtonMenu::commandSent, this, [this](int id) { OnOutputChoice(id); });
    connect(outputEdit, &QLineEdit::textEdited, this, [this] { OnOutputNameChanged(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { MapArrivalTimes(); });
    connect(close, &QPushButton::clicked, this, [this] { handle(20382); });
    inputText.clear();
    toControls();
}

// Numbers pass through the exchange, which remembers a refusal until Ok() is asked. The combo
// choices and the output name are taken over even when a number was refused.
bool CFormTArrive::fromControls(bool quiet)
{
    qv::FormExchange x(this, quiet);
    x.Number(startEdit, "start", params.start);
    x.Number(intervalEdit, "interval", params.interval);
    x.Number(fromEdit, "bckground from", params.from);
    x.Number(toEdit, "to", params.to);
    params.measure = measureCombo->currentIndex();
    params.background = backgroundCombo->currentIndex();
    outputName = outputEdit->text().toStdString();
    return x.Ok();
}

// Overwrites the edits with the members, so a text not yet read by fromControls is lost. setText
// does not emit textEdited, so writing the output name does not run OnOutputNameChanged.
void CFormTArrive::toControls()
{
    qv::ShowNumber(startEdit, params.start);
    qv::ShowNumber(intervalEdit, params.interval);
    qv::ShowNumber(fromEdit, params.from);
    qv::ShowNumber(toEdit, params.to);
    measureCombo->setCurrentIndex(params.measure);
    backgroundCombo->setCurrentIndex(params.background);
    outputEdit->setText(QString::fromStdString(outputName));
    inputLabel->setText(QString::fromStdString(inputText));
    outputLabel->setText(QString::fromStdString(outputText));
    statusLabel->setText(QString::fromStdString(status));
}

void CFormTArrive::OnDraw()
{
    // An input already chosen is kept; the current window is consulted only while there is none,
    // and it must be a 2-D window.
    if (!input) {
        WindowItem* item = tool->CurrentWindow();
        if (item && item->view && (item->kind & CMdiView::kKind2d))
            input = item->view->m_data[0];
    }
    const bool valid = input.get() != nullptr;
    if (valid) {
        inputText = Declaration(input);
        // A name without an array is shown as, for example, "tarrive (NULL)": the array will be
        // created when the mapping runs.
        outputText = output ? Declaration(output) : outputName + " (NULL)";
    } else {
        inputText = "inactive";
        outputText.clear();
        status.clear();
        // Without an input the output reference is dropped too, but outputName stays, so the edit
        // keeps its text.
        input = output = nullptr;
    }
    inputLabel->setEnabled(valid);
    typeCombo->setEnabled(valid);
    outputEdit->setEnabled(valid);
    toControls();
}

void CFormTArrive::OnInputChoice(int id)
{
    QString text;
    if (!inputButton->GetMenuString(id, text))
        return;
    // The menu text is an array name and is looked up again now; if no array of that name is
    // found, the choice changes nothing.
    if (COstData* a = qv::globalDataSpace().FindData(text.toUtf8().constData())) {
        input = a;
        inputText = Declaration(a);
        // The form draws again: the controls that need an input are enabled.
        OnDraw();
    }
}

void CFormTArrive::OnOutputChoice(int id)
{
    QString text;
    if (!outputButton->GetMenuString(id, text))
        return;
    // Reads the other fields first, quietly, because toControls below rewrites them from the
    // members.
    fromControls(true);
    if (COstData* a = qv::globalDataSpace().FindData(text.toUtf8().constData())) {
        output = a;
        outputText = Declaration(a);
        outputName = a->GetName();
    }
    toControls();
}

// Looks the name up after each edit, so typing the name of an existing array selects that array as
// output. Only the label is rewritten: a full toControls would also set the edit being typed in
// and move its cursor to the end.
void CFormTArrive::OnOutputNameChanged()
{
    fromControls(true);
    output = outputName.empty() ? nullptr : qv::globalDataSpace().FindData(outputName.c_str());
    outputText = output ? Declaration(output) : outputName + " (NULL)";
    outputLabel->setText(QString::fromStdString(outputText));
}

// Runs the checks from cheap to costly and stops at the first failure with a status text or a
// warning. The output's contents are replaced only after the mapping has finished.
void CFormTArrive::MapArrivalTimes()
{
    if (!fromControls())
        return;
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
    // The times are counted in intervals: an interval the mapping cannot use maps nothing.
    if (const std::string bound = qv::PositiveFieldCheck("interval", params.interval); !bound.empty()) {
        status = bound;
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
        // The type chosen in the form applies to a newly created output. An existing array keeps
        // its own type, which the work array then takes over.
        output->SetType(outputType);
    }
    // One value per x and y of the input, with the further dimensions set to 1. Because the result
    // is collected here, the input is read unchanged even when the same array is chosen as output.
    COstData work;
    work.SetTypeRes(output->GetType(), input->GetRes(0), input->GetRes(1), 1, 1, 1, 1);
    if (!work.Allocate()) {
        status.clear();
        toControls();
        qv::host().warning("sorry, out of memory");
        return;
    }
    status = "mapping time data";
    statusLabel->setText(QString::fromStdString(status));
    // The mapping below holds up the event loop, so the status text has to be painted now to be
    // seen while it runs.
    qv::RepaintNow(statusLabel);
    try {
        // The qualified name is needed: inside this method the plain name finds the member
        // function itself.
        qv::proc::MapArrivalTimes(*input, work, params);
    } catch (...) {
        status.clear();
        toControls();
        qv::host().warning("sorry, out of memory");
        return;
    }
    output->NewUndo("tarrive", &work);
    // A window is opened only when no view of the output is found, so repeated runs do not pile up
    // windows.
    if (!qv::globalWindowSpace().FindView(output, 0x200000))
        C2d::DisplayWindow(output, 2, 100, 0);
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->UpdateAll();
    // Read after NewUndo, since the output may have taken a new size from the work array.
    outputText = Declaration(output);
    status = "Time mapping is completed";
    update();
    toControls();
}
