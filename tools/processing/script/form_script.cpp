/*
 * Shows the scripts of one folder in a list window and runs the commands that create, copy, delete
 * and edit them. The folder is read into the script space, and the list is rebuilt from that
 * store; after a change on disk the handlers call Reread to repeat both steps. The chosen scripts
 * are marked by a selection bit on the store's items, which is what the tools read, so clicks and
 * arrow commands copy the highlighted rows into those bits. A single static owner keeps the
 * settings and opens the frame and form when needed.
 */
#include "tools/processing/script/form_script.h"

#include "core/diagnostics.h"
#include "core/host.h"
#include "lang/script_space.h"
#include "shell/app.h"
#include "shell/controls/command_icon.h"
#include "shell/controls/controls.h"
#include "shell/file_chooser.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "shell/model/mfi.h"
#include "shell/model/tool_slots.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>
#include <QToolBar>

#include <algorithm>

using namespace qv::proc;

namespace {

// These ids are shared by the toolbar actions, the popup menu, handle and state. A new command
// needs a case in both handle and state, as each answers for its own list.
constexpr int kCmdNew = 25447;
constexpr int kCmdDuplicate = 25018;
constexpr int kCmdRename = 25066;
constexpr int kCmdFree = 25450;
constexpr int kCmdEdit = 25449;
constexpr int kCmdDetails = 25448;
constexpr int kCmdList = 25451;
constexpr int kCmdRefresh = 25065;
constexpr int kCmdEditor = 1024;
constexpr int kCmdDown = 25194;
constexpr int kCmdLeft = 20333;
constexpr int kCmdRight = 25411;
constexpr int kCmdUp = 25514;

// These are the commands that need a current folder. Layout, refresh, editor choice and arrow
// moves are left out, so they work without one.
bool IsFileCommand(int id)
{
    return id == kCmdNew || id == kCmdDuplicate || id == kCmdRename || id == kCmdFree
        || id == kCmdEdit;
}

} // namespace

// ---------------------------------------------------------------- frame

CFrameScript::CFrameScript()
    : CFormFrame("script_frame", PlaceOf(scriptList().settings, 120, 100), "CFormScript::OnDestroy",
        [] { scriptList().SaveLocation(); })
{
}

// Gives null while the frame holds no widget or one of another class.
CFormScript* CFrameScript::Form() const
{
    return qobject_cast<CFormScript*>(widget());
}

// ---------------------------------------------------------------- form

CFormScript::CFormScript(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("script_form");
    toolbar = new QToolBar(this);
    const struct {
        int id;
        const char* text;
    } buttons[] = { { kCmdFree, "delete from disk" }, { kCmdEdit, "edit script" },
        { kCmdNew, "new script" }, { kCmdDetails, "list details" }, { kCmdList, "list no detail" },
        { kCmdRefresh, "refresh from disk" } };
    for (const auto& b : buttons) {
        QAction* a = toolbar->addAction(b.text);
        // The id travels in the action's data, where OnInitialUpdate, OnDetails and
        // enableFileCommands look it up to find their buttons.
        a->setData(b.id);
        a->setToolTip(b.text);
        // Only the two layout buttons can stay pressed; OnDetails keeps exactly one of them
        // checked.
        a->setCheckable(b.id == kCmdDetails || b.id == kCmdList);
        connect(a, &QAction::triggered, this, [this, id = b.id] { handle(id); });
    }
    qv::controls::ApplyCommandIcons(toolbar);
    folderLabel = new QLabel("script directory", this);
    folderLabel->adjustSize();
    folderCombo = new QComboBox(this);
    folderCombo->setObjectName("script_folders");
    connect(folderCombo, &QComboBox::activated, this, [this](int k) { OnFolderChanged(k); });
    list = new CListBoxCtrl(this);
    list->setObjectName("script_list");
    list->setHeaderLabels({ "script", "bytes", "1st line" });
    list->headerItem()->setTextAlignment(1, Qt::AlignRight);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QTreeWidget::itemClicked, this, [this] { OnClick(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
    // A scroll area reports this position relative to its viewport, so it is mapped from there;
    // mapping from the list itself would put the menu off by the header and frame.
    connect(list, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { OnRightclick(list->viewport()->mapToGlobal(p)); });
    statusLabel = new QLabel(this);
    statusLabel->setObjectName("script_status");
    // Ctrl+D and Ctrl+R are keys of the window's menu resource: the main window's key gives
    // the command, and its routing reaches this form first while the list is active. A key
    // of the form's own would shadow the main window's, and Qt would fire neither.
}

// Once the window is gone, the script list is withdrawn as the source the tools work on.
CFormScript::~CFormScript()
{
    qv::ClearToolSource(CMfi::kSourceScripts);
}

// The order counts: the current folder must be set before Reread, which loads from it. OnDetails
// already fills the list once from the store as it stands, and Reread then fills it again from the
// disk.
void CFormScript::OnInitialUpdate()
{
    qv::Guarded("CFormScript::OnInitialUpdate", [&] {
        ScriptSettings& s = scriptList().settings;
        for (QAction* a : toolbar->actions())
            a->setChecked(a->data().toInt() == (s.details ? kCmdDetails : kCmdList));
        FillFolderCombo();
        CScript::SetCurrentFolder(s.FolderOf(CScript::DefaultFolder()));
        for (int c = 0; c < 3; ++c)
            list->setColumnWidth(c, s.widths[std::size_t(c)]);
        OnDetails(s.details != 0);
        move2fit();
        Reread();
    });
}

// The flag makes OnFolderChanged return at once while the entries are replaced, so refilling
// cannot be taken for a choice by the user.
void CFormScript::FillFolderCombo()
{
    filling_ = true;
    folderCombo->clear();
    const ScriptSettings& s = scriptList().settings;
    for (const std::string& e : s.ComboEntries(CScript::DefaultFolder()))
        folderCombo->addItem(QString::fromStdString(e));
    // A saved selection beyond the end falls back to the last entry: with 3 entries, 7 becomes 2.
    folderCombo->setCurrentIndex(std::clamp(s.selected, 0, folderCombo->count() - 1));
    filling_ = false;
}

// Lays out toolbar, folder row, list and status line from top to bottom with 5-pixel gaps, the
// list taking the height left over. With a width of 400 and a label of 90, the combo starts at 100
// and is 400 - 90 - 15 = 295 wide, ending 5 short of the edge. The lower limits keep sizes
// positive in a very small window.
void CFormScript::move2fit()
{
    const int W = width(), H = height();
    const QSize bar = toolbar->sizeHint();
    toolbar->setGeometry(5, 5, bar.width(), bar.height());
    const int hc = folderCombo->sizeHint().height();
    const int hs = statusLabel->sizeHint().height();
    const int wl = folderLabel->width();
    folderLabel->move(5, bar.height() + 10);
    folderCombo->setGeometry(wl + 10, bar.height() + 10, std::max(40, W - wl - 15), hc);
    list->setGeometry(5, bar.height() + hc + 15, std::max(40, W - 10),
        std::max(20, H - hc - hs - bar.height() - 25));
    statusLabel->setGeometry(5, H - hs - 5, std::max(40, W - 10), hs);
}

void CFormScript::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    move2fit();
}

// Does for the toolbar what state does for menu commands, with the same folder test, so both show
// the same commands as available.
void CFormScript::enableFileCommands()
{
    const bool have = !CScript::CurrentFolder().empty();
    for (QAction* a : toolbar->actions())
        if (IsFileCommand(a->data().toInt()))
            a->setEnabled(have);
}

// Rebuilds all rows from the store without reading the disk. Highlighting comes from the selection
// bits, so a choice survives the rebuild as long as the store's items keep their bits.
void CFormScript::UpdateDesktop()
{
    qv::Guarded("CFormScript::update_desktop", [&] {
        const ScriptSettings& s = scriptList().settings;
        // The row at the top of the view is remembered as an index before clear, because clear
        // deletes the item itself.
        QTreeWidgetItem* top = list->itemAt(0, 0);
        const int topRow = top ? list->indexOfTopLevelItem(top) : 0;
        list->clear();
        CScriptSpace& store = scriptSpace();
        list->headerItem()->setText(1,
            s.sizeUnit == 2       ? "mbytes"
                : s.sizeUnit == 1 ? "kbytes"
                                  : "bytes");
        for (int i = 0; i < store.GetCount(); ++i) {
            const CScriptItem* item = store.GetData(i);
            if (!item)
                continue;
            auto* row = new QTreeWidgetItem(list);
            row->setText(0, QString::fromStdString(item->name));
            row->setText(1, QString::fromStdString(SizeText(item->size, s.sizeUnit)));
            row->setTextAlignment(1, Qt::AlignRight);
            // Line ends are stripped from a copy, so "run\r\n" shows as "run" and the stored text
            // is not altered.
            std::string first = item->firstLine;
            while (!first.empty() && (first.back() == '\n' || first.back() == '\r'))
                first.pop_back();
            row->setText(2, QString::fromStdString(first));
            row->setSelected((item->selection & kScriptSelectionBit) != 0);
        }
        // If the list has shrunk, the last row is used: top row 10 with 4 rows left gives 3. An
        // empty list gives index -1, for which there is no item, and nothing is scrolled.
        if (QTreeWidgetItem* item
            = list->topLevelItem(std::min(topRow, list->topLevelItemCount() - 1)))
            list->scrollToItem(item);
        statusLabel->setText(
            QString::fromStdString(ScriptStatusText(store.GetBytes(), s.sizeUnit)));
        enableFileCommands();
    });
}

// The store has to be reloaded first, since UpdateDesktop shows only what the store holds.
void CFormScript::Reread()
{
    RereadScripts(CScript::CurrentFolder());
    UpdateDesktop();
}

// Returns true when the id belongs to this form, even if nothing was done, and false so that the
// caller can try elsewhere. A file command without a folder therefore counts as handled.
bool CFormScript::handle(int id)
{
    if (IsFileCommand(id) && CScript::CurrentFolder().empty())
        return true; // no folder: nothing to act on
    switch (id) {
    case kCmdNew:
        OnAllocate();
        return true;
    case kCmdDuplicate:
        OnDuplicate();
        return true;
    case kCmdRename:
        OnRename();
        return true;
    case kCmdFree:
        OnFree();
        return true;
    case kCmdEdit:
        OnEdit();
        return true;
    case kCmdDetails:
    case kCmdList:
        OnDetails(id == kCmdDetails);
        return true;
    case kCmdRefresh:
        OnRefresh();
        return true;
    case kCmdEditor:
        OnChooseEditor();
        return true;
    // The list has one dimension, so right acts as down and left as up.
    case kCmdDown:
    case kCmdRight:
        MoveSelection(1);
        return true;
    case kCmdUp:
    case kCmdLeft:
        MoveSelection(-1);
        return true;
    default:
        return false;
    }
}

// An empty result means the id is not one of this form's, and it covers the same ids as handle.
// Duplicate and rename have no toolbar button but are answered here through the file-command test.
std::optional<qv::CommandState> CFormScript::state(int id) const
{
    if (IsFileCommand(id))
        return qv::CommandState { !CScript::CurrentFolder().empty(), false, false };
    switch (id) {
    case kCmdDetails:
    case kCmdList:
    case kCmdRefresh:
    case kCmdEditor:
    case kCmdDown:
    case kCmdRight:
    case kCmdUp:
    case kCmdLeft:
        return qv::CommandState {};
    default:
        return std::nullopt;
    }
}

void CFormScript::OnAllocate()
{
    qv::Guarded("CFormScript::OnAllocate", [&] {
        NewScript(CScript::CurrentFolder());
        Reread();
    });
}

// Only the first highlighted script is copied. The store is asked for the name first, so a row
// that no longer matches a stored script copies nothing; the list is reread in either case.
void CFormScript::OnDuplicate()
{
    qv::Guarded("CFormScript::OnDuplicate", [&] {
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        if (!chosen.isEmpty()) {
            const std::string name = chosen.front()->text(0).toStdString();
            if (scriptSpace().FindData(name.c_str()))
                DuplicateScript(CScript::CurrentFolder(), name);
        }
        Reread();
    });
}

// Renaming is left to the tool in the "CRename" slot; with that slot empty the command does
// nothing.
void CFormScript::OnRename()
{
    qv::Guarded("CFormScript::OnRename", [&] {
        if (CMfi* tool = qv::ToolSlot("CRename"))
            tool->OpenTool();
    });
}

void CFormScript::OnFree()
{
    qv::Guarded("CFormScript::OnFree", [&] {
        if (!qv::askYesNo(this, "this deletes files from the disk\ndelete?"))
            return;
        // The scripts chosen for the tools (the list's selection bit).
        std::vector<std::string> names;
        // The names are copied out before the first deletion, so the second loop does not depend
        // on the store's items or their selection staying unchanged.
        CScriptSpace& store = scriptSpace();
        for (int i = 0; i < store.CountSel(kScriptSelectionBit); ++i)
            if (const CScriptItem* item = store.GetSel(kScriptSelectionBit, i))
                names.push_back(item->name);
        for (const std::string& name : names)
            DeleteScript(CScript::CurrentFolder(), name);
        Reread();
    });
}

// Without a valid name or a folder nothing is started. The editor setting is passed whole as the
// program, so it must be a plain path with no options after it. A detached process keeps running
// when this program ends.
void CFormScript::startEditor(const std::string& name)
{
    if (!IsValidScriptName(name) || CScript::CurrentFolder().empty())
        return;
    const std::string path = ScriptPath(CScript::CurrentFolder(), name);
    // An argument vector, never a shell: blanks and quotes in the path stay one argument.
    QProcess::startDetached(
        QString::fromStdString(scriptList().settings.editor), { QString::fromStdString(path) });
}

// Starts one editor process for each highlighted script the store still knows, so three rows open
// three editors.
void CFormScript::OnEdit()
{
    qv::Guarded("CFormScript::OnEdit", [&] {
        for (QTreeWidgetItem* row : list->selectedItems()) {
            const std::string name = row->text(0).toStdString();
            if (scriptSpace().FindData(name.c_str()))
                startEditor(name);
        }
    });
}

// Unlike the edit command, this opens just the first highlighted script.
void CFormScript::OnDoubleClick()
{
    qv::Guarded("CFormScript::OnDoubleClick", [&] {
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        if (chosen.isEmpty() || CScript::CurrentFolder().empty())
            return;
        const std::string name = chosen.front()->text(0).toStdString();
        if (scriptSpace().FindData(name.c_str()))
            startEditor(name);
    });
}

// Switches between three columns with a header and names alone, and stores the choice in the
// settings. Setting the check marks from code does not emit triggered, so the buttons do not call
// back into this method.
void CFormScript::OnDetails(bool report)
{
    scriptList().settings.details = report ? 1 : 0;
    list->setColumnHidden(1, !report);
    list->setColumnHidden(2, !report);
    list->header()->setVisible(report);
    for (QAction* a : toolbar->actions())
        if (a->data().toInt() == kCmdDetails || a->data().toInt() == kCmdList)
            a->setChecked((a->data().toInt() == kCmdDetails) == report);
    UpdateDesktop();
}

void CFormScript::OnRefresh()
{
    qv::Guarded("CFormScript::OnRefresh", [&] { Reread(); });
}

// One click can change several rows in a multiple selection, so the bits are cleared and set again
// from every highlighted row. Names link rows to store items; a name that is not found is passed
// over.
void CFormScript::OnClick()
{
    qv::Guarded("CFormScript::OnClick", [&] {
        CScriptSpace& store = scriptSpace();
        store.ClearSel(kScriptSelectionBit);
        for (QTreeWidgetItem* row : list->selectedItems())
            if (CScriptItem* item = store.FindData(row->text(0).toStdString().c_str()))
                item->selection |= kScriptSelectionBit;
        // The click also makes the script list the tools' source, so the next tool command acts on
        // these scripts.
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->SetToolSource(CMfi::kSourceScripts, 1);
        statusLabel->setText(QString::fromStdString(
            ScriptStatusText(store.GetBytes(), scriptList().settings.sizeUnit)));
    });
}

void CFormScript::MoveSelection(int direction)
{
    qv::Guarded("CFormScript::MoveSelection", [&] {
        CScriptSpace& store = scriptSpace();
        store.ClearSel(kScriptSelectionBit);
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        if (!chosen.isEmpty()) {
            // Steps from the first highlighted row: from row 2, a direction of 1 leads to row 3
            // and -1 to row 1. Both the bit in the store and the highlight move, because the tools
            // read the first and the user sees the second.
            const int row = list->indexOfTopLevelItem(chosen.front());
            if (QTreeWidgetItem* next = list->topLevelItem(row + direction)) {
                if (CScriptItem* item = store.FindData(next->text(0).toStdString().c_str()))
                    item->selection |= kScriptSelectionBit;
                chosen.front()->setSelected(false);
                next->setSelected(true);
                // NoUpdate moves the list's current item along without touching the selection that
                // was just set.
                list->setCurrentItem(next, 0, QItemSelectionModel::NoUpdate);
            }
        }
        if (CMainFrame* frame = CMainFrame::Instance())
            frame->SetToolSource(CMfi::kSourceScripts, 1);
        statusLabel->setText(QString::fromStdString(
            ScriptStatusText(store.GetBytes(), scriptList().settings.sizeUnit)));
    });
}

// The chosen id goes through handle, so rename gets the same folder check as from a menu. A zero
// id runs nothing.
void CFormScript::OnRightclick(const QPoint& pos)
{
    qv::Guarded("CFormScript::OnRightclick", [&] {
        PopupMenu menu(this);
        menu.AppendItem(kCmdRename, 0, "rename");
        menu.AppendItem(kCmdEditor, 0, "script editor");
        if (const int id = qv::controls::ActionId(qv::controls::RunPopup(menu, pos)))
            handle(id);
    });
}

void CFormScript::OnChooseEditor()
{
    qv::Guarded("CFormScript::OnChooseEditor", [&] {
        QFileDialog dialog(this, "browse for script editor");
        dialog.setObjectName("script_editor_dialog");
        dialog.setFileMode(QFileDialog::ExistingFile);
        qv::SetUpFileChooser(dialog);
        if (qv::execModal(dialog) != QDialog::Accepted)
            return;
        const QStringList files = dialog.selectedFiles();
        // A path longer than the limit is ignored and the former editor stays, just as when the
        // dialog is cancelled.
        if (!files.isEmpty() && files.front().toStdString().size() <= kMaxFolderChars)
            scriptList().settings.editor = files.front().toStdString();
    });
}

// The browse entry opens a folder dialog; for other entries, or after a cancel, the chosen path
// stays empty. ChooseEntry turns the entry, that path and the present folder into the folder to
// use.
void CFormScript::OnFolderChanged(int k)
{
    if (filling_)
        return;
    qv::Guarded("CFormScript::OnFolderChanged", [&] {
        ScriptSettings& s = scriptList().settings;
        std::string chosen;
        if (k == s.BrowseEntry()) {
            QFileDialog dialog(this);
            dialog.setObjectName("script_folder_dialog");
            dialog.setFileMode(QFileDialog::Directory);
            qv::SetUpFileChooser(dialog);
            if (qv::execModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().front().toStdString();
        }
        CScript::SetCurrentFolder(
            s.ChooseEntry(k, chosen, CScript::DefaultFolder(), CScript::CurrentFolder()));
        // The combo is refilled from the settings before the new folder is read, so that it shows
        // their entries and selection as they now stand.
        FillFolderCombo();
        Reread();
    });
}

// ---------------------------------------------------------------- owner

CScript::CScript()
    : template_ { "CScript", 115, "script" }
{
}

// The owner is static, so the settings and the remembered window place last from one opening of
// the window to the next.
CScript& scriptList()
{
    static CScript owner;
    return owner;
}

std::string CScript::CurrentFolder()
{
    return qv::host().appPath(qv::Host::Path::CurrentScriptFolder);
}

// With no application object the call has no effect.
void CScript::SetCurrentFolder(const std::string& folder)
{
    if (COstrelApp* app = COstrelApp::Instance())
        app->currentScriptFolder = folder;
}

std::string CScript::DefaultFolder()
{
    return qv::host().appPath(qv::Host::Path::ScriptFolder);
}

// Builds the window when none is on display; otherwise it restores it if minimized and brings it
// to the front. Without a main window it does nothing.
void CScript::DisplayWindow()
{
    qv::Guarded("CScript::DisplayWindow", [&] {
        CMainFrame* main = CMainFrame::Instance();
        if (!main)
            return;
        if (!settings.displayed || !frame_) {
            auto* frame = new CFrameScript;
            auto* form = new CFormScript;
            frame->setWidget(form);
            main->MdiArea()->addSubWindow(frame);
            frame->setWindowTitle("script");
            // The settings hold edges, not sizes: left 50 and right 130 give 80, which is raised
            // to the minimum width of 120.
            frame->setGeometry(settings.left, settings.top,
                std::max(settings.right - settings.left, 120),
                std::max(settings.bottom - settings.top, 100));
            // Taking the focus makes the listed scripts the tools' source again and empties
            // the undo button's text.
            QObject::connect(frame, &QMdiSubWindow::windowStateChanged, frame,
                [](Qt::WindowStates before, Qt::WindowStates now) {
                    // Acts only on the change from inactive to active. Other state changes of an
                    // active window, such as maximizing, pass by.
                    if (!(now & Qt::WindowActive) || (before & Qt::WindowActive))
                        return;
                    if (CMainFrame* f = CMainFrame::Instance()) {
                        f->SetToolSource(CMfi::kSourceScripts, 1);
                        f->SetUndoText("");
                    }
                });
            frame->displayedFlag = &settings.displayed;
            settings.displayed = 1;
            frame_ = frame;
            frame->show();
            // The form is filled once it sits in the shown frame, so move2fit works from its real
            // size.
            form->OnInitialUpdate();
        }
        if (frame_->isMinimized())
            frame_->showNormal();
        main->MdiArea()->setActiveSubWindow(frame_);
    });
}

void CScript::InitWindow()
{
    if (settings.viewOnStart)
        DisplayWindow();
}

// Compares with the area's current window, which stays set while another application has the
// focus, so the list still counts as active then.
bool CScript::IsActive() const
{
    CMainFrame* main = CMainFrame::Instance();
    return main && frame_ && settings.displayed
        && main->MdiArea()->currentSubWindow() == frame_.data();
}

// With no frame the place saved earlier is kept. The frame's own closing callback calls this too,
// which is how the last position outlives the window.
void CScript::SaveLocation()
{
    if (frame_)
        frame_->StoreLocation(settings);
}

// A window on display may have been moved since its place was last stored, so the place is taken
// afresh before writing.
void CScript::PrintfOptions(std::FILE* file)
{
    qv::Guarded("CScript::PrintfOptions", [&] {
        if (settings.displayed)
            SaveLocation();
        settings.PrintfOptions(file);
    });
}

void CScript::ScanfOptions(OptionReader& reader)
{
    settings.ScanfOptions(reader);
}
