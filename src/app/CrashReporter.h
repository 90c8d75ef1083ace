#pragma once

// Sends every diagnostic of the process to the application's log (the profile folder's log file and standard
// error): Qt's own messages and the engine's tagged log lines, besides what VLOG writes.
class CrashReporter {
public:
    static void start();
};
