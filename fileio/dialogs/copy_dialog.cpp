/*
 * Asks in which form to copy a view and carries the copy out. Opening the dialog turns the stored
 * options of the view kind into form_, checks_ and formatIndex_, and pushControls shows them. A
 * click on a form reads the controls back and enables those that suit it. OK reads them once more,
 * stores the choice as a number and runs the binary, text or bitmap copy, whose outcome goes to
 * the status texts. The options are held by reference, so a choice outlives the dialog.
 */
#include "fileio/dialogs/copy_dialog.h"

#include "arrayops/roi/roi_model.h"
#include "core/diagnostics.h"
#include "core/host.h"
#include "core/mdi_view.h"
#include "core/ost_data.h"
#include "fileio/dialogs/view_picture.h"
#include "views/base/view_base.h"
#include "views/imaging/bitmap_info.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QRadioButton>
#include <QVBoxLayout>

#include <new>

namespace {

// Indexes into checks_; the order is not that of the boxes on the dialog or of the bits in the
// stored options.
enum Check { kTransposed = 0, kComplex, kAllZ, kTo1d };

} // namespace

// A null view is accepted and gives kind 0. OnInitDialog comes last because it works on the
// controls made before it.
CDialogCopy::CDialogCopy(CMdiView* view, QWidget* parent, CCopy& options)
    : QDialog(parent)
    , options_(options)
    , view_(view)
    , kind_(view ? view->m_kind : 0)
{
    setObjectName("CDialogCopy");
    setWindowTitle("copy");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* group = new QButtonGroup(this);
    static const char* const names[3] = { "binary", "text", "bitmap" };
    for (int f = 0; f < 3; ++f) {
        forms_[f] = new QRadioButton(names[f], this);
        forms_[f]->setObjectName(names[f]);
        // The button ids equal the form numbers 0 to 2.
        group->addButton(forms_[f], f);
        grid->addWidget(forms_[f], f, 0);
    }
    // idClicked comes from user clicks alone, so the setChecked calls of pushControls don't lead
    // back into OnType.
    connect(group, &QButtonGroup::idClicked, this, [this](int) { OnType(); });
    complex_ = new QCheckBox("complex", this);
    allZ_ = new QCheckBox("all z", this);
    to1d_ = new QCheckBox("to 1d", this);
    transposed_ = new QCheckBox("transposed", this);
    formats_ = new QComboBox(this);
    formats_->setObjectName("format");
    grid->addWidget(complex_, 0, 1);
    grid->addWidget(allZ_, 0, 2);
    grid->addWidget(to1d_, 0, 3);
    grid->addWidget(transposed_, 1, 1);
    grid->addWidget(formats_, 2, 1, 1, 3);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogCopy::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    OnInitDialog();
}

// Defined here, where view_picture.h makes ViewPicture complete; the unique_ptr in the header
// can't destroy it from a forward declaration.
CDialogCopy::~CDialogCopy() = default;

// Translates the stored options into the dialog's state. For the 1-D and 2-D kinds the first
// nonzero of binary, text and bitmap names the form; with the three at 0 no form is chosen, and OK
// then copies nothing.
int CDialogCopy::OnInitDialog()
{
    return qv::Guarded("CDialogCopy::OnInitDialog", 0, [this] {
        allowed_[0] = allowed_[1] = allowed_[2] = false;
        // The formats come before pushControls, which skips an index that the combo does not hold.
        picture_ = qv::MakeViewPicture(view_, formats_);
        if (picture_)
            picture_->FillFormats();
        bool on[5] = { false, false, false, false, false }; // complex, all z, to 1d, transposed, combo
        // Undoes the sum built in OnOK: 37 is 1 + 4 + 32, so complex and to 1d are set and all z
        // is not. Bit 1 merely marks binary as chosen.
        auto restoreBinary = [&](int v) {
            form_ = 0;
            checks_[kComplex] = (v & 4) != 0;
            checks_[kAllZ] = (v & 8) != 0;
            checks_[kTo1d] = (v & 32) != 0;
        };
        switch (kind_) {
        case CMdiView::kKind1d:
        case CMdiView::kKind2d: {
            const bool oneD = kind_ == CMdiView::kKind1d;
            const int binary = oneD ? options_.binary1d : options_.binary2d;
            const int text = oneD ? options_.text1d : options_.text2d;
            const int bitmap = oneD ? options_.bitmap1d : options_.bitmap2d;
            allowed_[0] = allowed_[1] = allowed_[2] = true;
            if (binary) {
                restoreBinary(binary);
            } else if (text) {
                form_ = 1;
                checks_[kTransposed] = (text & 16) != 0;
                if (!oneD)
                    checks_[kComplex] = (text & 4) != 0;
            } else if (bitmap) {
                form_ = 2;
                // Stored one higher than the index, because 0 means that bitmap was not the
                // choice.
                formatIndex_ = bitmap - 1;
            }
            on[0] = binary != 0 || (!oneD && text != 0);
            on[1] = on[2] = binary != 0;
            on[3] = text != 0;
            on[4] = bitmap != 0;
            break;
        }
        case CMdiView::kKindXy:
            allowed_[0] = true;
            form_ = 2;
            formatIndex_ = options_.bitmapXy - 1;
            on[4] = true;
            break;
        case CMdiView::kKindRgb:
            form_ = 2;
            break;
        default:
            break;
        }
        complex_->setEnabled(on[0]);
        allZ_->setEnabled(on[1]);
        to1d_->setEnabled(on[2]);
        transposed_->setEnabled(on[3]);
        formats_->setEnabled(on[4]);
        pushControls();
        return 1;
    });
}

// Takes the state from the controls, so later steps work on the members alone. form_ becomes -1
// when no button is checked.
void CDialogCopy::readControls()
{
    form_ = -1;
    for (int f = 0; f < 3; ++f)
        if (forms_[f]->isChecked())
            form_ = f;
    checks_[kTransposed] = transposed_->isChecked();
    checks_[kComplex] = complex_->isChecked();
    checks_[kAllZ] = allZ_->isChecked();
    checks_[kTo1d] = to1d_->isChecked();
    // An empty combo reports -1, which would be stored as 0 and read as "not chosen" next time.
    formatIndex_ = std::max(formats_->currentIndex(), 0);
}

// The reverse of readControls. A format index outside the combo, such as the -1 made from a stored
// 0, leaves its selection as it is.
void CDialogCopy::pushControls()
{
    for (int f = 0; f < 3; ++f)
        forms_[f]->setChecked(form_ == f);
    transposed_->setChecked(checks_[kTransposed]);
    complex_->setChecked(checks_[kComplex]);
    allZ_->setChecked(checks_[kAllZ]);
    to1d_->setChecked(checks_[kTo1d]);
    if (formatIndex_ >= 0 && formatIndex_ < formats_->count())
        formats_->setCurrentIndex(formatIndex_);
}

// Needs form_ up to date, so OnType calls it after readControls.
void CDialogCopy::enableForForm()
{
    const bool binary = allowed_[0] && form_ == 0;
    allZ_->setEnabled(binary);
    to1d_->setEnabled(binary);
    complex_->setEnabled(binary);
    transposed_->setEnabled(allowed_[1] && form_ == 1);
    formats_->setEnabled(allowed_[2] && form_ == 2);
}

void CDialogCopy::OnType()
{
    qv::Guarded("CDialogCopy::OnType", [this] {
        readControls();
        enableForForm();
        pushControls();
    });
}

// The copy runs while the dialog and its picture still exist. OnOK returns no result, so a copy
// that reports failure closes the dialog as well.
void CDialogCopy::accept()
{
    OnOK();
    QDialog::accept();
}

void CDialogCopy::OnOK()
{
    qv::Guarded("CDialogCopy::OnOK", [this] {
        readControls();
        // The leading 1 keeps the value nonzero when no box is checked. Complex with to 1d gives 1
        // + 4 + 32 = 37, and the weights must match the masks in OnInitDialog.
        const int binaryValue = 1 + 4 * checks_[kComplex] + 8 * checks_[kAllZ] + 32 * checks_[kTo1d];
        auto copyByForm = [&](int& binary, int& text, int& bitmap, int textValue) {
            // Clearing the three first leaves at most one nonzero, which the order of tests in
            // OnInitDialog relies on. The choice is stored before the copy starts, so it is kept
            // even when the copy reports failure.
            binary = text = bitmap = 0;
            switch (form_) {
            case 0:
                binary = binaryValue;
                copyBinary(checks_[kComplex]);
                break;
            case 1:
                text = textValue;
                TextToClipboard();
                break;
            case 2:
                bitmap = formatIndex_ + 1;
                BitmapToClipboard();
                break;
            default:
                break;
            }
        };
        switch (kind_) {
        case CMdiView::kKind1d:
            copyByForm(options_.binary1d, options_.text1d, options_.bitmap1d,
                1 + 16 * checks_[kTransposed]);
            break;
        case CMdiView::kKind2d:
            copyByForm(options_.binary2d, options_.text2d, options_.bitmap2d,
                1 + 4 * checks_[kComplex] + 16 * checks_[kTransposed]);
            break;
        case CMdiView::kKindXy:
            options_.bitmapXy = 0;
            if (form_ == 2) {
                options_.bitmapXy = formatIndex_ + 1;
                BitmapToClipboard();
            }
            break;
        default:
            break;
        }
    });
}

// The mask is made for the view's first array; without a view, an array or a mask for it the
// result is empty.
qv::CopyMask CDialogCopy::regionMask() const
{
    const COstData* array = view_ ? view_->m_data[0] : nullptr;
    if (!array)
        return {};
    qv::PlaneMask m = qv::roiModel().GetMaskForKind(kind_, *array);
    if (!m)
        return {};
    return { std::move(m.bytes), m.nx, m.ny };
}

// The cast gives null for a missing view or one of another class, and the text then goes to the
// host alone.
void CDialogCopy::report(const std::string& text) const
{
    if (auto* v = dynamic_cast<CViewBase*>(view_))
        v->SetStatus(text);
    qv::host().statusText(text);
}

// raw is the complex box and selects CopyBinaryRaw. A missing view counts as a failed copy, and
// the views are refreshed after a success only.
void CDialogCopy::copyBinary(bool raw)
{
    const qv::CopyChoice choice { checks_[kAllZ], checks_[kTo1d] };
    const qv::CopyMask mask = regionMask();
    const int ok = view_ && (raw ? qv::CopyBinaryRaw(*view_, mask, choice) : qv::CopyBinary(*view_, mask, choice));
    report(ok ? "binary copy complete" : "copy failed");
    if (ok)
        qv::host().updateViews();
}

// Works in two passes: a call without a buffer gives the size, then a second call fills a text of
// that size. Both must get the same mask and transposed flag, or the size would not fit.
void CDialogCopy::TextToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        report("open clipboard failed");
        return;
    }
    // Cleared before the text is made, so a copy that fails later leaves the clipboard empty.
    clipboard->clear();
    const qv::CopyMask mask = regionMask();
    auto copy = checks_[kComplex] ? qv::CopyTextComplex : qv::CopyTextReal;
    const std::uint64_t n = view_ ? copy(*view_, mask, checks_[kTransposed], nullptr, 0) : 0;
    if (n == 0) {
        report("copy failed"); // no region to copy
        return;
    }
    std::string text;
    // The size follows the data and can be large, so a failed allocation is reported here instead
    // of ending the command.
    try {
        text.assign(n, '\0');
    } catch (const std::exception&) {
        report("clipboard alloc failed");
        return;
    }
    copy(*view_, mask, checks_[kTransposed], text.data(), n);
    // The size from the first pass counts the closing NUL, which must not reach the clipboard.
    text.pop_back(); // the NUL
    clipboard->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    report("copy successful");
}

// InitBitmap has to succeed before the bitmap is fetched, and Draw must run before its pixels are
// handed on. The clipboard is cleared only after drawing, so a picture that can't be set up leaves
// the old content in place.
void CDialogCopy::BitmapToClipboard()
{
    qv::Guarded("CDialogCopy::BitmapToClipboard", [this] {
        if (!picture_ || !picture_->InitBitmap() || !picture_->GetBitmap()) {
            report("copy not successful");
            return;
        }
        picture_->Draw();
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) {
            report("can not open clipboard");
            return;
        }
        const QImage& bitmap = *picture_->GetBitmap();
        clipboard->clear();
        qv::host().statusText("clipboard open...");
        // The picture as a 24-bit bitmap: refused when its header could not be made.
        if (!NewBitmapInfo24(bitmap.width(), bitmap.height())) {
            report("copy not successful");
            return;
        }
        qv::host().statusText("memory allocated...");
        // The conversion gives three 8-bit channels per pixel and drops an alpha channel.
        clipboard->setImage(bitmap.convertToFormat(QImage::Format_RGB888));
        report("copy successful");
    });
}
