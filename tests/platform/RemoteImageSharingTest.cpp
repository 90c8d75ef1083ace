// Views that show one address at once share one download and one decoding of its picture, as the rows of one
// sender's texts do; a picture that was refused is not downloaded again.
#include "platform/NetworkAccess.h"
#include "platform/Profile.h"
#include "platform/ui/RemoteImageView.h"
#include "support/PictureFiles.h"
#include "support/PictureServer.h"
#include "support/StallingServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::RemoteImageView;

QImage filled(const QSize& size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture;
}

constexpr int kRows = 20;
constexpr int kWait = 15000;

// A list of bubbles shown in a window, the last one twice the size of the others.
struct Rows {
    Rows() {
        auto* layout = new QVBoxLayout(&window);
        for (int row = 0; row < kRows; ++row) {
            views.push_back(new RemoteImageView);
            views.back()->setFixedSize(row == kRows - 1 ? QSize(70, 70) : QSize(35, 35));
            layout->addWidget(views.back());
        }
        window.show();
    }
    void showAll(const QUrl& url) {
        for (RemoteImageView* view : views)
            view->setImageUrl(url, "icon_user.jpeg");
    }
    bool loading() const {
        return std::any_of(views.begin(), views.end(), [](auto* view) { return view->isLoading(); });
    }

    QWidget window;
    std::vector<RemoteImageView*> views;
};

TEST(RemoteImageSharingTest, RowsOfOneAddressShareOneDownloadAndOneDecoding) {
    testsupport::PictureServer server(testsupport::encoded(filled({200, 200}), "JPEG"));
    Rows rows;
    const QUrl url(server.url("/u/shared.jpeg"));
    int loaded = 0;
    for (RemoteImageView* view : rows.views)
        QObject::connect(view, &RemoteImageView::imageLoaded, [&loaded] { ++loaded; });
    rows.showAll(url);
    // Rows scrolled away while the picture is on its way: they stop waiting, the others still get it.
    delete rows.views[0];
    delete rows.views[7];
    rows.views.erase(rows.views.begin() + 7);
    rows.views.erase(rows.views.begin());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows.loading(); }, kWait));
    EXPECT_EQ(server.requestsFor("/u/shared.jpeg"), 1);
    EXPECT_EQ(loaded, kRows - 2);
    const QPixmap shared = rows.views.back()->picture();
    EXPECT_GE(shared.width(), 70) << "decoded for the largest view that waited";
    QSet<qint64> decodings;
    for (RemoteImageView* view : rows.views) {
        EXPECT_FALSE(view->showsPlaceholder());
        decodings.insert(view->picture().cacheKey());
    }
    EXPECT_EQ(decodings.size(), 1) << "one decoding, shown by every row";
}

// The download goes on while any view waits for it, and is aborted once none does.
TEST(RemoteImageSharingTest, ALoadNoViewWaitsForIsAborted) {
    testsupport::StallingServer server("Content-Length: 1000\r\n", "\x89PNG");
    Rows rows;
    rows.showAll(QUrl(QStringLiteral("http://127.0.0.1:%1/u/stalled.png").arg(server.serverPort())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests > 0; }, kWait));
    for (std::size_t row = 0; row + 1 < rows.views.size(); ++row) {
        if (row % 2 == 0)
            rows.views[row]->setImage(QPixmap());
        else
            rows.views[row]->setImageUrl(QUrl(), "icon_user.jpeg");
    }
    EXPECT_TRUE(rows.views.back()->isLoading());
    delete rows.views.back();
    rows.views.pop_back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.closedByClient == server.requests; }, kWait));
    EXPECT_EQ(server.requests, 1);
}

// Rows of a refused picture scrolled back into view show the placeholder without downloading it again.
TEST(RemoteImageSharingTest, ARefusedPictureIsNotDownloadedAgain) {
    testsupport::PictureServer server(
        testsupport::declaringSize(testsupport::encoded(filled({64, 64}), "JPEG", true), {30000, 30000}));
    const QUrl url(server.url("/u/refused.jpeg"));
    RemoteImageView first;
    first.setImageUrl(url, "icon_user.jpeg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isLoading(); }, kWait));
    EXPECT_TRUE(first.showsPlaceholder());

    Rows again;
    again.showAll(url);
    EXPECT_FALSE(again.loading());
    EXPECT_TRUE(again.views.front()->showsPlaceholder());
    EXPECT_EQ(server.requestsFor("/u/refused.jpeg"), 1);
    // Said once in the log, with why.
    QFile log(platform::Profile::filePath(QStringLiteral("veltrano.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_EQ(logged.count(QStringLiteral("is not shown: it declares more pixels than a picture may have")), 1)
        << logged.toStdString();
}

// Runs the event loop until the condition holds, turning as soon as anything arrives (a guard against a
// hang, not a timing check).
bool settles(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    QTimer turns;
    turns.start(50);
    while (!condition()) {
        if (waited.elapsed() > kWait)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A long list of refused pictures, scrolled through and back: each address is downloaded once.
TEST(RemoteImageSharingTest, AThousandRefusedPicturesAreEachDownloadedOnce) {
    testsupport::PictureServer server(
        testsupport::declaringSize(testsupport::encoded(filled({64, 64}), "JPEG", true), {30000, 30000}));
    constexpr int kAddresses = 1000;
    const auto path = [](int address) { return QStringLiteral("/refused/%1.jpeg").arg(address); };
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::unique_ptr<RemoteImageView>> rows;
        for (int address = 0; address < kAddresses; ++address) {
            rows.push_back(std::make_unique<RemoteImageView>());
            rows.back()->setImageUrl(QUrl(server.url(path(address))), "icon_user.jpeg");
        }
        ASSERT_TRUE(settles([&] {
            return std::none_of(rows.begin(), rows.end(), [](auto& row) { return row->isLoading(); });
        }));
        EXPECT_TRUE(rows.back()->showsPlaceholder());
    }
    int downloadedAgain = 0;
    for (int address = 0; address < kAddresses; ++address)
        downloadedAgain += server.requestsFor(path(address)) - 1;
    EXPECT_EQ(downloadedAgain, 0);
}

} // namespace
