#pragma once

#include <QByteArray>
#include <cstdio>

// What a benchmark sets before its application is made: windows drawn off screen unless QT_QPA_PLATFORM names
// a platform, and its output written a line at a time, so that each row shows as it is measured and a
// process started again hands its lines on as it prints them.
inline void prepareBenchmarkProcess() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}
