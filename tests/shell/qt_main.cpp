// The shell's tests run inside one QApplication (offscreen platform); a
// broken paint fails the test that caused it.
#include "tests/support/paint_warnings.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Offscreen unless told otherwise (test discovery runs without the test's environment).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setApplicationName("quilvar");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    qv::test::InstallPaintWarningCheck();
    return RUN_ALL_TESTS();
}
