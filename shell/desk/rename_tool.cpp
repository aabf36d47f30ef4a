/*
 * Shows the name of the tool's current item in an edit field and applies each change of the text
 * at once, without a confirm step. OnDraw() picks the target, a window before an array before a
 * script, and OnChangeNewName() renames the target in that same order. The flag writing_ separates
 * the form's own writes to the field from the user's typing. Scripts are reached through the
 * callbacks in Scripts(). After a rename the label is renewed and the main frame updates its
 * views.
 */
#include "shell/desk/rename_tool.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/window_space.h"
#include "shell/desk/desktop.h"
#include "shell/desk/model/desk_model.h"
#include "shell/main_frame.h"
#include "views/base/view_base.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A frame title starting with the old name takes the new one and keeps the rest.
void retitle(CMdiView* view, const std::string& oldName, const std::string& newName)
{
    CMainFrame* main = CMainFrame::Instance();
    QMdiSubWindow* frame = main ? main->FrameOf(view) : nullptr;
    if (!frame)
        return;
    QString title = frame->windowTitle();
    const QString old = QString::fromStdString(oldName);
    // With old name "a" and new name "b", "a (2)" becomes "b (2)". A title that does not start
    // with the old name is replaced by the new name alone.
    QString rest = title.startsWith(old) ? title.mid(old.size()) : QString();
    frame->setWindowTitle(QString::fromStdString(newName) + rest);
}

} // namespace

// One shared set of callbacks; the form tests those it needs before calling them, so scripts are
// left out while they are unset.
CFormRename::ScriptSteps& CFormRename::Scripts()
{
    static ScriptSteps steps;
    return steps;
}

CFormRename::CFormRename(CMfi* tool, QWidget* parent)
    : CMfiForm(tool, parent)
{
    setObjectName("rename_form");
    auto* grid = new QGridLayout(this);
    label_ = new QLabel(this);
    label_->setObjectName("current");
    label_->setMinimumWidth(360);
    grid->addWidget(label_, 0, 0, 1, 3);
    grid->addWidget(new QLabel("new name", this), 1, 0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("new_name");
    grid->addWidget(edit_, 1, 1, 1, 2);
    auto* close = new QPushButton("close", this);
    grid->addWidget(close, 2, 2);
    connect(close, &QPushButton::clicked, this, [this] { handle(20382); });
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        if (!writing_)
            OnChangeNewName();
    });
}

QString CFormRename::Label() const
{
    return label_->text();
}

// For an array the label shows the full declaration while the field gets only the name; for
// windows and scripts both show the name. Without a target both are emptied and the field is
// disabled.
void CFormRename::OnDraw()
{
    data_ = tool ? tool->CurrentData() : nullptr;
    currentWindow = tool ? tool->CurrentWindow() : nullptr;
    script_ = tool ? tool->CurrentScript() : nullptr;
    QString label, name;
    bool any = true;
    if (currentWindow) {
        label = name = QString::fromUtf8(currentWindow->name);
    } else if (data_) {
        std::string decl;
        data_->GetDeclaration(decl);
        label = QString::fromStdString(decl);
        name = QString::fromUtf8(data_->GetName());
    } else if (script_ && Scripts().name) {
        label = name = QString::fromStdString(Scripts().name(script_));
    } else {
        any = false;
    }
    // setText() emits textChanged, which would otherwise start a rename from a mere redraw.
    writing_ = true;
    label_->setText(label);
    edit_->setEnabled(any);
    // An equal text is left alone, because setText() would move the cursor to the end and drop the
    // field's undo history.
    if (edit_->text() != name)
        edit_->setText(name);
    writing_ = false;
}

// Runs for each edit of the field, so typing "ab" into an empty field renames first to "a" and
// then to "ab".
void CFormRename::OnChangeNewName()
{
    qv::Guarded("CFormRename::OnChangeNewName", [&] {
        const std::string text = edit_->text().toStdString();
        std::string label;
        if (WindowItem* item = currentWindow.get()) {
            // The old name is copied first: UniqueName() writes straight into item->name, and
            // retitle() still needs the old text to find it in the title.
            const std::string old = item->name;
            // Cutting first makes the shortened name end on a whole UTF-8 character.
            std::string cut = qv::desk::CutWindowName(text);
            qv::globalWindowSpace().UniqueName(item->name, cut.c_str());
            qv::globalWindowSpace().SortList();
            if (CMdiView* view = GetCurrentView()) {
                retitle(view, old, item->name);
                if (auto* base = dynamic_cast<CViewBase*>(view))
                    base->RenameData(item->name);
            }
            label = item->name;
        } else if (COstData* data = data_.get()) {
            CDataSpace& space = qv::globalDataSpace();
            const std::string old = data->GetName();
            char field[qv::kNameBytes];
            space.UniqueName(field, text.c_str());
            data->SetName(field);
            space.SortList();
            // The view found for the array gets its title changed, and its window item takes the
            // array's name too, so that both agree.
            if (CMdiView* view = qv::globalWindowSpace().FindView(data, 0x200000)) {
                retitle(view, old, data->GetName());
                if (view->m_item)
                    qv::CopyName(view->m_item->name, data->GetName());
            }
            data->GetDeclaration(label);
        } else if (script_ && Scripts().name && Scripts().setName && Scripts().folder) {
            const std::string old = Scripts().name(script_);
            // A refused text leaves item and file untouched, and the label keeps the old name
            // while the field keeps what was typed. Emptying the field on the way to a new name
            // ends up here.
            if (!qv::desk::IsSafeScriptName(text)) {
                if (CMainFrame* main = CMainFrame::Instance())
                    main->SetStatusText("invalid script name");
                label = old;
            } else {
                Scripts().setName(script_, text);
                // The name is read back after setting it, so the file moves to the name the item
                // really holds.
                const std::string now = Scripts().name(script_);
                std::string why = qv::desk::MoveScriptFile(Scripts().folder(), old, now);
                if (!why.empty()) {
                    // The file keeps its name, so the item does too.
                    Scripts().setName(script_, old);
                    if (CMainFrame* main = CMainFrame::Instance())
                        main->SetStatusText(why);
                }
                // Read once more because a failed move has put the old name back.
                label = Scripts().name(script_);
            }
        } else {
            // Without a target the label and the views are not touched.
            return;
        }
        label_->setText(QString::fromStdString(label));
        if (CMainFrame* main = CMainFrame::Instance())
            main->UpdateViews();
    });
}

CRename::CRename()
    : CMfiTool(0xF11FF, "rename", "CRename")
{
}

CMfiForm* CRename::CreateForm()
{
    return new CFormRename(this);
}

namespace qv {
// The tool is built on the first call, and later calls return the same object.
CRename& renameTool()
{
    static CRename tool;
    return tool;
}
} // namespace qv
