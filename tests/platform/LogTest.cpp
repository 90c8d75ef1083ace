#include "platform/Log.h"

#include "platform/Profile.h"
#include "support/TemporaryProfile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString logText() {
    QFile file(platform::Profile::filePath(QStringLiteral("veltrano.log")));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Gives the source line of its log call.
int logSomething() {
    VLOG(QStringLiteral("reply was %1").arg(42));
    return __LINE__ - 1;
}

TEST(LogTest, LinesNameTheFunctionAndLineAndStayPrivate) {
    testsupport::useTemporaryProfile();
    const int line = logSomething();
    EXPECT_TRUE(logText().contains(QStringLiteral("logSomething line %1 $ reply was 42\n").arg(line)))
        << logText().toStdString();
    const QFile::Permissions permissions =
        QFile(platform::Profile::filePath(QStringLiteral("veltrano.log"))).permissions();
    EXPECT_EQ(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
}

} // namespace
