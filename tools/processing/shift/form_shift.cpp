/*
 * Builds a form of eight direction buttons that roll the tool's arrays by a typed number of
 * pixels. A button click and a command id arriving through handle both end in ShiftSelected, which
 * reads the field, passes each array of the tool's data list to the shift model and then refreshes
 * the main frame. OnDraw ties the controls to the tool's current array, so they are usable only
 * while there is one.
 */
#include "tools/processing/shift/form_shift.h"

#include "arrayops/frame/worker_frame.h"
#include "shell/controls/controls.h"
#include "shell/form_exchange.h"
#include "shell/main_frame.h"
#include "tools/processing/model/shift_model.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>

namespace {

struct ShiftButton {
    const char* text;
    int id, axis, sign;
};
// ORDER: the form's buttons array.
const ShiftButton kButtons[8] = {
    { "x-", 21003, 0, -1 },
    { "x+", 21004, 0, 1 },
    { "y-", 21005, 1, -1 },
    { "y+", 21006, 1, 1 },
    { "z-", 21007, 2, -1 },
    { "z+", 21008, 2, 1 },
    { "t-", 21000, 3, -1 },
    { "t+", 21001, 3, 1 },
};

} // namespace

CShift::CShift()
    : CMfiTool(511, "shift", "CShift")
{
}

CMfiForm* CShift::CreateForm() { return new CFormShift(this); }

CShift& shiftTool()
{
    static CShift tool;
    return tool;
}

CFormShift::CFormShift(CMfi* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    applyLabel = new QLabel("apply to", this);
    applyLabel->setGeometry(8, 8, 60, 20);
    nameLabel = new QLabel(this);
    nameLabel->setGeometry(70, 8, 230, 20);
    auto* l = new QLabel("pixels", this);
    l->setGeometry(8, 36, 50, 22);
    pixelsEdit = new QLineEdit("0", this);
    pixelsEdit->setGeometry(60, 36, 70, 22);
    for (std::size_t i = 0; i < 8; ++i) {
        const ShiftButton& b = kButtons[i];
        buttons[i] = new QPushButton(b.text, this);
        // The integer division pairs the buttons: i / 2 gives the column and i % 2 the row, so
        // minus sits above plus. For i = 5 ("z+") the place is x = 8 + 72 * 2 = 152, y = 66 + 30 =
        // 96. Reordering kButtons therefore moves the buttons too.
        buttons[i]->setGeometry(8 + 72 * int(i / 2), 66 + 30 * int(i % 2), 64, 26);
        connect(buttons[i], &QPushButton::clicked, this, [this, b] { ShiftSelected(b.axis, b.sign); });
    }
    undoButton = new QPushButton("undo", this);
    undoButton->setGeometry(8, 130, 80, 26);
    auto* close = new QPushButton("close", this);
    close->setGeometry(224, 130, 80, 26);
    setMinimumSize(310, 164);
    resize(310, 164);
    connect(undoButton, &QPushButton::clicked, this, [this] { handle(21002); });
    connect(close, &QPushButton::clicked, this, [this] { handle(20382); });
}

bool CFormShift::handle(int id)
{
    if (id == 21002) {
        tool->UndoAll(0);
        return true;
    }
    for (const ShiftButton& b : kButtons)
        if (b.id == id) {
            ShiftSelected(b.axis, b.sign);
            return true;
        }
    return CMfiForm::handle(id);
}

bool CFormShift::fromControls()
{
    qv::FormExchange x(this);
    x.Whole(pixelsEdit, "pixels", pixels);
    return x.Ok();
}

void CFormShift::OnInitialUpdate()
{
    CMfiForm::OnInitialUpdate();
    // The display-type bar between the "apply to" label and the name label.
    sift = new CSift(this);
    if (sift->Create(this, shiftTool().KindMaskField())) {
        sift->AddToolTips();
        sift->Place(applyLabel, nameLabel);
        // The width is worked out after Place, from the label's x at that moment: at x 120 in a
        // form 310 wide it becomes 182. It does not go below 40.
        nameLabel->resize(std::max(40, width() - nameLabel->x() - 8), nameLabel->height());
    }
}

void CFormShift::OnDraw()
{
    std::string name;
    const bool on = tool->FindCurrentData() != nullptr;
    if (on)
        tool->DescribeData(name);
    nameLabel->setText(QString::fromStdString(name));
    pixelsEdit->setEnabled(on);
    for (QPushButton* b : buttons)
        b->setEnabled(on);
}

// A failure is printed to the history and not returned, so one array that cannot be shifted does
// not stop the loop in ShiftSelected.
void CFormShift::ShiftOne(int axis, COstData& array, std::int64_t amount)
{
    std::string failure;
    if (!qv::proc::ShiftOne(array, axis, amount, failure))
        qv::HistoryPrint(failure.c_str(), true);
}

void CFormShift::ShiftSelected(int axis, int sign)
{
    // A refused field ends the call before the first array is touched.
    if (!fromControls())
        return;
    // Null entries are skipped. The sign is widened to 64 bits before the multiplication, so
    // negating the lowest 32-bit value cannot overflow.
    for (int n = 0; n < tool->GetDataCount(); ++n)
        if (COstData* a = tool->GetData(n))
            ShiftOne(axis, *a, std::int64_t(sign) * pixels);
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->UpdateAll();
}
