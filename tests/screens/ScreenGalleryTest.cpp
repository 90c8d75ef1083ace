#include "ScreenGallery.h"

#include "ScreensFixture.h"
#include "support/LoopbackNameService.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

// Last: it takes Qt's "signals" keyword away for GIO.
#include "support/SecretServiceSession.h"

// The gallery of scripts/screenshots, run here against a backend seeded with the example seed, so a screen
// that cannot be shown fails the suite.
class ScreenGalleryTest : public ScreensFixture {
protected:
    static void SetUpTestSuite() {
        ScreensFixture::SetUpTestSuite();
        seedExample();
        std::string error;
        nameService = testsupport::startLoopbackNameService(error);
        ASSERT_TRUE(nameService) << error;
    }

    static void TearDownTestSuite() {
        nameService.reset();
        ScreensFixture::TearDownTestSuite();
    }

    static inline std::unique_ptr<devserver::NameServiceServer> nameService;
};

TEST_F(ScreenGalleryTest, EveryScreenOfTheStoryboardIsRenderedAtThePhonesSize) {
    // The gallery signs the process's account session in, over a private Secret Service.
    ASSERT_EQ(testsupport::SecretServiceSession::start(), "");
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ScreenGallery::Settings settings;
    settings.backendHost = serverHost();
    settings.caFile = QString::fromStdString(testsupport::TestCertificates::get().caFile());
    settings.outputFolder = out.path();
    settings.backend = server.get();
    settings.nameServicePort = nameService->addresses().at(0).port();
    ScreenGallery gallery(settings);
    const QStringList failures = gallery.run(platform::Storyboard::main());
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    // Every screen comes up as a user meets it, none with an error of its own.
    EXPECT_TRUE(gallery.alertsOnLoad().isEmpty())
        << gallery.alertsOnLoad().join(QLatin1Char('\n')).toStdString();

    const QStringList identifiers = platform::Storyboard::main().identifiers();
    const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (qsizetype index = 0; index < identifiers.size(); ++index) {
        const QString name =
            QStringLiteral("%1-%2.png").arg(index + 1, 2, 10, QLatin1Char('0')).arg(identifiers.at(index));
        EXPECT_TRUE(files.contains(name)) << name.toStdString();
    }
    for (const ScreenGallery::Scene& scene : ScreenGallery::scenes()) {
        const QString ending = QStringLiteral("-%1-%2.png").arg(scene.screenID, scene.name);
        EXPECT_EQ(files.filter(ending).size(), 1) << ending.toStdString();
    }
    for (const QString& file : files) {
        const QImage picture(QDir(out.path()).filePath(file));
        EXPECT_EQ(picture.size(), QSize(platform::MainWindow::kWidth, platform::MainWindow::kHeight))
            << file.toStdString();
    }
}
