/*
 * Routes Qt's messages and the kit library's log lines into platform::logLine; start installs both
 * sinks, replacing any installed before.
 */
#include "app/CrashReporter.h"

#include "kit/Logger.h"
#include "platform/Log.h"

#include <QtGlobal>
#include <string>

namespace {

void logQtMessage(QtMsgType, const QMessageLogContext& context, const QString& message) {
    // The tag is the function name, else the category, else "Qt".
    platform::logLine(context.function ? context.function : (context.category ? context.category : "Qt"),
                      context.line, message);
}

} // namespace

void CrashReporter::start() {
    qInstallMessageHandler(logQtMessage);
    kit::setLogSink([](std::string_view tag, std::string_view message) {
        platform::logLine(std::string(tag).c_str(), 0,
                          QString::fromUtf8(message.data(), qsizetype(message.size())));
    });
}
