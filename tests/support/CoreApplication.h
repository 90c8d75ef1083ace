#pragma once

#include <QCoreApplication>

namespace testsupport {

// Makes the process's QCoreApplication once, for tests that need the main thread's event loop.
inline void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "veltrano_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace testsupport
