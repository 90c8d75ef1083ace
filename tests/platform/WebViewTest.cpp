// A page names pictures it cannot have: a local file that never ends and a data: picture that is costly to
// read. The view reads neither, so the page shows at once and the program goes on.
#include "platform/ui/WebView.h"

#include "support/CostlyPictureFiles.h"
#include "support/PictureFiles.h"
#include "support/PictureServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(WebViewTest, APageReadsNoLocalFileAndDecodesNoPictureOfItsOwn) {
    struct Case {
        const char* name;
        QByteArray image;
    };
    const QByteArray costlyJpeg = testsupport::withComments(
        testsupport::encoded(testsupport::filled({64, 64}, QImage::Format_RGB32, Qt::red), "JPEG"), 50000);
    const Case cases[] = {
        {"a file that never ends", "file:///dev/zero"},
        {"a relative name", "../../../../dev/zero"},
        {"a data: JPEG of 50 000 comment segments", "data:image/jpeg;base64," + costlyJpeg.toBase64()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PictureServer server("<html><body><p>Help</p><img src=\"" + c.image +
                                          "\" width=\"40\" height=\"40\"></body></html>");
        platform::WebView view;
        view.resize(320, 480);
        view.show();
        QSignalSpy loaded(&view, &platform::WebView::didFinishLoad);
        view.loadRequest(QUrl(server.url(QStringLiteral("/help"))));
        ASSERT_TRUE(loaded.wait(10000));

        QElapsedTimer shown;
        shown.start();
        const QImage picture = view.grab().toImage();
        QCoreApplication::processEvents();
        EXPECT_LT(shown.elapsed(), 500) << "ms to lay out and draw the page";
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("Help")));
    }
}

} // namespace
