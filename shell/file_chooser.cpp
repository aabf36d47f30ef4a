#include "shell/file_chooser.h"

#include "shell/modal.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeType>
#include <QObject>

#include <memory>

namespace qv {
namespace {

// Owns a chooser's icon provider: the chooser itself only points at it. It is made after the
// chooser's file model, so as the chooser's child it goes after the model, whose worker asks
// the provider while it lists.
class ProviderOwner : public QObject {
public:
    explicit ProviderOwner(QObject* parent)
        : QObject(parent)
    {
    }
    NameOnlyIconProvider provider;
};

} // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    if (info.isFile()) {
        const QMimeType kind
            = types_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        const QIcon themed
            = QIcon::fromTheme(kind.iconName(), QIcon::fromTheme(kind.genericIconName()));
        if (!themed.isNull())
            return themed;
    }
    return icon(File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info); // folders, drives, pipes: from the entry alone
    const QMimeType kind = types_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return kind.comment().isEmpty() ? kind.name() : kind.comment();
}

void SetUpFileChooser(QFileDialog& chooser)
{
    chooser.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* owner = new ProviderOwner(&chooser);
    chooser.setIconProvider(&owner->provider);
}

std::string ChooseExistingFile(QWidget* parent, const QString& title)
{
    QFileDialog chooser(parent, title);
    SetUpFileChooser(chooser);
    chooser.setFileMode(QFileDialog::ExistingFile);
    if (execModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().front().toStdString();
}

} // namespace qv
