#include "platform/Log.h"

#include "platform/Profile.h"
#include "support/TemporaryProfile.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString logPath(const QString& suffix = QString()) {
    return platform::Profile::filePath(QStringLiteral("veltrano.log") + suffix);
}

QString logText(const QString& suffix = QString()) {
    QFile file(logPath(suffix));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

bool isPrivate(const QString& path) {
    return (QFile(path).permissions() &
            (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) == 0;
}

// Gives the source line of its log call.
int logSomething() {
    VLOG(QStringLiteral("reply was %1").arg(42));
    return __LINE__ - 1;
}

TEST(LogTest, LinesHaveATimeNameTheFunctionAndLineAndStayPrivate) {
    testsupport::useTemporaryProfile();
    const int line = logSomething();
    const QRegularExpression expected(
        QStringLiteral("(^|\\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} logSomething line %1 \\$ "
                       "reply was 42\\n")
            .arg(line));
    EXPECT_TRUE(expected.match(logText()).hasMatch()) << logText().toStdString();
    EXPECT_TRUE(isPrivate(logPath()));
}

TEST(LogTest, TheFileMovesAsideAtItsSizeLimitKeepingAFewOldOnes) {
    testsupport::useTemporaryProfile();
    constexpr qint64 limit = 400;
    platform::setLogRotation({limit, 2});
    for (int i = 0; i < 40; ++i) {
        VLOG(QStringLiteral("line %1 of a run that would otherwise fill the disk").arg(i));
    }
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
    EXPECT_EQ(recent.count(QLatin1Char('\n')), recent.count(QStringLiteral(" $ ")));
}

qint64 fakeNowMs = 0;

TEST(LogTest, ABurstOfOneMessageIsCountedAndKeepsTheEarlierLog) {
    testsupport::useTemporaryProfile();
    platform::setLogClock([] { return fakeNowMs; });
    VLOG(QStringLiteral("before the burst"));
    constexpr int kRepeats = 1000000;
    for (int i = 0; i < kRepeats; ++i) {
        VLOG(QStringLiteral("libpng warning: bad CRC"));
    }
    const QString during = logText();
    fakeNowMs += 1000;
    VLOG(QStringLiteral("after the burst"));
    platform::setLogClock(nullptr);

    EXPECT_TRUE(during.contains(QStringLiteral("before the burst")));
    EXPECT_LE(during.count(QStringLiteral("bad CRC")), 3);
    const QString after = logText();
    const qsizetype counted =
        after.indexOf(QStringLiteral("bad CRC [repeated %1 more times]").arg(kRepeats - 3));
    EXPECT_GE(counted, 0) << after.toStdString();
    EXPECT_GT(after.indexOf(QStringLiteral("after the burst")), counted) << "the count comes first";
    EXPECT_TRUE(after.contains(QStringLiteral("before the burst"))) << "the earlier log stays";
}

} // namespace
