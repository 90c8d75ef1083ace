/*
 * Tests the platform UI helpers against a real MainWindow: alerts presented over a screen or the
 * window and answered by tapButton, by their button widgets, or by Escape and Enter sent to the
 * window; the log line each alert writes; stacking and hiding of progress overlays; and lookups of
 * images and fonts by the names screens use. Each test builds its own window and, except the image
 * and font tests, a root screen. Widgets made with new are passed to setRootScreen or present and
 * not deleted in the test.
 */
#include "platform/Profile.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/OverlayInputGuard.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "support/TemporaryProfile.h"

#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(AlertTest, ATestCanReadAndAnswerAnAlert) {
    MainWindow window;
    auto* screen = new Screen;
    window.setRootScreen(screen);
    QStringList handled;
    auto* alert = new Alert("Info", "Are you sure you wish to leave the server?");
    alert->addAction({"Leave", AlertAction::Style::Destructive, [&] { handled.append("Leave"); }});
    alert->addAction({"Cancel", AlertAction::Style::Cancel, nullptr});
    alert->present(screen, true);

    const QList<Alert*> shown = Alert::presentedIn(&window);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->title(), "Info");
    EXPECT_EQ(shown[0]->message(), "Are you sure you wish to leave the server?");
    EXPECT_EQ(shown[0]->buttonTitles(), (QStringList{"Leave", "Cancel"}));
    // A presented alert covers the whole window, not only the screen it was presented over.
    EXPECT_EQ(shown[0]->geometry(), window.rect());

    // An unknown title taps nothing and returns false, and the alert stays presented.
    EXPECT_FALSE(shown[0]->tapButton("Stay"));
    EXPECT_TRUE(shown[0]->tapButton("Leave"));
    EXPECT_EQ(handled, QStringList{"Leave"});
    EXPECT_TRUE(Alert::presentedIn(&window).isEmpty()) << "a tap takes the alert away";
    // alert is the same object as shown[0]; a second tap must return false and not run the handler
    // again, which handled.size() confirms.
    EXPECT_FALSE(alert->tapButton("Leave")) << "an answered alert answers no more";
    EXPECT_EQ(handled.size(), 1);
}

// What the user was told is in the log too, so a report of "it said something" can be read back.
TEST(AlertTest, EveryAlertShownIsLoggedWithItsTitleAndText) {
    // Points Profile at a temporary folder, so the log read below is found through
    // Profile::filePath in that folder.
    testsupport::useTemporaryProfile();
    MainWindow window;
    auto* screen = new Screen;
    window.setRootScreen(screen);
    (new Alert("ERROR", "Unknown hub"))->present(screen, false);
    (new Alert("Options", "Pick one", Alert::Style::ActionSheet))->present(screen, false);

    QFile log(Profile::filePath(QStringLiteral("veltrano.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // Each entry has the title in double quotes, a colon and the message; the action sheet is
    // logged in the same form.
    EXPECT_TRUE(text.contains("\"ERROR\": Unknown hub")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"Options\": Pick one")) << text.toStdString();
}

// The keyboard answers the newest alert as it would a desktop dialog, through the window as the window system
// delivers keys, and goes back where it was once the last alert is answered.
TEST(AlertTest, EscapeAndEnterAnswerTheNewestAlert) {
    MainWindow window;
    auto* screen = new Screen;
    auto* field = new QLineEdit(screen);
    window.setRootScreen(screen);
    window.show();
    // The window has to be shown and exposed so that windowHandle gives a QWindow that the key
    // clicks can go to.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    QStringList answers;
    const auto record = [&](Alert&, int index) { answers.append(QString::number(index)); };
    // The cancel title "No" answers with index 0 and "Yes" with index 1; the 1 before the callback
    // is the tag, as the older-form test reads back.
    Alert::withButtons("Invitation", "first", "No", {"Yes"}, 1, record)->present(screen, true);
    Alert::withButtons("Invitation", "second", "No", {"Yes"}, 1, record)->present(screen, true);
    auto* notice = new Alert("ERROR", "Unknown hub");
    notice->addAction({"OK", AlertAction::Style::Default, [&] { answers.append("OK"); }});
    notice->present(screen, true);
    QWindow* keys = window.windowHandle();

    // Keys go to the newest alert first: the notice, whose only button is OK.
    QTest::keyClick(keys, Qt::Key_Escape);
    EXPECT_EQ(answers, QStringList{"OK"}) << "Escape presses the only button";
    // The user's next press of the key, after a pause: one right behind the last is its repeat.
    QTest::qWait(int(OverlayInputGuard::kRepeatGapMs));
    QTest::keyClick(keys, Qt::Key_Escape);
    EXPECT_EQ(answers, (QStringList{"OK", "0"})) << "Escape presses the cancel button";
    // Return follows without a pause; it is a different key from the last press.
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_EQ(answers, (QStringList{"OK", "0", "1"})) << "Enter presses the default button";
    EXPECT_TRUE(Alert::presentedIn(&window).isEmpty());
    // With every alert answered, typing reaches the line edit that had focus before the alerts.
    QTest::keyClick(keys, 'o');
    QTest::keyClick(keys, 'k');
    EXPECT_EQ(field->text(), "ok") << "the keys go back where they were";
}

TEST(AlertTest, TheOlderFormReportsTheTagAndButtonIndex) {
    MainWindow window;
    window.setRootScreen(new Screen);
    QList<std::pair<int, int>> answers;
    const auto record = [&](Alert& alert, int index) { answers.append({alert.tag(), index}); };
    // These alerts are presented on the window itself rather than on a screen.
    Alert::withButtons("Invitation", "first", "Cancel", {"View"}, 1, record)->present(&window, true);
    Alert::withButtons("Invitation", "second", "Cancel", {"View"}, 1, record)->present(&window, true);

    QList<Alert*> shown = Alert::presentedIn(&window);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1]->message(), "second") << "newest last";
    // The cancel title given to withButtons becomes action 0, with the Cancel style.
    EXPECT_EQ(shown[0]->actions()[0].style, AlertAction::Style::Cancel);
    // Buttons answer through the widgets too.
    for (QPushButton* button : shown[1]->findChildren<QPushButton*>()) {
        if (button->text() == "View") {
            button->click();
        }
    }
    shown[0]->tapButton("Cancel");
    EXPECT_EQ(answers, (QList<std::pair<int, int>>{{1, 1}, {1, 0}}));
}

TEST(AlertTest, AnActionSheetListsItsCancelButtonLast) {
    MainWindow window;
    window.setRootScreen(new Screen);
    auto* sheet = new Alert("Picture", QString(), Alert::Style::ActionSheet);
    sheet->addAction({"Cancel", AlertAction::Style::Cancel, nullptr});
    sheet->addAction({"Take Photo", AlertAction::Style::Default, nullptr});
    sheet->present(&window, true);
    QStringList shownOrder;
    // The widgets are read back in child order, which puts Cancel last though it was added first,
    // while buttonTitles keeps the order of addAction.
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        shownOrder.append(button->text());
    }
    EXPECT_EQ(shownOrder, (QStringList{"Take Photo", "Cancel"}));
    EXPECT_EQ(sheet->buttonTitles(), (QStringList{"Cancel", "Take Photo"})) << "actions keep their order";
}

TEST(ProgressOverlayTest, OverlaysStackAndHideNewestFirst) {
    MainWindow window;
    auto* screen = new Screen;
    window.setRootScreen(screen);
    // With no overlay shown over the screen, hideNewest has nothing to hide and reports false.
    EXPECT_FALSE(ProgressOverlay::hideNewest(screen, true));
    ProgressOverlay::showOver(screen, "Loading", true);
    ProgressOverlay* vpn = ProgressOverlay::showOver(screen, "Configuring VPN...", true);
    // An overlay covers the whole screen it is shown over.
    EXPECT_EQ(vpn->geometry(), screen->rect());
    ASSERT_EQ(ProgressOverlay::shownOver(screen).size(), 2);
    // Hiding removes the last one shown, so only the earlier "Loading" overlay is left.
    EXPECT_TRUE(ProgressOverlay::hideNewest(screen, true));
    const QList<ProgressOverlay*> left = ProgressOverlay::shownOver(screen);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->labelText(), "Loading");
}

TEST(ImageStoreTest, FindsArtworkByTheNamesScreensUse) {
    // Names come with .png, .jpeg or .jpg, or with no extension at all; each must resolve to an
    // image.
    for (const char* name : {"subtlenet2.png", "refreshArrow", "icon_user.jpeg", "icon_user_me.jpg",
                             "icon_search.png", "icon_settings.png", "bg_chat_me", "icon_voice_on.png"}) {
        EXPECT_FALSE(ImageStore::image(name).isNull()) << name;
    }
    EXPECT_TRUE(ImageStore::image("no_such_picture.png").isNull());
    // Without a size the image keeps its own 20 by 12 pixels; with one, it comes back at the size
    // asked for, here 60 by 60.
    EXPECT_EQ(ImageStore::image("refreshArrow").size(), QSize(20, 12));
    EXPECT_EQ(ImageStore::image("icon_search.png", QSize(60, 60)).size(), QSize(60, 60));
}

TEST(FontStoreTest, MapsFontNamesToInstalledFamiliesAndWeights) {
    // The part after the dash picks the weight: Light, Medium, or Normal when there is none; the
    // number is the pixel size.
    const QFont light = FontStore::font("HelveticaNeue-Light", 17);
    EXPECT_EQ(light.pixelSize(), 17);
    EXPECT_EQ(light.weight(), QFont::Light);
    // QFontInfo reports the family actually matched, so equality shows the family is installed
    // rather than substituted.
    EXPECT_EQ(QFontInfo(light).family(), light.family()) << "the family is installed";
    EXPECT_EQ(FontStore::font("HelveticaNeue-Medium", 17).weight(), QFont::Medium);
    EXPECT_EQ(FontStore::font("HelveticaNeue", 9).weight(), QFont::Normal);
}

} // namespace
