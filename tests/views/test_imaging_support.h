#pragma once
// One QApplication for the picture tests (palettes, widgets and image plug-ins need it).

#include <QApplication>

namespace qv::test {

inline QApplication& imagingApp()
{
    static int argc = 1;
    static char name[] = "test_views_imaging";
    static char* argv[] = { name, nullptr };
    // Offscreen unless told otherwise (the test's environment may not reach it).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

} // namespace qv::test
