#pragma once
// The type lists of the open and save choosers. Each entry shows the program's own text and
// lists the files of its own patterns, written as the program writes them everywhere: ";",
// "," or blanks between the patterns, and "*.*" for every file (a name without a dot
// included). The file list itself only splits on blanks and reads "*.*" as "a dot in the name",
// so the entries are handed to it in its own form with the details hidden.

#include <QString>
#include <QStringList>

#include <vector>

class QFileDialog;

namespace qv {

struct ChooserFilter {
    QString text; // what the type list shows
    QString patterns; // which files the list shows
};

// The patterns of a list as the file list reads them.
QStringList ChooserPatterns(const QString& patterns);
// Gives the chooser its type list, in this order.
void SetChooserFilters(QFileDialog& chooser, const std::vector<ChooserFilter>& filters);
// The position of the chooser's current entry (-1 for none) and the choice of an entry.
int ChooserFilterIndex(const QFileDialog& chooser);
void SelectChooserFilter(QFileDialog& chooser, int index);

} // namespace qv
