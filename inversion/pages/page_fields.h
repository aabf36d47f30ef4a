#pragma once
// Reading the pages' number fields.

#include <QLineEdit>
#include <QString>

namespace qv::inversion {

// v becomes the field's whole number; a field that does not hold one leaves v as it is.
inline void readInt(const QLineEdit* e, int& v)
{
    bool ok = false;
    const int i = e->text().trimmed().toInt(&ok);
    if (ok)
        v = i;
}

} // namespace qv::inversion
