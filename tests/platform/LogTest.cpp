/*
 * Checks the log file written by VLOG: how each line looks, that the file is private, rotation at
 * a size limit, per-call-site rate limiting with counts of held-back lines, the timer that writes
 * a count after silence, and logging while the process exits. Time is supplied through a settable
 * clock driven by `fakeNowMs`, and rotation limits are settable. Both are process-wide, so each
 * test that changes them puts back the defaults. Each test first points the profile at a temporary
 * folder. The last test starts this same binary again as child processes, each running the
 * disabled child test.
 */
#include "platform/Log.h"

#include "platform/LogSettler.h"
#include "platform/Profile.h"
#include "support/TemporaryProfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The suffix names a rotated file, ".1" or ".2", beside the current log.
QString logPath(const QString& suffix = QString()) {
    return platform::Profile::filePath(QStringLiteral("veltrano.log") + suffix);
}

// The open result is not checked: reading an unopened file gives nothing, so a missing log reads
// as empty text.
QString logText(const QString& suffix = QString()) {
    QFile file(logPath(suffix));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Private means no group or other read or write bit. The owner's bits are not checked.
bool isPrivate(const QString& path) {
    return (QFile(path).permissions() &
            (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) == 0;
}

// Gives the source line of its log call.
int logSomething() {
    VLOG(QStringLiteral("reply was %1").arg(42));
    // The VLOG call must stay on the line directly above, since the caller compares this number
    // with the line the log reports.
    return __LINE__ - 1;
}

TEST(LogTest, LinesHaveATimeNameTheFunctionAndLineAndStayPrivate) {
    testsupport::useTemporaryProfile();
    const int line = logSomething();
    // Matches a whole line: a millisecond timestamp, the function name, "line" and its number,
    // then " $ " and the text. Anchoring at the start or after a newline keeps it from matching
    // inside another line.
    const QRegularExpression expected(
        QStringLiteral("(^|\\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} logSomething line %1 \\$ "
                       "reply was 42\\n")
            .arg(line));
    EXPECT_TRUE(expected.match(logText()).hasMatch()) << logText().toStdString();
    EXPECT_TRUE(isPrivate(logPath()));
}

// Shared by the tests that set the clock and only ever increased, so no test's time goes back
// behind an earlier one's.
qint64 fakeNowMs = 0;

TEST(LogTest, TheFileMovesAsideAtItsSizeLimitKeepingAFewOldOnes) {
    testsupport::useTemporaryProfile();
    constexpr qint64 limit = 400;
    // At most 400 bytes per file, with two old files kept.
    platform::setLogRotation({limit, 2});
    // A line a second, so that none is counted.
    platform::setLogClock([] { return fakeNowMs; });
    for (int i = 0; i < 40; ++i) {
        // Each line falls in a second of its own, so the per-place limit holds none back and all
        // 40 are written.
        fakeNowMs += 1000;
        VLOG(QStringLiteral("line %1 of a run that would otherwise fill the disk").arg(i));
    }
    platform::setLogClock(nullptr);
    // Restores default rotation and the real clock for the tests that follow.
    platform::setLogRotation({});

    EXPECT_LE(QFile(logPath()).size(), limit);
    EXPECT_TRUE(logText().contains(QStringLiteral("line 39 of")));
    for (const QString& kept : {QStringLiteral(".1"), QStringLiteral(".2")}) {
        EXPECT_TRUE(QFile::exists(logPath(kept))) << kept.toStdString();
        EXPECT_LE(QFile(logPath(kept)).size(), limit);
        EXPECT_TRUE(isPrivate(logPath(kept)));
    }
    EXPECT_FALSE(QFile::exists(logPath(QStringLiteral(".3")))) << "only two old files are kept";
    // No line is lost or split across the newest files.
    const QString recent = logText(QStringLiteral(".1")) + logText();
    EXPECT_TRUE(recent.endsWith(QStringLiteral("line 39 of a run that would otherwise fill the disk\n")));
    // Each written line carries exactly one " $ ", so equal counts of newlines and separators show
    // that no line was split.
    EXPECT_EQ(recent.count(QLatin1Char('\n')), recent.count(QStringLiteral(" $ ")));
}

// A burst from one place is counted whatever its text, and its count comes before the next line of the log.
TEST(LogTest, ABurstFromOnePlaceIsCountedWhateverItsTextAndKeepsTheEarlierLog) {
    struct Case {
        const char* name;
        bool sameText;
        QString count;
    };
    // A million calls from one place within one fake second. Only `kWritten` of them are written
    // and the rest are counted.
    constexpr int kRepeats = 1000000;
    constexpr int kWritten = platform::kLogLinesPerPlaceAndSecond;
    const Case cases[] = {
        {"one text", true, QStringLiteral("bad CRC 0 [repeated %1 more times]").arg(kRepeats - kWritten)},
        {"a text of its own each time", false,
         QStringLiteral("bad CRC %1 [and %2 more lines from here, counted, not written]")
             .arg(kWritten)
             .arg(kRepeats - kWritten)},
    };
    testsupport::useTemporaryProfile();
    platform::setLogClock([] { return fakeNowMs; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A ten-second jump starts each case in a second far from the previous case's burst.
        fakeNowMs += 10000;
        VLOG(QStringLiteral("before the burst"));
        for (int i = 0; i < kRepeats; ++i) {
            VLOG(QStringLiteral("bad CRC %1").arg(c.sameText ? 0 : i));
        }
        // Taken before the clock moves, while the burst's second is still current. Counting from
        // the last "before the burst" keeps the earlier case's lines out.
        const QString during = logText();
        fakeNowMs += 1000;
        // A line in the next second makes the log write the held-back count first.
        VLOG(QStringLiteral("after the burst"));

        const QString after = logText();
        EXPECT_EQ(during.mid(during.lastIndexOf(QStringLiteral("before the burst")))
                      .count(QStringLiteral("bad CRC")),
                  kWritten);
        // With distinct texts, the expected count line quotes the first held-back text, where i
        // equals `kWritten`, followed by how many were held back, `kRepeats` minus `kWritten`.
        const qsizetype counted = after.lastIndexOf(c.count);
        EXPECT_GE(counted, 0) << after.right(600).toStdString();
        EXPECT_GT(after.lastIndexOf(QStringLiteral("after the burst")), counted) << "the count comes first";
        EXPECT_TRUE(after.contains(QStringLiteral("before the burst"))) << "the earlier log stays";
    }
    platform::setLogClock(nullptr);
}

// A burst followed by silence: its count is written by the settler's timer once its second has passed.
TEST(LogTest, TheCountOfABurstBeforeSilenceIsWrittenOnATimer) {
    testsupport::useTemporaryProfile();
    // The clock is the real one here. Only the settler's timer can write the count once the second
    // has passed, so it must live for the whole test.
    platform::LogSettler settler;
    for (int i = 0; i < 50; ++i) {
        VLOG(QStringLiteral("address %1 failed").arg(i));
    }
    const int written = platform::kLogLinesPerPlaceAndSecond;
    const QString count =
        QStringLiteral("address %1 failed [and %2 more lines from here, counted, not written]")
            .arg(written)
            .arg(50 - written);
    EXPECT_FALSE(logText().contains(count));
    // `qWaitFor` turns the event loop for up to 5 s so that the settler's timer can fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return logText().contains(count); }, 5000));
}

// The child of the test below: a thread logs, a burst from one place among its lines, while main returns and
// the statics go.
TEST(DISABLED_LogAtExitChild, AThreadLogsWhileMainReturns) {
    // Each child logs into its own folder, taken from the environment its parent sets.
    platform::Profile::setFolder(qEnvironmentVariable("VELTRANO_LOG_AT_EXIT_FOLDER"));
    // The detached thread never stops logging from one place, so when main returns a burst is
    // under way while statics are being destroyed.
    std::thread([] {
        for (int i = 0;; ++i) {
            VLOG(QStringLiteral("late line %1").arg(i));
        }
    }).detach();
    // Waits until the thread's lines are in the file before main is allowed to return.
    EXPECT_TRUE(QTest::qWaitFor([] { return logText().contains(QStringLiteral("late line 1")); }));
}

TEST(LogTest, AThreadLoggingWhileMainReturnsNeverEndsTheProcessBadlyAndItsCountIsKept) {
    constexpr int kRuns = 60;
    // 60 children in total, started four at a time.
    constexpr int kAtOnce = 4;
    QTemporaryDir folder;
    int dead = 0;
    for (int run = 0; run < kRuns; run += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < kAtOnce; ++i) {
            auto child = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("VELTRANO_LOG_AT_EXIT_FOLDER"),
                               folder.filePath(QString::number(run + i)));
            child->setProcessEnvironment(environment);
            child->setProcessChannelMode(QProcess::ForwardedOutputChannel);
            child->setStandardErrorFile(QProcess::nullDevice());
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=DISABLED_LogAtExitChild.*")});
            children.push_back(std::move(child));
        }
        for (int i = 0; i < kAtOnce; ++i) {
            QProcess& child = *children[size_t(i)];
            ASSERT_TRUE(child.waitForFinished(30000));
            // A crash or a nonzero exit counts as dead. A failed expectation in the child also
            // gives a nonzero exit.
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                ++dead;
            QFile log(folder.filePath(QString::number(run + i)) + QStringLiteral("/veltrano.log"));
            log.open(QIODevice::ReadOnly);
            // The count of the burst under way must have reached every child's log.
            EXPECT_TRUE(log.readAll().contains("more lines from here, counted, not written]"))
                << "the count of the burst under way is written at exit, run " << run + i;
        }
    }
    EXPECT_EQ(dead, 0) << "of " << kRuns << " runs";
}

} // namespace
