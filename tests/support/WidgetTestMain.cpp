#include "support/TemporaryProfile.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widgets are real but drawn offscreen, so the tests run without a display; settings and logs go to a
// temporary profile folder.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    testsupport::useTemporaryProfile();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
