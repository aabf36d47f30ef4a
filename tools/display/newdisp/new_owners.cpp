/*
 * Opens the new-display forms and gives them their common machinery for checking a selection,
 * running it and appending to open images. An owner builds its form on the first request and
 * afterwards brings the same frame back. A run makes its arrays, fills them with slices and then
 * opens windows on them, while a Run object remembers arrays and frames so a failure can undo
 * both. The registration at the end ties the owners to the application's templates and preferences
 * and to the main frame's commands. The owners and the run hooks are single shared objects reached
 * through functions.
 */
#include "tools/display/newdisp/forms_new.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/mdi_view.h"
#include "core/number_text.h"
#include "core/window_space.h"
#include "shell/app.h"
#include "shell/controls/controls.h"
#include "shell/main_frame.h"
#include "shell/modal.h"
#include "shell/preferences.h"
#include "tools/display/model/newdisp_options.h"
#include "views/base/view_base.h"
#include "views/rgb/viewrgb.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

namespace qv::display {

namespace {

// The form of a kind, made when its owner opens.
CFormNew* makeForm(int kind)
{
    switch (kind) {
    case CMdiView::kKind1d:
        return new CFormNew1d;
    case CMdiView::kKind2d:
        return new CFormNew2d;
    case CMdiView::kKindRgb:
        return new CFormNewRgb;
    default:
        return new CFormNewXy;
    }
}

// Gives Guarded the location text for a kind. Like makeForm it treats unlisted kinds as x-y, so a
// new kind needs a case in both switches.
const char* locationOf(int kind)
{
    switch (kind) {
    case CMdiView::kKind1d:
        return "CNew1d::DisplayWindow";
    case CMdiView::kKind2d:
        return "CNew2d::DisplayWindow";
    case CMdiView::kKindRgb:
        return "CNewRgb::DisplayWindow";
    default:
        return "CNewXy::DisplayWindow";
    }
}

} // namespace

CNewOwner::CNewOwner(int k, const char* owner, const char* title)
    : kind(k)
    , template_ { owner, 102, title }
{
}

// Null while no frame exists, because the QPointer clears itself when the frame is destroyed.
// Callers have to test the result each time and not keep it.
CFormNew* CNewOwner::Form() const
{
    return frame_ ? qobject_cast<CFormNew*>(frame_->widget()) : nullptr;
}

void CNewOwner::DisplayWindow()
{
    qv::Guarded(locationOf(kind), [&] {
        CMainFrame* main = CMainFrame::Instance();
        if (!main)
            return;
        // Either sign of a missing frame leads to a new one: the flag, whose address the frame is
        // given, or the cleared pointer. Otherwise the existing form keeps its settings.
        if (!displayed || !frame_) {
            auto* frame = new CMfiFrame;
            CFormNew* form = makeForm(kind);
            main->MdiArea()->addSubWindow(frame);
            frame->SetForm(form);
            frame->setWindowTitle(QString::fromStdString(template_.title));
            displayed = 1;
            // The frame now points into this owner, so the owner must outlive it. The four owners
            // are function statics, which last until the program exits.
            frame->displayedFlag = &displayed;
            // Stored before OnInitialUpdate so that Form() already finds the new form while it
            // sets itself up.
            frame_ = frame;
            form->OnInitialUpdate();
            frame->show();
            frame->KeepInsideArea();
        }
        if (frame_->isMinimized())
            frame_->showNormal();
        main->MdiArea()->setActiveSubWindow(frame_);
        // Runs for a reused form as well, so its status reflects the current selection and not the
        // one from its last use.
        if (CFormNew* form = Form())
            form->UpdateStatus();
    });
}

void CNewOwner::SetActivePage(int page)
{
    if (CFormNew* form = Form())
        form->SetActivePage(page);
}

CNewOwner& New1dOwner()
{
    // Built on the first call, so it does not depend on the initialization order of other files'
    // statics. The other three owners and the hooks work the same way.
    static CNewOwner owner(CMdiView::kKind1d, "CNew1d", "display 1d");
    return owner;
}

CNewOwner& New2dOwner()
{
    static CNewOwner owner(CMdiView::kKind2d, "CNew2d", "display 2d");
    return owner;
}

CNewOwner& NewRgbOwner()
{
    static CNewOwner owner(CMdiView::kKindRgb, "CNewRgb", "display rgb");
    return owner;
}

CNewOwner& NewXyOwner()
{
    static CNewOwner owner(CMdiView::kKindXy, "CNewXy", "scatter xy");
    return owner;
}

RunHooks& runHooks()
{
    static RunHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------- the forms' common part

CFormNew::CFormNew(int k, QWidget* parent)
    : CMfiForm(nullptr, parent)
    , kind(k)
{
    // The sheet and status line exist before a derived constructor runs, so it can call addPage at
    // once; placeSheet puts both into the grid later.
    sheet = new QTabWidget(this);
    status = new QLabel(this);
    status->setObjectName("status");
    status->setMinimumWidth(360);
}

QString CFormNew::StatusText() const
{
    return status->text();
}

void CFormNew::SetStatus(const std::string& text)
{
    status->setText(QString::fromStdString(text));
}

void CFormNew::SetActivePage(int page)
{
    // Translates a page number into a tab index. With the numbers 0 and 3, page 3 selects tab 1.
    // An unknown number leaves the current tab alone.
    for (std::size_t i = 0; i < pageNumbers.size(); ++i)
        if (pageNumbers[i] == page) {
            sheet->setCurrentIndex(int(i));
            sheet->update();
            return;
        }
}

bool CFormNew::handle(int id)
{
    switch (id) {
    case 25471:
        UpdateStatus();
        return true;
    case 25381:
        FtOnOff();
        return true;
    default:
        return CMfiForm::handle(id);
    }
}

std::function<void(int)> CFormNew::commandSink()
{
    // The sink can outlive the form, so it holds a guarded pointer and does nothing once the form
    // is gone.
    QPointer<CFormNew> self(this);
    return [self](int id) {
        if (self)
            self->handle(id);
    };
}

bool CFormNew::confirmWindows(std::uint64_t windows, bool plots)
{
    // Two windows open without a question; three or more need a yes.
    if (windows <= 2)
        return true;
    return qv::askYesNo(nullptr, QString::fromStdString(ManyWindowsQuestion(windows, plots)));
}

// Refills sources from the selection, then checks the slices and writes the counts. A check that
// sets no status leaves the line as it was, so callers that want it cleared must do that
// themselves.
bool CFormNew::checkPage(const SliceSelection& sel, PageTransforms ft, bool agreement,
    std::vector<const COstData*>& sources, SliceCounts& counts)
{
    sources = SelectedSources(globalDataSpace(), sel.bit);
    const CheckOutcome out = CheckSlices(sel, sources, ft, agreement, counts);
    if (out.setsStatus)
        SetStatus(out.status);
    return out.ok;
}

QLineEdit* CFormNew::addCaption(QGridLayout* grid)
{
    auto* field = new QLineEdit(this);
    field->setObjectName("caption");
    grid->addWidget(new QLabel("caption", this), 0, 0);
    grid->addWidget(field, 0, 1, 1, 3);
    return field;
}

bool CFormNew::checkForStatus(const SliceSelection& sel, std::vector<const COstData*>& sources, SliceCounts& counts)
{
    if (sel.count > 0 && checkPage(sel, {}, true, sources, counts))
        return true;
    // A failed check keeps its message on the line; the text is cleared here just for an empty
    // selection.
    if (sel.count <= 0)
        SetStatus("");
    return false;
}

bool CFormNew::checkForAppend(const SliceSelection& sel, std::vector<const COstData*>& sources, SliceCounts& counts)
{
    if (!checkPage(sel, {}, false, sources, counts))
        return false;
    if (counts.windows > 1) {
        SetStatus(kMultipleAppend);
        return false;
    }
    return true;
}

// Does a whole run in a fixed order: make, fill, open. Specs and windows share an index, so array
// w belongs to window w. The caller's counter and controls are not touched, which lets it update
// them after a true result.
bool CFormNew::runWindows(const std::vector<NewArraySpec>& specs, const SliceSelection& sel,
    const std::vector<const COstData*>& sources, const SliceCounts& counts, const char* displayStatus,
    const std::function<QWidget*(std::uint64_t w, COstData& array)>& open)
{
    Run run(*this, globalDataSpace());
    if (!run.Make(specs))
        return false;
    try {
        SetStatus("loading...");
        FillSlices(sel, sources, counts, {}, run.made);
    } catch (const char* text) {
        run.Fail(text);
        return false;
    }
    if (displayStatus)
        SetStatus(displayStatus);
    for (std::uint64_t w = 0; w < run.made.size(); ++w) {
        // Tested per window, so a test can fail window 1 while window 0 is already open and see
        // the earlier frame closed.
        if (runHooks().failWindow && runHooks().failWindow(w)) {
            run.Fail(kAllocFailed);
            return false;
        }
        if (!run.Keep(open(w, *run.made[w])))
            return false;
    }
    return true;
}

// A null source is treated as one with an empty name, so the template is still expanded.
std::string CFormNew::nameOf(const char* templ, const COstData* source, std::int64_t number)
{
    std::string text;
    ExpandNameTemplate(text, templ, source ? source->GetName() : "", int(number));
    return text;
}

void CFormNew::offerTargets(CButtonMenu* menu, int firstId, const std::function<bool(const COstData&)>& fits,
    const std::string& none)
{
    menu->ResetMenu();
    int n = 0;
    CWindowSpace& windows = globalWindowSpace();
    for (int i = 0; i < windows.GetCount(); ++i) {
        WindowItem* item = windows.GetData(i);
        // The kinds are compared as bits, so a window is considered when it shares a bit with this
        // form's kind.
        if (!item || !(item->kind & kind) || !item->view)
            continue;
        const COstData* d = item->view->m_data[0];
        // n grows with accepted arrays, not with windows, so the ids have no gaps. If the first
        // and third windows fit and firstId is 1024, they get 1024 and 1025.
        if (d && fits(*d))
            menu->AppendMenu(firstId + n++, d->GetName());
    }
    if (n == 0) {
        SetStatus(none);
        return;
    }
    SetStatus("");
    menu->ShowMenu();
}

bool CFormNew::appendSlices(const SliceSelection& sel, const std::vector<const COstData*>& sources,
    const SliceCounts& counts, COstData& added, COstData& target, int axis)
{
    try {
        SetStatus("loading...");
        // All slices go into one array, so counts must describe a single window and the caller
        // must have allocated added.
        FillSlices(sel, sources, counts, {}, { &added });
    } catch (const char* text) {
        SetStatus(text);
        return false;
    }
    SetStatus("ft...");
    if (!AppendToTarget(target, added, axis)) {
        qv::warningBox(this, kAllocFailed);
        SetStatus("");
        return false;
    }
    SetStatus("");
    return true;
}

CIqmpTool* CFormNew::addChannel(QGridLayout* grid, int row, const char* label, int channel)
{
    auto* bar = new CIqmpTool(this);
    bar->Create(this, channel);
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(bar, row, 1);
    return bar;
}

QLabel* CFormNew::addResolution(QGridLayout* grid, int row, const char* text)
{
    auto* label = new QLabel(text, this);
    grid->addWidget(label, row, 2, 1, 2);
    return label;
}

CButtonMenu* CFormNew::addAppend(QGridLayout* grid, int row, int column, const char* label,
    std::function<void()> offer, std::function<void(const QString&)> append)
{
    auto* menu = new CButtonMenu(this);
    grid->addWidget(new QLabel(label, this), row, column);
    grid->addWidget(menu, row, column + 1);
    connect(menu, &QPushButton::clicked, this, std::move(offer));
    // The menu is both the sender and a child of the form, so the captured pointer is valid
    // whenever this runs. An id without a text is ignored.
    connect(menu, &CButtonMenu::commandSent, this, [menu, append = std::move(append)](int id) {
        QString text;
        if (menu->GetMenuString(id, text))
            append(text);
    });
    return menu;
}

// The tab and its number must be added together, because SetActivePage uses a position in
// pageNumbers as the tab index.
void CFormNew::addPage(QWidget* page, const char* tab, int number)
{
    sheet->addTab(page, tab);
    pageNumbers.push_back(number);
}

void CFormNew::placeSheet(QGridLayout* grid, int row, const char* buttonText)
{
    grid->addWidget(sheet, row, 0, 1, 4);
    viewButton = new QPushButton(buttonText, this);
    grid->addWidget(viewButton, row + 1, 0);
    grid->addWidget(status, row + 1, 1, 1, 3);
    connect(viewButton, &QPushButton::clicked, this, [this] { OnViewNew(); });
}

bool CFormNew::Run::Make(const std::vector<NewArraySpec>& specs)
{
    // An empty makeArray hook selects the data space's own way of making arrays.
    if (MakeArrays(space_, specs, made, runHooks().makeArray))
        return true;
    Fail(kAllocFailed);
    return false;
}

bool CFormNew::Run::Keep(QWidget* frame)
{
    if (!frame) {
        Fail(kAllocFailed);
        return false;
    }
    frames_.emplace_back(frame);
    return true;
}

// Frames go before arrays, so no view is left open on an array that has been released. Run has no
// destructor that does this, so a failing step has to call Fail, and a successful run simply keeps
// its windows.
void CFormNew::Run::Fail(const std::string& text)
{
    dropFrames(frames_);
    ReleaseArrays(space_, made);
    form_.SetStatus(text);
}

void CFormNew::dropFrames(std::vector<QPointer<QWidget>>& frames)
{
    // A frame that is already gone has a null pointer and is skipped. For the others the view is
    // told to leave its data alone before the delete; otherwise the arrays could be freed here and
    // again by ReleaseArrays.
    for (QPointer<QWidget>& f : frames) {
        if (!f)
            continue;
        if (auto* frame = qobject_cast<QMdiSubWindow*>(f.data()))
            if (auto* view = dynamic_cast<CViewBase*>(frame->widget()))
                view->m_deleteDataOnClose = false;
        delete f.data();
    }
    frames.clear();
}

} // namespace qv::display

namespace qv {

void RegisterNewDisplayTools(COstrelApp& app)
{
    using namespace qv::display;
    struct Kind {
        CNewOwner& (*owner)();
    };
    const Kind kinds[] = { { New1dOwner }, { New2dOwner }, { NewRgbOwner }, { NewXyOwner } };
    // The RGB form's windows open through the RGB view kind (unless something else, a test,
    // put its own opener in first).
    if (!runHooks().openRgbWindow)
        runHooks().openRgbWindow = [](COstData* red, COstData* green, COstData* blue,
                                       std::unique_ptr<CLook> look, const std::string& name) {
            return static_cast<QWidget*>(CRgb::DisplayWindow(red, green, blue, std::move(look), name));
        };
    for (const Kind& k : kinds) {
        CNewOwner& (*owner)() = k.owner;
        // The lambda copies the owner function, not a reference to the loop variable, because it
        // runs after this loop has ended.
        app.templates.provide(owner().NewTemplate()->owner, [owner] {
            // The command is installed when the template is asked for, and just if a main frame
            // exists by then. The kind is the key, so each form has its own entry.
            if (CMainFrame* frame = CMainFrame::Instance())
                frame->steps.newDisplay[owner().kind] = [owner](int page) {
                    // The form has to be open before a page is chosen, since SetActivePage does
                    // nothing without one.
                    owner().DisplayWindow();
                    owner().SetActivePage(page);
                };
            return owner().NewTemplate();
        });
    }
    app.preferences.set(
        PrefComponent::New1d,
        [](OptionReader& r) { ScanfNew1dOption(r, CNew1d::Instance()); },
        [](std::FILE* f) { PrintfNew1dOptions(f, CNew1d::Instance()); });
    app.preferences.set(
        PrefComponent::New2d,
        [](OptionReader& r) { ScanfNew2dOption(r, CNew2d::Instance()); },
        [](std::FILE* f) { PrintfNew2dOptions(f, CNew2d::Instance()); });
    // The RGB and x-y kinds register a reader with an empty writer, unlike the 1-D and 2-D kinds,
    // which register both.
    app.preferences.set(PrefComponent::NewRgb,
        [](OptionReader& r) { ScanfNewRgbOption(r, CNewRgb::Instance()); }, {});
    app.preferences.set(PrefComponent::NewXy,
        [](OptionReader& r) { ScanfNewXyOption(r, CNewXy::Instance()); }, {});
}

} // namespace qv
