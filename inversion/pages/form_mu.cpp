/*
 * Shows the wave-inversion form model in Qt widgets and passes the user's input back to it. When
 * the model's pages change it calls back into the sheet, whose Sync rebuilds the tabs from the
 * first one that no longer matches. Turning to another tab first stores the page being left, then
 * drops the pages after the new one. A run goes from the form through the inversion driver, and
 * its messages end in the status line. The model's callbacks are set before it is opened and cut
 * before the widgets go.
 */
#include "inversion/pages/form_mu.h"

#include "core/host.h"
#include "inversion/pages/page_mu.h"
#include "inversion/pages/page_mu_data.h"
#include "inversion/pages/page_mu_filter.h"
#include "inversion/pages/page_mu_lfe.h"
#include "inversion/pages/page_mu_mask.h"
#include "inversion/pages/page_mu_output.h"
#include "inversion/pages/page_mu_params.h"
#include "inversion/pages/page_mu_wrap.h"
#include "mrelib/host.h"
#include "shell/help_opener.h"
#include "shell/main_frame.h"
#include "shell/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- sheet

namespace {

// The page widget of a page model, or null.
CPageMu* MakePageWidget(CFormMu& form, qv::MuPage& page)
{
    CPageMu* w = nullptr;
    // Each cast relies on Kind matching the page's class. A kind without a case gives null, and
    // Sync then stops adding tabs.
    switch (page.Kind()) {
    case qv::MuPageKind::Data:
        w = new CPageMuData(form, static_cast<qv::MuDataPage&>(page));
        break;
    case qv::MuPageKind::Params:
        w = new CPageMuParams(form, static_cast<qv::MuParamsPage&>(page));
        break;
    case qv::MuPageKind::Mask:
        w = new CPageMuMask(form, static_cast<qv::MuMaskPage&>(page));
        break;
    case qv::MuPageKind::Wrap:
        w = new CPageMuWrap(form, static_cast<qv::MuWrapPage&>(page));
        break;
    case qv::MuPageKind::Filter:
        w = new CPageMuFilter(form, static_cast<qv::MuFilterPage&>(page));
        break;
    case qv::MuPageKind::Output:
        w = new CPageMuOutput(form, static_cast<qv::MuOutputPage&>(page));
        break;
    case qv::MuPageKind::Lfe:
        w = new CPageMuLfe(form, static_cast<qv::MuLfePage&>(page));
        break;
    default:
        return nullptr;
    }
    w->installHelpKey();
    // The page shows what it loaded before it was made.
    page.writeControls();
    return w;
}

} // namespace

CMuSheet::CMuSheet(CFormMu& form, qv::MuFormModel& model, QWidget* parent)
    : QTabWidget(parent)
    , form_(form)
    , model_(model)
{
    setObjectName("mu_sheet");
    connect(this, &QTabWidget::currentChanged, this, &CMuSheet::onCurrentChanged);
}

CPageMu* CMuSheet::PageWidget(int index) const
{
    return index >= 0 && index < int(widgets_.size()) ? widgets_[size_t(index)] : nullptr;
}

void CMuSheet::Sync()
{
    if (syncing_)
        return;
    // removeTab, addTab and setCurrentIndex can emit currentChanged; while the flag is set,
    // onCurrentChanged and a nested Sync return at once.
    syncing_ = true;
    // Tabs whose page is gone (or was made again) go, last first.
    size_t keep = 0;
    // Pages are matched by address from the front: with tabs A B C and model pages A B D, keep
    // ends at 2, so C is removed and D added while A and B keep their widgets.
    while (keep < widgets_.size() && int(keep) < model_.PageCount()
        && &widgets_[keep]->Model() == model_.Page(int(keep)))
        ++keep;
    // Their page models are gone already: none of those widgets may report to them again,
    // not even while the tabs are removed. The widgets themselves go once the event that
    // dropped them is done (that event may be a click on one of their own buttons).
    for (size_t i = keep; i < widgets_.size(); ++i)
        widgets_[i]->Detach();
    while (widgets_.size() > keep) {
        CPageMu* w = widgets_.back();
        widgets_.pop_back();
        // After the pop the new size is the index of the last tab: of four widgets three remain,
        // and tab 3 is removed.
        removeTab(int(widgets_.size()));
        w->deleteLater();
    }
    for (int i = int(keep); i < model_.PageCount(); ++i) {
        CPageMu* w = MakePageWidget(form_, *model_.Page(i));
        // Stopping rather than skipping keeps widget i, tab i and model page i the same page,
        // which PageWidget and onCurrentChanged rely on.
        if (!w)
            break;
        widgets_.push_back(w);
        addTab(w, w->Caption());
    }
    if (model_.ActiveIndex() < count())
        setCurrentIndex(model_.ActiveIndex());
    syncing_ = false;
}

void CMuSheet::onCurrentChanged(int index)
{
    if (syncing_ || index < 0)
        return;
    // The page left stores what was typed: a field that does not read keeps the page shown,
    // with the exchange's message and the field's focus.
    if (CPageMu* left = PageWidget(model_.ActiveIndex()); left && left != PageWidget(index)
        && !left->LeaveValues()) {
        // Going back emits currentChanged again. Without the flag the nested call would take this
        // as a turn to the active page and discard the pages after it.
        syncing_ = true;
        setCurrentIndex(model_.ActiveIndex());
        syncing_ = false;
        return;
    }
    model_.SetActive(index);
    // The earlier page shows; the pages after it are thrown away.
    model_.DiscardLaterPages();
    Sync();
}

// ---------------------------------------------------------------- form

CFormMu::CFormMu(QWidget* parent)
    : CMfiForm(nullptr, parent)
{
    setObjectName("wave_inversion_form");
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);

    auto* chooserRow = new QHBoxLayout;
    auto* chooserLabel = new QLabel("options", this);
    chooserLabel->setObjectName(QString::number(kChooserLabel));
    chooser_ = new QComboBox(this);
    chooser_->setObjectName(QString::number(kChooser));
    chooserButton_ = new QPushButton(QString::fromUtf8("\u25be"), this);
    chooserButton_->setObjectName(QString::number(kChooserButton));
    chooserButton_->setFixedWidth(24);
    chooserRow->addWidget(chooserLabel);
    chooserRow->addWidget(chooser_, 1);
    chooserRow->addWidget(chooserButton_);
    top->addLayout(chooserRow);

    sheet_ = new CMuSheet(*this, model_, this);
    // Room for the largest page: the frame keeps the size it first takes.
    sheet_->setMinimumSize(600, 330);
    top->addWidget(sheet_, 1);

    auto* sharedRow = new QHBoxLayout;
    sharedRow->addWidget(new QLabel("base name", this));
    baseName_ = new QLineEdit(this);
    baseName_->setObjectName(QString::number(kBaseName));
    sharedRow->addWidget(baseName_, 1);
    sharedRow->addWidget(new QLabel("count", this));
    count_ = new QLineEdit(this);
    count_->setObjectName(QString::number(kCount));
    count_->setFixedWidth(48);
    sharedRow->addWidget(count_);
    append_ = new QCheckBox("append data", this);
    append_->setObjectName(QString::number(kAppend));
    sharedRow->addWidget(append_);
    top->addLayout(sharedRow);

    status_ = new QLabel(this);
    status_->setObjectName(QString::number(kStatus));
    status_->setMinimumHeight(2 * fontMetrics().height());
    status_->setWordWrap(true);
    top->addWidget(status_);

    // Filled before the signals are connected: otherwise the first setText would call readShared
    // while the count field is still empty.
    baseName_->setText(QString::fromStdString(model_.outputs.baseName));
    count_->setText(QString::number(model_.outputs.count));
    connect(baseName_, &QLineEdit::textChanged, this, [this] { readShared(); });
    connect(count_, &QLineEdit::textChanged, this, [this] { readShared(); });
    connect(append_, &QCheckBox::toggled, this, [this] { readShared(); });
    // activated comes only from the user's choice, so refilling the list in fillChooser does not
    // choose a set.
    connect(chooser_, &QComboBox::activated, this, [this](int i) {
        model_.ChooseSet(i, qv::muOptions());
        sheet_->Sync();
    });
    connect(chooserButton_, &QPushButton::clicked, this, [this] {
        fillChooser();
        chooser_->showPopup();
    });

    model_.makePage = [this](qv::MuPageKind kind) { return qv::MakeMuPage(model_, kind); };
    model_.sheetChanged = [this] {
        if (sheet_)
            sheet_->Sync();
    };
    model_.statusChanged = [this] { status_->setText(QString::fromStdString(model_.status)); };
    fillChooser();
    model_.Open();
    host_set_status_window(this);
    model_.SetStatus("");
}

// The model is a member: it outlives this body but is destroyed before QWidget's destructor would
// delete the child widgets. Hence its callbacks are cut and the sheet is deleted here by hand.
CFormMu::~CFormMu()
{
    host_set_status_window(nullptr);
    model_.sheetChanged = nullptr;
    model_.statusChanged = nullptr;
    // The pages' widgets go while the page models they show still exist.
    delete sheet_;
    sheet_ = nullptr;
}

void CFormMu::readShared()
{
    qv::FormExchange x(this, true);
    ExchangeShared(x);
}

void CFormMu::ExchangeShared(qv::FormExchange& x)
{
    model_.outputs.baseName = baseName_->text().toStdString();
    x.Whole(count_, "count", model_.outputs.count);
    model_.outputs.append = append_->isChecked() ? 1 : 0;
}

void CFormMu::fillChooser()
{
    CMuOptions& options = qv::muOptions();
    // clear() drops the selection, so it is saved first and restored by position, not by name.
    // With index 4 saved and only four sets left (0 to 3), it falls back to 0.
    const int current = chooser_->currentIndex();
    chooser_->clear();
    for (int i = 0; i < options.GetCount(); ++i)
        chooser_->addItem(QString::fromStdString(options.GetSet(i)->name));
    chooser_->setCurrentIndex(current >= 0 && current < chooser_->count() ? current : 0);
}

void CFormMu::OnInitialUpdate()
{
    CMfiForm::OnInitialUpdate();
}

void CFormMu::OnDraw()
{
    fillChooser();
    readShared();
}

void CFormMu::ShowHelp(const char* page)
{
    status_->setText("starting browser");
    const QString folder = QString::fromStdString(qv::host().appPath(qv::Host::Path::HelpFolder));
    if (!qv::openHelpFile(folder, QString::fromUtf8(page)))
        qv::warningBox(this, qv::helpFailureText(folder, QString::fromUtf8(page)));
    status_->setText("");
}

bool CFormMu::HelpKey(QEvent* event, const qv::MuPage* page)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return false;
    event->accept();
    // Accepting the ShortcutOverride makes Qt send the key on as a KeyPress instead of firing a
    // shortcut, so one press can pass here twice; help opens on the KeyPress only. Without a page
    // F1 is still consumed.
    if (type == QEvent::KeyPress && page)
        ShowHelp(page->HelpPage());
    return true;
}

bool CFormMu::event(QEvent* event)
{
    if (HelpKey(event, model_.ActivePage()))
        return true;
    return CMfiForm::event(event);
}

int CFormMu::RunInversion()
{
    readShared();
    // Declared outside the try so that the step count can be read after a throw. result then stays
    // 0, which keeps the run's own status text from replacing the exception's message. Exceptions
    // of other types pass out to the caller.
    qv::RunInversion run(model_.rec, model_.set, model_.outputs, model_);
    int result = 0;
    try {
        result = run.Run();
    } catch (const qv::mre_run_error& e) {
        model_.SetStatus(e.what());
    } catch (const qv::mre_out_of_memory& e) {
        model_.SetStatus(e.what());
    }
    lastSteps_ = run.StepsRun();
    if (result && !run.StatusText().empty())
        model_.SetStatus(run.StatusText());
    qv::host().updateViews();
    return result;
}

void CFormMu::setStatusText(std::string_view text)
{
    status_->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    // RunInversion calls the driver directly, so the label cannot count on the event loop to paint
    // it during a run; repaint draws it at once.
    status_->repaint();
}

// ---------------------------------------------------------------- window object

CMu::CMu()
    : template_ { "CMu", 102, "wave inversion" }
{
}

CFormMu* CMu::Form() const
{
    // frame_ is a QPointer and turns null when the frame is deleted, so the result is null then,
    // as it is before the first opening.
    return frame_ ? qobject_cast<CFormMu*>(frame_->widget()) : nullptr;
}

void CMu::DisplayWindow()
{
    if (!ShowFormWindow(frame_, displayed, "wave inversion", [] { return new CFormMu; }))
        return;
    if (CFormMu* form = Form())
        form->OnDraw();
}

namespace qv {
CMu& muWindow()
{
    // Built on the first call and shared by all later ones, so it does not depend on the order in
    // which other statics are set up.
    static CMu window;
    return window;
}
} // namespace qv
