#pragma once
// Fails the running test on Qt's warnings of a broken paint: a widget drawn from inside
// another widget's paint ("Recursive repaint detected"), a painter left active when the
// window's paint ends, two painters on one device. Installed once by the widget tests' main.

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <string>

namespace qv::test {

inline bool IsPaintWarning(const QString& message)
{
    static const char* const kWarnings[] = {
        "Recursive repaint detected",
        "endPaint() called with active painter",
        "A paint device can only be painted by one painter at a time",
        "Widget painting can only begin as a result of a paintEvent",
        "paintEngine: Should no longer be called",
    };
    for (const char* w : kWarnings)
        if (message.contains(QLatin1String(w)))
            return true;
    return false;
}

inline void InstallPaintWarningCheck()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg && IsPaintWarning(message))
            ADD_FAILURE() << "Qt paint warning: " << message.toStdString();
        if (previous)
            previous(type, context, message);
    });
}

} // namespace qv::test
