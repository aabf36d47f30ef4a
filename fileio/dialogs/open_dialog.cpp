/*
 * Lets the user pick files and a file type, previews the file named and loads the selection. The
 * chooser, embedded as a child widget, reports changes of filter and name to refresh(), which runs
 * the header step of the type and shows its info, picture and status. Accepted names go to
 * OnFileNameOK, which reads all headers, sorts the records and passes them to the workspace
 * reader, the MATLAB reader or a load dialog. The panel's controls write straight into the options
 * that the header steps read. status_ holds the status text and has to be copied to the label to
 * be seen.
 */
#include "fileio/dialogs/open_dialog.h"

#include "core/diagnostics.h"
#include "core/host.h"
#include "fileio/dialogs/bitmap_reader.h"
#include "fileio/dialogs/chooser_filters.h"
#include "fileio/dialogs/load_dialog.h"
#include "fileio/dialogs/pin_icon.h"
#include "fileio/dialogs/preview_frame.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/dicom_reader.h"
#include "fileio/formats/matlab_files.h"
#include "fileio/formats/nifti_steps.h"
#include "fileio/formats/open_types.h"
#include "fileio/formats/preview_grey.h"
#include "fileio/formats/workspace_file.h"
#include "shell/file_chooser.h"
#include "shell/main_frame.h"
#include "shell/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Labels of the axis edits and the ends of their object names, as in "resolution_x"; the position
// here is the index into the options' res and skip arrays.
const char* const kAxisNames[6] = { "x", "y", "z", "t", "u", "v" };

// A name of the chooser that stands for a file: anything that exists and is not a folder.
// Whether it may be read is the steps' question (a pipe or a device is refused there).
bool isNamedFile(const QString& path)
{
    // QFileInfo follows symbolic links: a link to a folder counts as a folder, and a link to
    // nothing as missing.
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

// ---------------------------------------------------------------- the chooser

OpenFileChooser::OpenFileChooser(CDialogOpen* owner)
    : QFileDialog(owner, "open")
    , owner_(owner)
{
    // Makes the file dialog a plain child widget, so that it sits in the owner's layout instead of
    // opening as a window.
    setWindowFlags(Qt::Widget);
    qv::SetUpFileChooser(*this);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setObjectName("open_chooser");
    // The name box lists every selected file, each in quotes: a line edit's default length
    // (32,767 characters, some 2,300 names of a series) would cut the list, and the load would
    // stop at a name cut in half. It takes as many names as the user selects.
    if (auto* box = findChild<QLineEdit*>("fileNameEdit"))
        box->setMaxLength(std::numeric_limits<int>::max());
}

QStringList OpenFileChooser::NamedFiles() const
{
    // The box lists one name, or several each in double quotes; a name is taken in the
    // folder shown unless it is a whole path or starts at the home folder ("~/").
    const auto* box = findChild<QLineEdit*>("fileNameEdit");
    const QString text = box ? box->text() : QString();
    // With a blank box, or none found, the selection in the list decides.
    if (text.trimmed().isEmpty())
        return selectedFiles();
    QStringList names;
    if (!text.contains(u'"')) {
        names << text;
    } else {
        // The names stand after the odd quotes: the last one may still wait for its closing
        // quote.
        const QStringList parts = text.split(u'"');
        // Two quoted names, "a" "b", split into an empty part, a, a space, b and an empty part, so
        // the names are parts 1 and 3. Without the last quote b is still part 3.
        for (qsizetype i = 1; i < parts.size(); i += 2)
            if (!parts[i].isEmpty())
                names << parts[i];
    }
    QStringList files;
    const QDir folder = directory();
    for (const QString& name : names) {
        // mid(1) drops the tilde and keeps the slash, so "~/x" becomes the home folder plus "/x"
        // and "~" the home folder itself. A name such as "~x" is an ordinary name in the folder
        // shown.
        const QString path = name == u"~" || name.startsWith(QStringLiteral("~/"))
            ? QDir::homePath() + name.mid(1)
            : folder.absoluteFilePath(name);
        // Takes out "." and ".." by text alone, so "a/../b" and "b" give the same path, and
        // OnFileNameChange sees the same file.
        files << QDir::cleanPath(path);
    }
    return files;
}

void OpenFileChooser::accept()
{
    // Names of things that are not folders go to the load, which refuses what is no plain
    // file (a pipe, a device) with its reason.
    const QStringList files = NamedFiles();
    // An empty list counts as "not all files" and so goes to the base class; one folder among
    // several files sends the whole list there too.
    bool allFiles = !files.isEmpty();
    for (const QString& f : files)
        allFiles = allFiles && isNamedFile(f);
    if (!allFiles) {
        QFileDialog::accept(); // opens a folder, or tells that a name does not exist
        // The base class may hide the dialog when it accepts; as an embedded widget it has to stay
        // visible.
        if (!isVisible())
            show();
        return;
    }
    // The base accept() is not called on this path, so the chooser stays usable when the owner is
    // pinned open.
    owner_->OnFileNameOK(files);
}

void OpenFileChooser::reject()
{
    // Cancel ends the owning dialog; the base reject() would hide just the embedded chooser and
    // leave the panel standing alone.
    owner_->reject();
}

// ---------------------------------------------------------------- the dialog

CDialogOpen::CDialogOpen(QWidget* parent, COpen& options)
    : QDialog(parent ? parent : CMainFrame::Instance())
    , options_(options)
{
    setObjectName("CDialogOpen");
    setWindowTitle("open");
    // The type is written back at once, so that openType_ and the stored option agree from the
    // start; refresh() changes the two together.
    openType_ = qv::DialogOpenType(options_.filetype);
    options_.filetype = openType_;

    chooser_ = new OpenFileChooser(this);
    qv::InstallBitmapSteps();
    // Each entry lists the files of its type's patterns: "*.*" among them lists every file,
    // so a file of the kind is found whatever its name ends with.
    std::vector<qv::ChooserFilter> filters;
    // The row is used without a null test: each type listed in kFilterTypes needs a row with a
    // filter and a pattern.
    for (int t : qv::kFilterTypes) {
        const qv::OpenTypeRow* row = qv::FindOpenType(t);
        filters.push_back({ QString::fromUtf8(row->filter), QString::fromUtf8(row->pattern) });
    }
    qv::SetChooserFilters(*chooser_, filters);
    qv::SelectChooserFilter(*chooser_, qv::FilterIndexOfType(openType_));
    if (CMainFrame* frame = CMainFrame::Instance(); frame && !frame->openFolder.empty())
        chooser_->setDirectory(QString::fromStdString(frame->openFolder));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser_, 1);
    buildPanel();

    // Connected after the filter and folder are set and the panel is built: refresh() writes to
    // the panel's widgets, which do not exist before buildPanel().
    connect(chooser_, &QFileDialog::filterSelected, this, [this](const QString&) { OnTypeChange(); });
    connect(chooser_, &QFileDialog::currentChanged, this, [this](const QString&) { OnFileNameChange(); });
    // Typed names are caught through the text of the box. One click may arrive through both
    // signals; OnFileNameChange drops the second because the path is the same.
    if (auto* nameEdit = chooser_->findChild<QLineEdit*>("fileNameEdit"))
        connect(nameEdit, &QLineEdit::textChanged, this, [this](const QString&) { OnFileNameChange(); });

    // The start of the dialog: status empty, info " ", the panel of the type.
    status_.clear();
    statusLine_->setText("");
    info_->setText(" ");
    ShowControls(openType_);
}

CDialogOpen::~CDialogOpen()
{
    // An exception that leaves a destructor ends the program, so the release runs guarded.
    qv::Guarded("CDialogOpen::~CDialogOpen", [&] {
        previewArray_.FreeData();
        FreeDicomDll();
    });
}

// Ties an edit to a string of the options for the dialog's whole life: the field's address is kept
// in the connection, so the options must outlive the dialog. The first text is set before
// connecting and so starts no refresh.
void CDialogOpen::bindEdit(QLineEdit* edit, std::string* field)
{
    edit->setText(QString::fromStdString(*field));
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
        *field = text.toStdString();
        if (!updating_)
            OnControlChange();
    });
}

void CDialogOpen::buildPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("open_panel");
    // The cast holds because the constructor gives the dialog its QVBoxLayout before it calls
    // buildPanel().
    static_cast<QVBoxLayout*>(layout())->addWidget(panel);
    auto* grid = new QGridLayout(panel);

    // Baselines (kept in the options; no type of this dialog shows them).
    baselines_ = new QGroupBox("baselines", panel);
    baselines_->setObjectName("baselines");
    auto* bl = new QVBoxLayout(baselines_);
    const char* baselineTexts[3] = { "ignore", "add", "subtract" };
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(baselineTexts[i], baselines_);
        radio->setChecked(options_.baselines[i] != 0);
        // The radios exclude one another, so one click runs this twice: the old choice is stored
        // as 0 and the new one as 1.
        connect(radio, &QRadioButton::toggled, this, [this, i](bool on) { options_.baselines[i] = on; });
        bl->addWidget(radio);
    }
    grid->addWidget(baselines_, 0, 0);

    auto makeGroup = [&](const char* title, const char* name, std::array<QLineEdit*, 6>& edits,
                         std::array<std::string, 6>& fields) {
        auto* box = new QGroupBox(title, panel);
        box->setObjectName(name);
        auto* g = new QGridLayout(box);
        for (int a = 0; a < 6; ++a) {
            // Three axes to a row, each with a label column and an edit column: axis 4, "u", has
            // its label in row 1, column 2 and its edit in column 3.
            g->addWidget(new QLabel(kAxisNames[a], box), a / 3, (a % 3) * 2);
            edits[a] = new QLineEdit(box);
            edits[a]->setObjectName(QString(name) + "_" + kAxisNames[a]);
            bindEdit(edits[a], &fields[a]);
            g->addWidget(edits[a], a / 3, (a % 3) * 2 + 1);
        }
        return box;
    };
    resolution_ = makeGroup("resolution", "resolution", resEdits_, options_.res);
    skip_ = makeGroup("byte skip", "byte_skip", skipEdits_, options_.skip);
    grid->addWidget(resolution_, 0, 1);
    grid->addWidget(skip_, 1, 1);

    // Puts a label and a control into one wrapper and returns the wrapper, so that ShowControls
    // hides both with one call. The control comes without a parent and gets its owner here.
    auto labelled = [&](const char* label, QWidget* control, const char* name) {
        auto* w = new QWidget(panel);
        w->setObjectName(name);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(label, w));
        control->setParent(w);
        h->addWidget(control);
        return w;
    };
    perLineList_ = new QComboBox;
    perLineList_->setObjectName("per_line_list");
    perLineList_->addItem(qv::kPerLineTexts[0]);
    perLineList_->addItem(qv::kPerLineTexts[1]);
    // A stored value other than 1 is shown as the first entry; the option itself keeps its value
    // until the user picks an entry.
    perLineList_->setCurrentIndex(options_.perline == 1 ? 1 : 0);
    // The per-line choice takes effect at the next header step; it starts no refresh.
    connect(perLineList_, &QComboBox::currentIndexChanged, this, [this](int i) { options_.perline = i; });
    perLine_ = labelled("per line", perLineList_, "per_line");

    dataTypeList_ = new QComboBox;
    dataTypeList_->setObjectName("data_type_list");
    FillTypeCombo(*dataTypeList_);
    // The option holds the list index itself, so the order in which FillTypeCombo adds the entries
    // gives the stored number its meaning.
    dataTypeList_->setCurrentIndex(options_.datatype);
    connect(dataTypeList_, &QComboBox::currentIndexChanged, this, [this](int i) {
        options_.datatype = i;
        if (!updating_)
            OnControlChange();
    });
    dataType_ = labelled("data type", dataTypeList_, "data_type");

    offsetEdit_ = new QLineEdit;
    offsetEdit_->setObjectName("offset_edit");
    bindEdit(offsetEdit_, &options_.offset);
    offset_ = labelled("byte offset", offsetEdit_, "byte_offset");

    auto* settings = new QVBoxLayout;
    settings->addWidget(perLine_);
    settings->addWidget(dataType_);
    settings->addWidget(offset_);
    auto check = [&](const char* text, const char* name, int* field) {
        auto* box = new QCheckBox(text, panel);
        box->setObjectName(name);
        box->setChecked(*field != 0);
        // field is captured by value because the parameter is gone after check() returns; what it
        // points to belongs to the options.
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            *field = on ? 1 : 0;
            if (!updating_)
                OnControlChange();
        });
        settings->addWidget(box);
        return box;
    };
    swap_ = check("byte swap", "byte_swap", &options_.swap);
    swapXy_ = check("xy swap", "xy_swap", &options_.swapxy);
    dicomScale_ = check("dicom scale", "dicom_scale", &options_.dicomScale);
    previewCheck_ = check("preview", "preview", &options_.preview);
    grid->addLayout(settings, 1, 0);

    auto* right = new QVBoxLayout;
    preview_ = new PreviewFrame(panel);
    preview_->setFixedSize(196, 196);
    right->addWidget(preview_);
    info_ = new QLabel("info", panel);
    info_->setObjectName("info");
    right->addWidget(info_);
    grid->addLayout(right, 0, 2, 2, 1);

    auto* bottom = new QHBoxLayout;
    statusLine_ = new QLabel("status\n2", panel);
    statusLine_->setObjectName("status");
    bottom->addWidget(statusLine_, 1);
    pin_ = new QToolButton(panel);
    pin_->setObjectName("pin");
    pin_->setToolTip("keep the dialog open after a load");
    connect(pin_, &QToolButton::clicked, this, [this] { OnStay(); });
    showPin();
    bottom->addWidget(pin_);
    grid->addLayout(bottom, 2, 0, 1, 3);
}

void CDialogOpen::showPin()
{
    // The button is not checkable: options_.stay is the one place that holds the state, and the
    // icon and the "pushed" property are derived from it.
    pin_->setIcon(qv::PinIcon(options_.stay != 0));
    pin_->setProperty("pushed", options_.stay != 0);
}

void CDialogOpen::OnStay()
{
    options_.stay = options_.stay ? 0 : 1;
    showPin();
}

void CDialogOpen::ShowControls(int type)
{
    const qv::OpenTypeRow* row = qv::FindOpenType(type);
    // A type without a row, or whose row has no filter, gets no groups, and so every optional
    // control is hidden.
    const unsigned g = row && row->filter ? row->groups : 0u;
    baselines_->setVisible(g & qv::kGroupBaselines);
    resolution_->setVisible(g & qv::kGroupResolution);
    skip_->setVisible(g & qv::kGroupSkip);
    perLine_->setVisible(g & qv::kGroupPerLine);
    dataType_->setVisible(g & qv::kGroupDataType);
    offset_->setVisible(g & qv::kGroupOffset);
    swap_->setVisible(g & qv::kGroupSwap);
    swapXy_->setVisible(g & qv::kGroupSwapXy);
    dicomScale_->setVisible(g & qv::kGroupDicomScale);
    previewCheck_->setVisible(g & qv::kGroupPreview);
    preview_->setVisible(g & qv::kGroupPreview);
    info_->setVisible(g & qv::kGroupPreview);
    statusLine_->setText(QString::fromStdString(status_));
}

void CDialogOpen::SelectType(int type)
{
    const int index = qv::FilterIndexOfType(type);
    // A type that is not in the filter list leaves the dialog as it is.
    if (index < 0)
        return;
    qv::SelectChooserFilter(*chooser_, index);
    // Called directly, so the type changes whether or not the chooser signals the new filter.
    OnTypeChange();
}

void CDialogOpen::SelectFile(const QString& path)
{
    const QFileInfo info(path);
    // The folder comes first because selectFile gets the bare name, which is looked up in the
    // folder shown.
    chooser_->setDirectory(info.absolutePath());
    chooser_->selectFile(info.fileName());
    // Harmless if the chooser's signals have already run it: the path then equals refreshedFile_
    // and nothing is read again.
    OnFileNameChange();
}

QString CDialogOpen::StatusText() const
{
    return statusLine_->text();
}

QString CDialogOpen::InfoText() const
{
    return info_->text();
}

void CDialogOpen::setStatus(const std::string& text)
{
    // Keeps the member and the label in step. Code that gets status_ by reference changes the
    // member alone, and its callers copy the text to the label themselves.
    status_ = text;
    statusLine_->setText(QString::fromStdString(status_));
}

void CDialogOpen::OnTypeChange()
{
    refresh(true, false);
}

void CDialogOpen::OnFileNameChange()
{
    // The name box reports every keystroke and the list every click: the header step runs
    // when they name another file, not again for the file it has just read, and not for a
    // name being typed that names no file yet.
    OpenFileInfo record;
    // No file counts as an empty path. Going from a file to a half-typed name therefore runs one
    // refresh that reads nothing and empties refreshedFile_, and naming the same file again reads
    // it anew.
    const std::string current = GetCurrentFile(record) ? record.path : std::string();
    if (current == refreshedFile_)
        return;
    refresh(false, false);
}

void CDialogOpen::OnControlChange()
{
    // Goes past the same-file test of OnFileNameChange: the file is the same, but its header has
    // to be read again under the changed option.
    refresh(false, true);
}

// The one way to a new preview. A type change takes over the chooser's type and rebuilds the panel
// before the header is read; a control change blanks the status; a new file name does neither.
// Each then reads the current file, if there is one.
void CDialogOpen::refresh(bool typeChange, bool control)
{
    qv::Guarded("CDialogOpen::OnTypeChange", [&] {
        if (typeChange) {
            const int index = qv::ChooserFilterIndex(*chooser_);
            // Without a known filter index the type stays as it was.
            openType_ = index >= 0 ? qv::TypeOfFilterIndex(index) : openType_;
            options_.filetype = openType_;
            setStatus("");
            ShowControls(openType_);
        } else if (control) {
            setStatus(" ");
        }
        try {
            OpenFileInfo record;
            const bool current = GetCurrentFile(record);
            // Noted before the header is read, so a file that fails is not tried again at the next
            // signal for the same name.
            refreshedFile_ = current ? record.path : std::string();
            // A NIfTI file is read by a converter that runs for this refresh.
            qv::NiftiReaderUse nifti(qv::openDialogNifti(), status_, current && openType_ == 2);
            // Throws if the reader cannot be had, which skips ReadHeader; the reason is already in
            // the status.
            if (current && openType_ == 1)
                LoadDicomDll();
            if (current && ReadHeader(record)) {
                // ReadHeader may just have put the dimensions into the label, so its text is
                // handed over as the starting point and the result is written back.
                std::string info = info_->text().toStdString();
                qv::ShowBinaryInfo(openType_, record, status_, info);
                info_->setText(QString::fromStdString(info));
            }
        } catch (...) {
        }
        // Stands after the inner try, so the text left by a failed step reaches the label too.
        statusLine_->setText(QString::fromStdString(status_));
    });
}

void CDialogOpen::LoadDicomDll()
{
    // The reader is made at the first need and kept for later files until the dialog is destroyed;
    // after a failure the next call tries again.
    if (dicom_)
        return;
    try {
        dicom_ = std::make_unique<qv::DicomReaderDll>();
    } catch (const qv::DicomBindingError& e) {
        setStatus(e.what());
        // The int tells the caller that the status is already set: OnFileNameOK catches it and
        // returns without writing over the text.
        throw 1;
    } catch (...) {
        setStatus("");
        throw 1;
    }
}

void CDialogOpen::FreeDicomDll()
{
    dicom_.reset();
}

// Of several names the first is the current file. It returns 0 and leaves the record untouched
// when there is no name or the first one is missing or a folder.
int CDialogOpen::GetCurrentFile(OpenFileInfo& record) const
{
    const QStringList files = chooser_->NamedFiles();
    if (files.isEmpty() || !isNamedFile(files.first()))
        return 0;
    record.path = files.first().toStdString();
    record.name = qv::FileNameOfPath(record.path);
    return 1;
}

int CDialogOpen::ReadHeader(OpenFileInfo& record)
{
    record.name = qv::FileNameOfPath(record.path);
    // The scale choice is copied into the record, so it travels with the file to the load.
    record.dicom_scale = options_.dicomScale;
    qv::HeaderContext context { options_, openType_, status_, &previewArray_ };
    int result = 0;
    try {
        result = qv::RunHeaderStep(openType_, context, record);
        status_ = context.status;
        if (result && context.drawPreview) {
            if (record.rgb)
                DrawColourPreview(record, context);
            else
                DrawPreview(record, previewArray_);
        }
    } catch (...) {
        // An exception counts as a failed header, so one bad file does not stop the loop over a
        // selection in OnFileNameOK.
        result = 0;
    }
    // These two types return before ClearPreview, so a failed header leaves the picture and info
    // as they were, and the step's result is passed on unchanged.
    if (openType_ == 5 || openType_ == 6) {
        previewArray_.FreeData();
        return result;
    }
    if (!result)
        ClearPreview();
    // The preview has copied its pixels into an image by now, so the array can go before the next
    // file.
    previewArray_.FreeData();
    return result ? 1 : 0;
}

void CDialogOpen::ClearPreview()
{
    preview_->Clear();
    info_->setText("");
}

void CDialogOpen::DrawPreview(const OpenFileInfo& record, const COstData& preview)
{
    std::string dims;
    record.desc.GetTypeDims(dims);
    info_->setText(QString::fromStdString(dims));
    // A size of 0 in x or y leaves nothing to draw; the dimensions text set above stays beside the
    // message.
    if (record.desc.GetRes(0) == 0 || record.desc.GetRes(1) == 0) {
        preview_->Clear("no valid file");
        return;
    }
    const qv::OpenTypeRow* row = qv::FindOpenType(openType_);
    if (record.rgb || !row || !row->greyPreview || !preview.GetBuffer())
        return; // colour previews arrive with the picture readers
    qv::PreviewPlane plane;
    if (!qv::GenPreviewGreyBitmap(preview, plane, status_)) {
        statusLine_->setText(QString::fromStdString(status_));
        return;
    }
    // One byte per pixel, used as an index into the grey table, so the plane's bytes are copied
    // without conversion.
    QImage image(plane.width, plane.height, QImage::Format_Indexed8);
    if (image.isNull()) {
        setStatus("sorry, can not allocate bitmap!");
        return;
    }
    image.setColorTable(PreviewFrame::GreyTable());
    // Row by row, because the line lengths can differ: QImage pads lines to 4 bytes, so a width of
    // 5 takes 8 bytes there, while the plane has its own stride.
    for (int y = 0; y < plane.height; ++y)
        std::memcpy(image.scanLine(y), plane.bytes.data() + static_cast<std::size_t>(y) * plane.stride,
            static_cast<std::size_t>(plane.width));
    preview_->SetImage(image);
}

void CDialogOpen::DrawColourPreview(const OpenFileInfo& record, const qv::HeaderContext& context)
{
    std::string dims;
    record.desc.GetTypeDims(dims);
    info_->setText(QString::fromStdString(dims));
    // Negative sizes become 0 before the cast; as an unsigned number -1 would be a huge width.
    const std::size_t w = static_cast<std::size_t>(std::max(context.rgbWidth, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(context.rgbHeight, 0));
    // The pixels must be packed as three bytes each without padding: 4 by 2 needs exactly 24
    // bytes. This equality keeps the row copies below inside the buffer.
    if (w == 0 || h == 0 || context.rgbPreview.size() != w * h * 3) {
        preview_->Clear("no valid file");
        return;
    }
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB888);
    if (image.isNull()) {
        setStatus("bitmap allocation error");
        return;
    }
    // Source row y starts at y * w * 3. With 5 pixels that is 15 bytes a row, but 16 in the
    // QImage, so one copy of the whole block would shift the rows.
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), context.rgbPreview.data() + y * w * 3, w * 3);
    preview_->SetImage(image);
}

int CDialogOpen::CloseOrStay(int failed)
{
    // A failure keeps the dialog open even when it is not pinned, so that the user can read the
    // status.
    if (options_.stay || failed) {
        ShowControls(openType_);
        ClearPreview();
        refreshedFile_.clear(); // the next naming of a file shows it again, the same one too
        return 0;
    }
    // Used after a successful load too: the dialog's result code says nothing about the outcome.
    reject();
    return 1;
}

int CDialogOpen::OnFileNameOK(const QStringList& paths)
{
    qv::Guarded("CDialogOpen::OnFileNameOK", [&] {
        setStatus("reading");
        // Set when the status already names the reason, so that the outer catch does not replace
        // it with the general text.
        statusKept_ = false;
        std::vector<OpenFileInfo> records;
        try {
            records.resize(static_cast<std::size_t>(paths.size()));
            const int n = static_cast<int>(records.size());
            if (n == 0)
                return;
            // Nothing is read, and the folder is not remembered, when one of the files is no
            // plain file.
            for (const QString& path : paths) {
                std::string refusal;
                // One refused name stops the whole selection, before a header is read or
                // openFolder changes.
                if (qv::RefuseSpecialFile(path.toStdString(), refusal)) {
                    setStatus(refusal);
                    return;
                }
            }
            const std::string first = paths.first().toStdString();
            if (CMainFrame* frame = CMainFrame::Instance())
                frame->openFolder = qv::FolderOfPath(first);
            if (openType_ == 1) {
                try {
                    LoadDicomDll();
                } catch (int) {
                    return; // the binding's text stays in the status
                }
            }
            {
                // One converter serves the header steps of all NIfTI files of the selection.
                std::unique_ptr<qv::NiftiReaderUse> nifti;
                if (openType_ == 2) {
                    try {
                        // Throws an int if the converter cannot be had; its text is then in
                        // status_ but not yet in the label, hence the copy in the catch.
                        nifti = std::make_unique<qv::NiftiReaderUse>(qv::openDialogNifti(), status_, true);
                    } catch (int) {
                        statusKept_ = true;
                        statusLine_->setText(QString::fromStdString(status_));
                        throw;
                    }
                }
                for (int i = 0; i < n; ++i) {
                    records[i].path = paths[i].toStdString();
                    // The result is not used: a file whose header failed keeps its record and goes
                    // through the sort with the others.
                    ReadHeader(records[i]);
                }
            }
            SortOpenFileInfo(records);
            // Taken after the sort, so this need not be the first file the user selected. The
            // first record carries the status, failure and read-exit marks for the whole
            // selection.
            OpenFileInfo& head = records[0];
            // Nonzero means failure from here on. It starts as the file count, so a path that
            // reaches no reader counts as failed.
            int result = n;
            const qv::OpenTypeRow* row = qv::FindOpenType(openType_);
            if (openType_ == 6) {
                head.read_exit = 0;
                result = qv::WorkspaceFile::ReadSelected(status_, records.data(), n,
                    [this] { statusLine_->setText(QString::fromStdString(status_)); });
                if (result)
                    head.status = status_; // the failure is what the dialog goes on to show
            } else if (openType_ == 5) {
                head.read_exit = 0;
                result = qv::MatlabFiles::ReadSelected(status_, records.data(), n, options_.swapxy,
                    [this] { statusLine_->setText(QString::fromStdString(status_)); });
            } else if (row && row->data && !head.name.empty()) {
                // The load dialog works on these records in place without owning them; they must
                // not be resized while it runs.
                CDialogLoad load(this, openType_, records.data(), n);
                qv::execModal(load);
                // The load dialog closes with the same code in every case, so its outcome is taken
                // from the first record.
                result = head.failed;
            } else if (head.status.empty()) {
                // Filled in just when the header step left no reason of its own; a text already
                // there is the one shown.
                head.status = qv::kReadFailed; // no reader for this type yet
            }
            // Comes before the final status, because its ShowControls puts status_ into the label
            // as it stands at that moment.
            CloseOrStay(result);
            if (result)
                setStatus(head.status);
            else
                setStatus(head.read_exit ? "read exit" : "read success");
        } catch (...) {
            qv::host().historyStartLine();
            qv::host().historyText("read failed\r\n");
            if (!statusKept_)
                setStatus(qv::kReadFailed);
        }
    });
    // Returns 1 after a refusal or failure too; the outcome is in the status.
    return 1;
}
