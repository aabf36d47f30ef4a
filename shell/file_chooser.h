#pragma once
// The program's file choosers: Qt's own widget (never the platform's dialog), listing a
// folder from names and file kinds alone. Qt's standard icons and type texts look into a
// file's contents when its name does not tell its kind, and that waits for ever on a kernel
// file such as /proc/kmsg (and holds the type database's lock while it waits, so the whole
// window stops). Every chooser of the program is set up by SetUpFileChooser.

#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QString>

#include <string>

class QFileDialog;
class QWidget;

namespace qv {

// Icons and type texts of a chooser's list: folders as folders, files by the kind their name
// gives, pipes and devices as plain entries; no file is opened.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeDatabase types_;
};

// Makes chooser Qt's own widget and gives it a NameOnlyIconProvider that lives as long as it.
void SetUpFileChooser(QFileDialog& chooser);

// Asks for one existing file in such a chooser (modal, through execModal); its path, or ""
// when the user cancels.
std::string ChooseExistingFile(QWidget* parent, const QString& title);

} // namespace qv
