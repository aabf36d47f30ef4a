/*
 * Builds a help page's path, checks that the file exists and passes it to the installed opener or,
 * if there is none, to the desktop's services.
 */
#include "shell/help_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qv {

namespace {
// A local static, so it exists at the first call, even one made while other statics are still
// being built.
FileOpener& currentOpener()
{
    static FileOpener opener;
    return opener;
}
} // namespace

FileOpener setFileOpener(FileOpener opener)
{
    FileOpener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

QString helpFilePath(const QString& folder, const QString& page)
{
    if (folder.isEmpty())
        return page;
    // Folder /a/b/../c and page p.htm give /a/c/p.htm.
    return QDir::cleanPath(QDir(folder).absoluteFilePath(page));
}

QString helpFailureText(const QString& folder, const QString& page)
{
    return QStringLiteral("could not open html help\n") + helpFilePath(folder, page);
}

bool openHelpFile(const QString& folder, const QString& page)
{
    if (folder.isEmpty())
        return false;
    const QString path = helpFilePath(folder, page);
    // The desktop's handler starts in the background and cannot tell about a missing file.
    if (!QFileInfo(path).isFile())
        return false;
    if (const FileOpener& opener = currentOpener())
        return opener(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace qv
