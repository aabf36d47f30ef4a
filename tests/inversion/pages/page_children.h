#pragma once
// A control of an inversion page by its resource id (each control is named by its id).

#include <QString>
#include <QWidget>

namespace qv::test {

template <class T> T* child(QWidget* w, int id)
{
    return w->findChild<T*>(QString::number(id));
}

} // namespace qv::test
