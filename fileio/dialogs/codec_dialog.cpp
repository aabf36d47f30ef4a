/*
 * Lets the user pick a video codec from a list. The constructor fills the list and selects the
 * last choice through Select; Ask runs the dialog, reads the result with Chosen and remembers it
 * for the next dialog.
 */
#include "fileio/dialogs/codec_dialog.h"

#include "fileio/formats/save_avi.h"
#include "shell/modal.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Shared by the dialogs of one run and changed by Ask alone.
int g_lastCodec = qv::kAviUncompressed;

} // namespace

CDialogCodec::CDialogCodec(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("CDialogCodec");
    setWindowTitle("video compression");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("compressor:", this));
    list_ = new QListWidget(this);
    list_->setObjectName("codecs");
    for (const qv::AviCodecInfo& c : qv::AvailableAviCodecs()) {
        auto* item = new QListWidgetItem(QString::fromUtf8(c.title), list_);
        // The codec number travels with its item, so a row's position carries no meaning.
        item->setData(Qt::UserRole, c.codec);
    }
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    // A remembered codec that is not offered falls back to the first row; with an empty list
    // Chosen then gives -1.
    if (!Select(g_lastCodec))
        list_->setCurrentRow(0);
}

int CDialogCodec::Chosen() const
{
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

bool CDialogCodec::Select(int codec)
{
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(Qt::UserRole).toInt() == codec) {
            list_->setCurrentRow(i);
            return true;
        }
    return false;
}

int CDialogCodec::Ask(QWidget* parent)
{
    CDialogCodec dialog(parent);
    if (qv::execModal(dialog) != QDialog::Accepted)
        return -1;
    const int codec = dialog.Chosen();
    // OK without a selection keeps the earlier choice.
    if (codec >= 0)
        g_lastCodec = codec;
    return codec;
}
