#pragma once

#include <QProcess>
#include <csignal>
#include <sys/prctl.h>

// The process started next is killed when the test process ends, also when the test is killed itself (a time
// limit, an interrupt), so no player or backend is left running in a namespace that is gone.
inline void endWithTheTest(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
