/*
 * Runs the save-as dialog around one mark, kSaveSelectionBit, which is set on the global window or
 * array to be saved. The constructor marks what the entry offers; a typed name or a change of type
 * can move the mark, and ShowDataInfo describes the item that carries it. Settings travel between
 * the widgets and options_ or dispatch_ through readControls and pushControls, so a handler has to
 * read before it pushes, or the user's edits are lost. OnFileNameOK collects the remaining
 * settings, writes the file and decides whether the dialog closes.
 */
#include "fileio/dialogs/save_dialog.h"
#include "core/number_read.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/element_type.h"
#include "core/host.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "core/plain_file.h"
#include "core/window_space.h"
#include "fileio/dialogs/chooser_filters.h"
#include "fileio/dialogs/pin_icon.h"
#include "fileio/dialogs/view_picture.h"
#include "fileio/formats/open_file_info.h"
#include "fileio/formats/open_options.h"
#include "shell/controls/controls.h"
#include "shell/desk/dialog_dir.h"
#include "shell/file_chooser.h"
#include "shell/main_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using qv::kSaveSelectionBit;

// Both spaces are cleared, because ShowDataInfo looks for a marked window first: one left over
// would hide a newly marked array.
void clearChoice()
{
    qv::globalDataSpace().ClearSel(kSaveSelectionBit);
    qv::globalWindowSpace().ClearSel(static_cast<int>(kSaveSelectionBit));
}

// Compares whole values, not bits: 0x20000 passes, while 0x30000 or 0x120000 does not.
bool isDataViewKind(int kind)
{
    return kind == 0x10000 || kind == 0x20000 || kind == 0x40000 || kind == 0x80000;
}

QWidget* row(QWidget* parent, const char* label, QWidget* control)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(label, w));
    control->setParent(w);
    l->addWidget(control, 1);
    return w;
}

} // namespace

// ---------------------------------------------------------------- the chooser

SaveFileChooser::SaveFileChooser(CDialogSaveAs* owner)
    : QFileDialog(owner, "save as")
    , owner_(owner)
{
    // A QFileDialog is a window of its own by default; the plain widget flag lets it sit in the
    // owner's layout.
    setWindowFlags(Qt::Widget);
    qv::SetUpFileChooser(*this);
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptSave);
    setObjectName("save_chooser");
}

// A folder or an empty selection goes to Qt's own accept, a file goes to the owner. The base
// accept is not called for a file, because it would hide the chooser while the dialog may have to
// stay open.
void SaveFileChooser::accept()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty() || QFileInfo(files.first()).isDir()) {
        QFileDialog::accept(); // opens a folder
        if (!isVisible())
            show();
        return;
    }
    owner_->OnFileNameOK(files.first());
}

// The chooser's Cancel has to end the whole dialog; the base reject would hide just the embedded
// chooser.
void SaveFileChooser::reject()
{
    owner_->reject();
}

// ---------------------------------------------------------------- the dialog

CDialogSaveAs::CDialogSaveAs(WindowItem* entry, QWidget* parent, CSaveAs& options)
    : QDialog(parent ? parent : CMainFrame::Instance())
    , options_(options)
{
    setObjectName("CDialogSaveAs");
    setWindowTitle("save as");
    // ftype is a position among the save type rows and the filters made from them, so a stored
    // value out of range falls back to the first type.
    if (options_.ftype < 0 || options_.ftype >= qv::kSaveTypeRows)
        options_.ftype = 0;
    clearChoice();
    std::string name;
    const int kind = qv::SaveKindOf(options_.ftype);
    if (entry) {
        // The entry is marked where it fits the stored type: a window type takes the window
        // itself, an array type the first array of its view. When nothing fits, the name stays
        // empty and no item is marked.
        if (kind == qv::kKindWindows) {
            name = entry->name;
            entry->selection |= static_cast<int>(kSaveSelectionBit);
        } else if (kind == qv::kKindArrays && entry->view && isDataViewKind(entry->kind)) {
            if (COstData* a = entry->view->m_data[0]) {
                name = a->GetName();
                a->SetSelection(a->GetSelection() | kSaveSelectionBit);
            }
        }
    }
    std::string folder;
    if (CMainFrame* frame = CMainFrame::Instance())
        folder = frame->openFolder;
    qv::host().historyText(folder + "\r\n");

    chooser_ = new SaveFileChooser(this);
    std::vector<qv::ChooserFilter> filters;
    // One filter per row in table order makes a filter's position equal to its save type;
    // OnTypeChange relies on this when it stores the filter index as ftype.
    for (const qv::SaveTypeRow& r : qv::kSaveTypes)
        filters.push_back({ QString::fromUtf8(r.filter), QString::fromUtf8(qv::kSavePatterns) });
    qv::SetChooserFilters(*chooser_, filters);
    qv::SelectChooserFilter(*chooser_, options_.ftype);
    if (!folder.empty())
        chooser_->setDirectory(QString::fromStdString(folder));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser_, 1);
    buildPanel();
    // setText does not emit textEdited, so filling in the name does not run OnNameChange and the
    // mark set above stays.
    nameEdit_->setText(QString::fromStdString(name));
    nameEdit_->SetKindMask(static_cast<std::uint32_t>(kind));
    connect(chooser_, &QFileDialog::filterSelected, this, [this](const QString&) { OnTypeChange(); });

    // Gives the dispatch a way back to the dialog for data windows: type 2 goes to WriteBitmap,
    // any other type it is called with to WriteAvi. Capturing this fits because dispatch_ is a
    // member of the same dialog.
    dispatch_.windowWriter = [this](int type, const std::string& path, const std::string& name) {
        return type == 2 ? WriteBitmap(path, name) : WriteAvi(path, name);
    };
    status_.clear();
    ShowControls();
    ShowDataInfo();
}

CDialogSaveAs::~CDialogSaveAs()
{
    // The marked items are global and can outlive the dialog, so the mark is taken off whichever
    // way the dialog was closed.
    qv::Guarded("CDialogSaveAs::~CDialogSaveAs", [] { clearChoice(); });
}

void CDialogSaveAs::buildPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QVBoxLayout(panel);
    info_ = new QLabel("data", panel);
    info_->setObjectName("data_info");
    grid->addWidget(info_);

    nameEdit_ = new CEditData(panel);
    nameEdit_->setObjectName("data_name");
    nameRow_ = row(panel, "data", nameEdit_);
    dataButton_ = new QPushButton("data ...", nameRow_);
    dataButton_->setObjectName("data_button");
    nameRow_->layout()->addWidget(dataButton_);
    connect(dataButton_, &QPushButton::clicked, this, [this] { OnDataButton(); });
    grid->addWidget(nameRow_);
    connect(nameEdit_, &QLineEdit::textEdited, this, [this](const QString&) { OnNameChange(); });

    channelRow_ = new QWidget(panel);
    auto* channelLayout = new QHBoxLayout(channelRow_);
    channelLayout->setContentsMargins(0, 0, 0, 0);
    channelLayout->addWidget(new QLabel("save", channelRow_));
    channels_ = new CIqmpTool(channelRow_);
    channels_->CreateSave(channelRow_, options_.iqmp);
    channelLayout->addWidget(channels_);
    swap_ = new QCheckBox("byte swap", channelRow_);
    channelLayout->addWidget(swap_);
    channelLayout->addStretch(1);
    grid->addWidget(channelRow_);
    connect(channels_, &CIqmpTool::commandSent, this, [this](int) { OnChannelClick(); });

    dataType_ = new QComboBox;
    // Items are added in type order, so the list index is the type number: options_.dtype goes in
    // below and comes back from currentIndex() in OnFileNameOK.
    for (int t = 0; t < qv::kTypeCount; ++t)
        dataType_->addItem(TypeNames[t]);
    dataType_->setCurrentIndex(options_.dtype);
    dataTypeRow_ = row(panel, "data type", dataType_);
    grid->addWidget(dataTypeRow_);

    textRows_ = new QWidget(panel);
    auto* text = new QGridLayout(textRows_);
    text->setContentsMargins(0, 0, 0, 0);
    perLine_ = new QComboBox(textRows_);
    perLine_->addItems({ qv::kPerLineTexts[0], qv::kPerLineTexts[1] });
    perLine_->setCurrentIndex(options_.perline);
    format_ = new QLineEdit(textRows_);
    format_->setObjectName("format");
    separator_ = new QLineEdit(textRows_);
    separator_->setObjectName("delimeter");
    eol_ = new QLineEdit(textRows_);
    eol_->setObjectName("end_of_line");
    text->addWidget(new QLabel("per line", textRows_), 0, 0);
    text->addWidget(perLine_, 0, 1);
    text->addWidget(new QLabel("format", textRows_), 1, 0);
    text->addWidget(format_, 1, 1);
    text->addWidget(new QLabel("delimeter", textRows_), 2, 0);
    text->addWidget(separator_, 2, 1);
    text->addWidget(new QLabel("end of line", textRows_), 3, 0);
    text->addWidget(eol_, 3, 1);
    grid->addWidget(textRows_);

    buildPicturePanel(panel);

    matRow_ = new QWidget(panel);
    auto* mat = new QHBoxLayout(matRow_);
    mat->setContentsMargins(0, 0, 0, 0);
    xySwap_ = new QCheckBox("xy swap", matRow_);
    allDoubles_ = new QCheckBox("all doubles", matRow_);
    version_ = new QComboBox(matRow_);
    version_->addItems({ "4", "6", "7" });
    // Version 4 gives index 0 and 6 gives index 1; any other value, 5 as well as 7, gives index 2,
    // shown as "7". OnFileNameOK passes on the index, not the version number.
    version_->setCurrentIndex(options_.matVersion == 4 ? 0 : options_.matVersion == 6 ? 1 : 2);
    mat->addWidget(xySwap_);
    mat->addWidget(allDoubles_);
    mat->addWidget(new QLabel("version", matRow_));
    mat->addWidget(version_);
    mat->addStretch(1);
    grid->addWidget(matRow_);

    auto* bottom = new QHBoxLayout;
    statusLine_ = new QLabel(panel);
    statusLine_->setObjectName("status");
    bottom->addWidget(statusLine_, 1);
    pin_ = new QToolButton(panel);
    pin_->setObjectName("pin");
    pin_->setIcon(qv::PinIcon(options_.stay != 0));
    connect(pin_, &QToolButton::clicked, this, [this] { OnStay(); });
    bottom->addWidget(pin_);
    grid->addLayout(bottom);
    layout()->addWidget(panel);
}

void CDialogSaveAs::buildPicturePanel(QWidget* panel)
{
    // The cast is unchecked: buildPanel must have given the panel a QVBoxLayout before this call.
    auto* grid = static_cast<QVBoxLayout*>(panel->layout());
    volume_ = new QCheckBox("save volume", panel);
    volume_->setObjectName("save_volume");
    connect(volume_, &QCheckBox::clicked, this, [this](bool) { OnVolume(); });
    grid->addWidget(volume_);

    bitmap_ = new QComboBox;
    bitmap_->setObjectName("bitmap");
    bitmapRow_ = row(panel, "bitmap", bitmap_);
    grid->addWidget(bitmapRow_);

    positionRow_ = new QWidget(panel);
    auto* positions = new QHBoxLayout(positionRow_);
    positions->setContentsMargins(0, 0, 0, 0);
    positions->addWidget(new QLabel("scroll in", positionRow_));
    scrollIn_ = new QComboBox(positionRow_);
    scrollIn_->setObjectName("scroll_in");
    scrollIn_->addItems({ "z", "t", "u", "v", "all" });
    scrollIn_->setCurrentIndex(0);
    connect(scrollIn_, &QComboBox::activated, this, [this](int) { OnScrollIn(); });
    positions->addWidget(scrollIn_);
    static const char* const axes[4] = { "z", "t", "u", "v" };
    for (int a = 0; a < 4; ++a) {
        positions->addWidget(new QLabel(axes[a], positionRow_));
        position_[a] = new QLineEdit("0", positionRow_);
        position_[a]->setObjectName(QString("position_") + axes[a]);
        position_[a]->setMaximumWidth(48);
        positions->addWidget(position_[a]);
        auto* up = new QToolButton(positionRow_);
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton(positionRow_);
        down->setArrowType(Qt::DownArrow);
        // The upper arrow sends -1, which StepPosition takes as counting up. The axis is captured
        // by value, because the loop variable is gone when the click arrives.
        connect(up, &QToolButton::clicked, this, [this, a] { StepPosition(a, -1); });
        connect(down, &QToolButton::clicked, this, [this, a] { StepPosition(a, 1); });
        positions->addWidget(up);
        positions->addWidget(down);
    }
    positions->addStretch(1);
    grid->addWidget(positionRow_);

    movieRow_ = new QWidget(panel);
    auto* movie = new QHBoxLayout(movieRow_);
    movie->setContentsMargins(0, 0, 0, 0);
    movie->addWidget(new QLabel("rate(fps)", movieRow_));
    fps_ = new QLineEdit(movieRow_);
    fps_->setObjectName("rate");
    fps_->setMaximumWidth(64);
    movie->addWidget(fps_);
    ppt_ = new QCheckBox("powerpoint timing", movieRow_);
    ppt_->setObjectName("powerpoint_timing");
    movie->addWidget(ppt_);
    movie->addStretch(1);
    grid->addWidget(movieRow_);
}

// Copies the text edits and check boxes into options_, dispatch_ and saveVolume_. The per-line,
// data type and version lists and the channel bar are left to OnFileNameOK, which reads them just
// before writing. While pushControls fills the widgets nothing is read, so a half-filled panel
// cannot overwrite the stored settings.
void CDialogSaveAs::readControls()
{
    if (updating_)
        return;
    options_.txtformat = format_->text().toStdString();
    options_.separator = separator_->text().toStdString();
    options_.eol = eol_->text().toStdString();
    options_.swap = swap_->isChecked() ? 1 : 0;
    dispatch_.xySwap = xySwap_->isChecked() ? 1 : 0;
    dispatch_.allDoubles = allDoubles_->isChecked() ? 1 : 0;
    dispatch_.nameText = nameEdit_->text().toStdString();
    options_.ppt = ppt_->isChecked() ? 1 : 0;
    saveVolume_ = volume_->isChecked();
}

// Leaves the name edit alone, so OnNameChange can call it at each keystroke without disturbing the
// typing. The status label is set here too: a new status_ is not seen until this has run.
void CDialogSaveAs::pushControls()
{
    updating_ = true;
    format_->setText(QString::fromStdString(options_.txtformat));
    separator_->setText(QString::fromStdString(options_.separator));
    eol_->setText(QString::fromStdString(options_.eol));
    swap_->setChecked(options_.swap == 1);
    xySwap_->setChecked(dispatch_.xySwap != 0);
    allDoubles_->setChecked(dispatch_.allDoubles != 0);
    ppt_->setChecked(options_.ppt == 1);
    volume_->setChecked(saveVolume_);
    statusLine_->setText(QString::fromStdString(status_));
    updating_ = false;
}

void CDialogSaveAs::ShowControls()
{
    const int t = options_.ftype;
    // A type of 5 matches none of the row tests below, which leaves the info line and the status
    // row with the pin.
    nameRow_->setVisible((t >= 0 && t <= 4) || t == 6);
    channelRow_->setVisible(t == 0 || t == 1 || t == 6);
    swap_->setVisible(t == 0);
    dataTypeRow_->setVisible(t == 0);
    textRows_->setVisible(t == 1);
    dataButton_->setVisible((t >= 0 && t <= 4) || t == 6);
    volume_->setVisible(t == 2);
    bitmapRow_->setVisible(t == 2 || t == 3);
    positionRow_->setVisible(t == 2 || t == 3);
    movieRow_->setVisible(t == 3);
    matRow_->setVisible(t == 4);
    for (int id : { 25044, 25051 })
        if (QAction* a = channels_->Button(id))
            a->setEnabled(t == 0 || t == 1);
    pushControls();
}

// A marked window takes precedence over a marked array. For a window with a view it also puts the
// view's positions back into the position edits, so numbers typed there are replaced on each run.
void CDialogSaveAs::ShowDataInfo()
{
    std::string text;
    COstData* array = nullptr;
    if (WindowItem* w = qv::globalWindowSpace().GetSel(static_cast<int>(kSaveSelectionBit), 0)) {
        if (w->kind & 0x10000)
            text = "1d plot: ";
        if (w->kind & 0x40000)
            text = "xy plot: ";
        if (w->kind & 0x20000)
            text = "2d image: ";
        if (w->kind & 0x80000)
            text = "rgb image: ";
        array = w->view ? w->view->m_data[0] : nullptr;
        bitmap_->clear();
        if (w->view) {
            if (std::unique_ptr<qv::ViewPicture> picture = qv::MakeViewPicture(w->view, bitmap_))
                picture->FillFormats();
            ShowViewPosition(*w->view);
        }
        fps_->setText(QString::number(options_.fps));
        // The picture options need a view whose kind lies in kKindWindows and lacks bit 0x100000.
        // A window with bit 0x80000 that passes keeps volume and positions but has its bitmap list
        // disabled.
        const bool dataView
            = w->view && (w->kind & qv::kKindWindows) != 0 && (w->kind & 0x100000) == 0;
        volume_->setEnabled(dataView);
        positionRow_->setEnabled(dataView);
        bitmapRow_->setEnabled(dataView && (w->kind & 0x80000) == 0);
    } else {
        array = qv::globalDataSpace().GetSel(kSaveSelectionBit, 0);
        text = "data: ";
        volume_->setEnabled(false);
        positionRow_->setEnabled(false);
        bitmapRow_->setEnabled(false);
    }
    if (array) {
        std::string dims;
        array->GetDims(dims);
        text += dims;
    }
    info_->setText(QString::fromStdString(text));
}

// The old mark goes before the lookup, so an unknown name leaves nothing marked, which callers see
// as an empty selection. A kind equal to neither constant just clears.
void CDialogSaveAs::chooseByName(int kind)
{
    const std::string name = nameEdit_->text().toStdString();
    clearChoice();
    if (kind == qv::kKindWindows) {
        if (WindowItem* w = qv::globalWindowSpace().FindData(name.c_str())) {
            w->selection |= static_cast<int>(kSaveSelectionBit);
            return;
        }
    } else if (kind == qv::kKindArrays) {
        if (COstData* a = qv::globalDataSpace().FindData(name.c_str())) {
            a->SetSelection(a->GetSelection() | kSaveSelectionBit);
            return;
        }
    }
}

void CDialogSaveAs::SelectType(int type)
{
    if (type < 0 || type >= qv::kSaveTypeRows)
        return;
    qv::SelectChooserFilter(*chooser_, type);
    OnTypeChange();
}

void CDialogSaveAs::OnTypeChange()
{
    readControls();
    const int type = qv::ChooserFilterIndex(*chooser_);
    if (type < 0)
        return;
    const int oldKind = qv::SaveKindOf(options_.ftype);
    const int kind = qv::SaveKindOf(type);
    // Types of the same kind keep the marked item. When the kind changes, the name is looked up
    // anew: going from an array type to a window type, the name "a" now selects the window that
    // FindData gives for "a", and if there is none the name is blanked.
    if (kind != oldKind) {
        chooseByName(kind);
        const bool found = kind == qv::kKindWindows
            ? qv::globalWindowSpace().GetSel(static_cast<int>(kSaveSelectionBit), 0) != nullptr
            : kind == qv::kKindArrays && qv::globalDataSpace().GetSel(kSaveSelectionBit, 0);
        if (!found)
            nameEdit_->setText("");
    }
    options_.ftype = type;
    status_.clear();
    ShowControls();
    ShowDataInfo();
    nameEdit_->SetKindMask(static_cast<std::uint32_t>(kind));
}

void CDialogSaveAs::OnNameChange()
{
    readControls();
    chooseByName(
        qv::SaveKindOf(options_.ftype) & qv::kKindWindows ? qv::kKindWindows : qv::kKindArrays);
    ShowDataInfo();
    pushControls();
}

void CDialogSaveAs::OnChannelClick()
{
    readControls();
    // A click on a channel button resets the number format, so one typed before is replaced; the
    // other edits survive because they were read first.
    options_.txtformat = "%.3f";
    pushControls();
}

void CDialogSaveAs::OnStay()
{
    options_.stay = options_.stay ? 0 : 1;
    pin_->setIcon(qv::PinIcon(options_.stay != 0));
}

int CDialogSaveAs::OnFileNameOK(const QString& path)
{
    readControls();
    // A name in the root folder is saved like any other: a write the system refuses says so.
    const std::string file = path.toStdString();
    if (file.find('/') == std::string::npos)
        return 1;
    options_.perline = perLine_->currentIndex() == 1 ? 1 : 0;
    options_.iqmp = channels_->GetChannel();
    options_.dtype = dataType_->currentIndex() >= 0 ? dataType_->currentIndex() : 6;
    dispatch_.matVersionIndex = version_->currentIndex();
    status_.clear();
    pushControls();
    // Only a plain file is overwritten: a pipe, a device or a kernel file under the name is
    // refused by the writing below without a question first.
    if (QFileInfo::exists(path) && qv::SpecialFileKind(file).empty()
        && !qv::host().askYesNo("file exists: OVERWRITE?")) {
        status_ = "file not overwritten";
        pushControls();
        return 1;
    }
    // The failure text is set before writing and stays if nothing more exact comes back. For type
    // 4 the dispatch's status replaces it, and a refusal replaces either.
    status_ = "file not saved";
    dispatch_.status = status_;
    const int ok = qv::WriteFiles(options_, dispatch_, file);
    if (options_.ftype == 4)
        status_ = dispatch_.status;
    if (!dispatch_.refusal.empty())
        status_ = dispatch_.refusal;
    if (!ok) {
        pushControls();
        return 1;
    }
    // The folder is remembered once a file went into it: a folder where the write failed
    // (one of the kernel's, say) is not where the next dialog starts.
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->openFolder = qv::FolderOfPath(file);
    // The name now in nameText is shown, and ShowDataInfo describes the item that is first among
    // the marked ones, ready for the next Save.
    if (dispatch_.moreToSave) {
        nameEdit_->setText(QString::fromStdString(dispatch_.nameText));
        ShowDataInfo();
    }
    // A written file with the pin loose and nothing left to save passes this test and reaches
    // accept(), the one path here that closes the dialog and returns 0.
    if (options_.stay == 1 || dispatch_.moreToSave) {
        status_ = "file saved";
        pushControls();
        return 1;
    }
    accept();
    return 0;
}

void CDialogSaveAs::ShowViewPosition(const CMdiView& view)
{
    for (int a = 0; a < 4; ++a)
        position_[a]->setText(QString::number(static_cast<qulonglong>(view.m_position[a])));
}

void CDialogSaveAs::StepPosition(int axis, int step)
{
    if (axis < 0 || axis > 3)
        return;
    WindowItem* w = qv::globalWindowSpace().GetSel(static_cast<int>(kSaveSelectionBit), 0);
    if (!w || !w->view || !w->view->m_data[0] || (w->kind & qv::kKindWindows) == 0)
        return;
    int n = 0;
    qv::ScanInt(position_[axis]->text().toStdString(), n);
    // Worked out in 64 bits, so even the largest int can be counted up without overflow.
    const std::int64_t next = step == -1 ? std::int64_t { n } + 1 : std::int64_t { n } - 1;
    // Axes z to v are dimensions 2 to 5 of the array. With 10 planes in z, last is 9: stepping up
    // from 9 gives 10, which is cut back to 9.
    const std::uint64_t last = w->view->m_data[0]->GetRes(2 + axis) - 1;
    // Down from 0 (a negative index) gives the last index.
    const std::uint64_t value = std::min(static_cast<std::uint64_t>(next), last);
    position_[axis]->setText(QString::number(static_cast<qulonglong>(value)));
}

void CDialogSaveAs::OnVolume()
{
    // The box is read first, because ShowControls sets it from saveVolume_ again: without the read
    // the click would be undone and the wrong text chosen.
    readControls();
    status_ = saveVolume_ ? "file name must have a %d format specifier\ne.g. file%02d.txt will give "
                            "'file00.txt', 'file01.txt', 'file02.txt',..."
                          : "remove %d format specifier from file name";
    ShowControls();
}

void CDialogSaveAs::OnScrollIn()
{
    readControls();
    ShowControls();
}

void CDialogSaveAs::OnDataButton()
{
    readControls();
    CDialogDir chooser(this, "save data", static_cast<std::uint32_t>(qv::SaveKindOf(options_.ftype)), 0,
        static_cast<int>(kSaveSelectionBit));
    if (chooser.exec() == QDialog::Accepted && chooser.ChosenCount() >= 1) {
        std::string name = chooser.ChosenName();
        // For several items the text becomes something like "a ...", a label rather than a name to
        // look up. setText emits no textEdited, so OnNameChange does not run and search for it.
        if (chooser.ChosenCount() > 1)
            name += " ...";
        nameEdit_->setText(QString::fromStdString(name));
        dispatch_.nameText = name;
    }
    ShowDataInfo();
    pushControls();
}

// Gives what the label shows, so a status_ set since the last pushControls is not included.
QString CDialogSaveAs::StatusText() const
{
    return statusLine_->text();
}

QString CDialogSaveAs::InfoText() const
{
    return info_->text();
}

QString CDialogSaveAs::NameText() const
{
    return nameEdit_->text();
}
