#pragma once

#include <QStringList>

// How this program, started again to measure one thing in a process of its own, ended.
struct ChildRun {
    // Whether it ended within the time given, of itself and with exit code 0.
    bool finished = false;
    // The fields of the last line it printed, whether it finished or not.
    QStringList lastLine;
};

// Starts this program again with the arguments and waits for its end, killing it after timeoutSeconds; what
// it writes to its error output is passed on.
ChildRun runAgain(const QStringList& arguments, int timeoutSeconds);
