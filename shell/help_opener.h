#pragma once
// Opening the help pages: a page is handed to the desktop's default handler for its file.
// Tests install an opener that records the path instead of starting a browser.

#include <QString>

#include <functional>

namespace qv {

// The pages of the help commands, relative to the help working folder.
inline constexpr const char* kProgramHelpPage = "quilvar_help/quilvar.htm";
inline constexpr const char* kFrameworkHelpPage = "help/ostrel.htm";

// Hands a local file to a handler; true when one took it.
using FileOpener = std::function<bool(const QString& path)>;

// Installs the opener (empty: the desktop's services) and returns the previous one.
FileOpener setFileOpener(FileOpener opener);

// Opens folder/page: false when the folder is unknown, the file is missing or no handler
// took it.
bool openHelpFile(const QString& folder, const QString& page);

// The full path of folder/page (the page alone when the folder is unknown).
QString helpFilePath(const QString& folder, const QString& page);

// What a help command says when the page did not open: "could not open html help" and, on
// the next line, the page's full path, so that the user can open it by hand.
QString helpFailureText(const QString& folder, const QString& page);

} // namespace qv
