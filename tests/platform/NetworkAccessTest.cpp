// The program's HTTP(S) access fetches web addresses only: an address of a local file or of the program's own
// resources, which may come in with outside data, fails as an unreachable one does.
#include "platform/NetworkAccess.h"

#include "platform/ui/ImageStore.h"

#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(NetworkAccessTest, FileAndResourceAddressesAreRefused) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile secret(folder.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not for the network");
    secret.close();
    // One of the program's own pictures, there to be read.
    const QString resource = platform::ImageStore::resourcePath(QStringLiteral("icon_check.svg"));
    ASSERT_FALSE(resource.isEmpty());

    platform::NetworkAccess access;
    for (const QUrl& url : {QUrl::fromLocalFile(secret.fileName()), QUrl(QStringLiteral("qrc") + resource)}) {
        QNetworkReply* reply = access.get(QNetworkRequest(url));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            << url.toString().toStdString();
        EXPECT_NE(reply->error(), QNetworkReply::NoError) << url.toString().toStdString();
        EXPECT_TRUE(reply->readAll().isEmpty()) << url.toString().toStdString();
        EXPECT_EQ(platform::NetworkAccess::failureText(reply).toStdString(),
                  "Only http and https addresses are loaded");
        reply->deleteLater();
    }
}

} // namespace
