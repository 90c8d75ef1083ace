/*
 * Runs this same executable as a child process and collects the fields of the last line it
 * printed.
 */
#include "RunAgain.h"

#include <QCoreApplication>
#include <QProcess>

ChildRun runAgain(const QStringList& arguments, int timeoutSeconds) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildRun run;
    run.finished = child.waitForFinished(timeoutSeconds * 1000) &&
                   child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    // If the timeout expired, the child is killed and reaped first. The output it printed before
    // then is still read below.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    // Empty output leaves one empty line, which gives an empty field list.
    run.lastLine = QString::fromLatin1(lines.last()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return run;
}
