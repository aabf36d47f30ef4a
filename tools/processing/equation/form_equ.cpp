/*
 * Takes one statement from an edit line and evaluates it for the arrays selected for the tool. The
 * buttons, the Enter key and outside commands meet in CFormEqu::handle, which passes them to
 * OnEvaluate, OnFunctions or OnUndo. Between controls and model stand the members text,
 * updateRange and status: fromControls loads the first two before any work, and toControls writes
 * all three back. A handler that skips fromControls would work on an outdated statement.
 */
#include "tools/processing/equation/form_equ.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "resources/command_ids.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "tools/processing/equation/dialog_func.h"
#include "tools/processing/model/equation_eval.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int kCmdEvaluate = 20179;
constexpr int kCmdFunctions = 20180;
constexpr int kCmdUndo = 20183;
constexpr int kCmdEnter = 25020;
constexpr int kCmdCopy = 57634;
constexpr int kCmdCut = 57635;
constexpr int kCmdPaste = 57637;
constexpr int kCmdLeft = 20333;
constexpr int kCmdRight = 25411;

} // namespace

CEqu::CEqu()
    : CMfiTool(511, "equation", "CEqu")
{
}

CMfiForm* CEqu::CreateForm()
{
    return new CFormEqu(this);
}

CEqu& equTool()
{
    // Created on the first call and shared by all callers from then on.
    static CEqu tool;
    return tool;
}

CFormEqu::CFormEqu(CEqu* owner, QWidget* parent)
    : CMfiForm(owner, parent)
{
    applyLabel_ = new QLabel("apply to", this);
    applyLabel_->setGeometry(8, 8, 50, 20);
    nameLabel = new QLabel(this);
    nameLabel->setGeometry(140, 8, 260, 20);
    auto* thisLabel = new QLabel("this=", this);
    thisLabel->setGeometry(8, 38, 32, 22);
    edit = new CEditData(this);
    edit->setObjectName("equation_tool_edit");
    edit->m_replace = 0;
    edit->SetKindMask(0x11FF);
    edit->setGeometry(42, 38, 358, 22);
    functionsButton = new QPushButton("functions...", this);
    functionsButton->setGeometry(8, 68, 90, 24);
    evaluateButton = new QPushButton("evaluate", this);
    evaluateButton->setGeometry(104, 68, 80, 24);
    undoButton = new QPushButton("undo", this);
    undoButton->setGeometry(190, 68, 60, 24);
    rangeBox = new QCheckBox(this);
    rangeBox->setGeometry(258, 70, 140, 20);
    statusLabel = new QLabel(this);
    statusLabel->setGeometry(8, 100, 392, 20);
    auto* close = new QPushButton("close", this);
    close->setGeometry(320, 126, 80, 24);
    setMinimumSize(408, 158);
    resize(408, 158);

    connect(evaluateButton, &QPushButton::clicked, this, [this] { handle(kCmdEvaluate); });
    connect(edit, &QLineEdit::returnPressed, this, [this] { handle(kCmdEnter); });
    connect(functionsButton, &QPushButton::clicked, this, [this] { handle(kCmdFunctions); });
    connect(undoButton, &QPushButton::clicked, this, [this] { handle(kCmdUndo); });
    // This id is not in the switch of handle, so it ends up in CMfiForm::handle.
    connect(close, &QPushButton::clicked, this, [this] { handle(20382); });
}

void CFormEqu::OnInitialUpdate()
{
    CMfiForm::OnInitialUpdate();
    sift = new CSift(this);
    // The bar gets the address of the tool's own mask, so its edits land in the tool and not in a
    // copy. The cast holds because the constructor accepts only a CEqu as owner.
    if (sift->Create(this, static_cast<CEqu*>(tool)->KindMaskField())) {
        sift->AddToolTips();
        sift->Place(applyLabel_, nameLabel);
        // Computed after Place since it depends on where the label now stands. At x = 200 in a
        // form 408 wide it becomes 200 wide, and it does not shrink below 40.
        nameLabel->resize(std::max(40, width() - nameLabel->x() - 8), nameLabel->height());
    }
}

void CFormEqu::fromControls()
{
    text = edit->text().toStdString();
    updateRange = rangeBox->isChecked() ? 1 : 0;
}

void CFormEqu::toControls()
{
    // Compares first because QLineEdit::setText moves the cursor to the end and drops the
    // selection and the undo history, which would disturb typing at every redraw.
    if (edit->text().toStdString() != text)
        edit->setText(QString::fromStdString(text));
    rangeBox->setChecked(updateRange != 0);
    statusLabel->setText(QString::fromStdString(status));
}

void CFormEqu::OnDraw()
{
    qv::Guarded("CFormEqu::OnDraw", [&] {
        // Reads the controls before toControls writes them below; otherwise a redraw would replace
        // freshly typed text with the older member.
        fromControls();
        const bool have = tool->FindCurrentData() != nullptr;
        std::string name;
        if (have)
            tool->DescribeData(name);
        nameLabel->setText(QString::fromStdString(name));
        rangeBox->setText(have ? "update range" : "");
        for (QWidget* w : std::initializer_list<QWidget*> {
                 rangeBox, functionsButton, evaluateButton, edit, undoButton })
            w->setEnabled(have);
        toControls();
    });
}

bool CFormEqu::handle(int id)
{
    switch (id) {
    case kCmdEvaluate:
    case kCmdEnter:
        OnEvaluate();
        return true;
    case kCmdFunctions:
        OnFunctions();
        return true;
    case kCmdUndo:
        OnUndo();
        return true;
    case kCmdCopy:
        edit->copy();
        return true;
    case kCmdCut:
        edit->cut();
        return true;
    case kCmdPaste:
        edit->paste();
        return true;
    case kCmdLeft:
    case kCmdRight: {
        // The clamp keeps the cursor within the text: a left step at position 0 stays at 0, a
        // right step at the end stays there.
        const int pos = edit->cursorPosition() + (id == kCmdLeft ? -1 : 1);
        edit->setCursorPosition(std::clamp(pos, 0, int(edit->text().size())));
        return true;
    }
    default:
        return CMfiForm::handle(id);
    }
}

// Names the same ids as handle. A command added to one belongs in the other too, or its state
// would be answered by the base class.
std::optional<qv::CommandState> CFormEqu::state(int id) const
{
    switch (id) {
    case kCmdEvaluate:
    case kCmdEnter:
    case kCmdFunctions:
    case kCmdUndo:
    case kCmdCopy:
    case kCmdCut:
    case kCmdPaste:
    case kCmdLeft:
    case kCmdRight:
        return qv::CommandState {};
    default:
        return CMfiForm::state(id);
    }
}

void CFormEqu::OnEvaluate()
{
    qv::Guarded("CFormEqu::OnEvaluate", [&] {
        fromControls();
        // The arrays first: results may add arrays to the space while the loop runs. A
        // statement may also free one of the later arrays (free(b) while "this" is a): that
        // one is passed over, found by its place in the space and its name both.
        std::vector<std::pair<COstData*, std::string>> arrays;
        const int n = tool->GetDataCount();
        for (int i = 0; i < n; ++i)
            if (COstData* a = tool->GetData(i))
                arrays.emplace_back(a, a->GetName());
        CDataSpace& space = qv::globalDataSpace();
        // IsDataValid must be asked first, as the pointer may refer to a freed array and GetName
        // would then read dead memory. The name check catches a new array that took over the old
        // address; it also passes over an array renamed by an earlier statement.
        for (const auto& [a, name] : arrays)
            if (space.IsDataValid(a) && name == a->GetName())
                EvaluateFor(*a);
        // A single refresh after the loop serves all the arrays evaluated in it.
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->UpdateAll();
        update();
        toControls();
    });
}

// Expects text and updateRange to be loaded already, as OnEvaluate does. The "calculating" note
// goes to the label without passing through status, so toControls replaces it with what status
// holds after the evaluation.
void CFormEqu::EvaluateFor(COstData& array)
{
    statusLabel->setText(QString::fromStdString(std::string(array.GetName()) + "..calculating.."));
    qv::proc::EvaluateForArray(text, array, updateRange, status);
    toControls();
}

void CFormEqu::OnFunctions()
{
    qv::Guarded("CFormEqu::OnFunctions", [&] {
        // The dialog may hold the address of text and a lambda on this form because it lives only
        // for the modal run. On insert it calls fromControls, then extends text; toControls brings
        // the longer statement into the edit line. When it is closed instead, the line is left
        // alone.
        CDialogFunc dialog(this, &text, [this] { fromControls(); });
        if (dialog.Run() == QDialog::Accepted)
            toControls();
    });
}

void CFormEqu::OnUndo()
{
    qv::Guarded("CFormEqu::OnUndo", [&] {
        // Picks up the present state of "update range", which UndoAll receives.
        fromControls();
        tool->UndoAll(updateRange);
    });
}
