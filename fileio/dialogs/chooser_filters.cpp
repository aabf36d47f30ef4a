#include "fileio/dialogs/chooser_filters.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace qv {

QStringList ChooserPatterns(const QString& patterns)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    QStringList out;
    for (const QString& p : patterns.split(separators, Qt::SkipEmptyParts)) {
        const QString pattern = p == QLatin1String("*.*") ? QStringLiteral("*") : p;
        if (!out.contains(pattern))
            out << pattern;
    }
    return out;
}

void SetChooserFilters(QFileDialog& chooser, const std::vector<ChooserFilter>& filters)
{
    // With the details hidden the list shows what stands before the last parentheses and
    // lists the files of the blank-separated patterns inside them.
    chooser.setOption(QFileDialog::HideNameFilterDetails, true);
    QStringList entries;
    for (const ChooserFilter& f : filters) {
        QStringList patterns = ChooserPatterns(f.patterns);
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        entries << f.text.simplified() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    chooser.setNameFilters(entries);
}

int ChooserFilterIndex(const QFileDialog& chooser)
{
    // The chosen entry comes back whole or as the text shown, by the toolkit's version.
    const QString chosen = chooser.selectedNameFilter();
    const QStringList entries = chooser.nameFilters();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        if (entry == chosen || entry.left(entry.lastIndexOf(QStringLiteral(" ("))) == chosen)
            return static_cast<int>(i);
    }
    return -1;
}

void SelectChooserFilter(QFileDialog& chooser, int index)
{
    const QStringList entries = chooser.nameFilters();
    if (index >= 0 && index < entries.size())
        chooser.selectNameFilter(entries[index]);
}

} // namespace qv
