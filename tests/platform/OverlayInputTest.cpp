#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/OverlayInputGuard.h"
#include "platform/ui/Screen.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A window whose screen is one push button from edge to edge, so that whatever an overlay covers is that
// button; input goes through the window as the window system delivers it.
class OverlayInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = new Screen;
        under = new QPushButton(QStringLiteral("under"), screen);
        under->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        field = new QLineEdit(screen);
        auto* layout = new QVBoxLayout(screen);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(under, 1);
        layout->addWidget(field);
        window.setRootScreen(screen);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QObject::connect(under, &QPushButton::clicked, [this] { ++clicksUnder; });
        QObject::connect(field, &QLineEdit::returnPressed, [this] { ++returnsInField; });
    }

    QWindow* handle() { return window.windowHandle(); }
    QPoint centreOf(QWidget* widget) { return widget->mapTo(&window, widget->rect().center()); }
    static QPushButton* buttonTitled(QWidget* overlay, const QString& title) {
        for (QPushButton* button : overlay->findChildren<QPushButton*>()) {
            if (button->text() == title) {
                return button;
            }
        }
        return nullptr;
    }
    static void key(QWindow* window, bool press, bool repeat) {
        QTest::simulateEvent(window, press, Qt::Key_Return, {}, QStringLiteral("\r"), repeat);
    }

    MainWindow window;
    Screen* screen = nullptr;
    QPushButton* under = nullptr;
    QLineEdit* field = nullptr;
    int clicksUnder = 0;
    int returnsInField = 0;
};

// The first click of a double click answers the overlay; the second is the overlay's too, whatever lies under
// the button. The user's next click goes where it lands.
TEST_F(OverlayInputTest, ADoubleClickOnAnOverlaysButtonReachesNothingUnderIt) {
    struct Case {
        const char* name;
        std::function<QWidget*()> show;
        const char* button;
    };
    const Case cases[] = {
        {"an alert's only button",
         [&] {
             auto* alert = new Alert(QStringLiteral("Error"), QStringLiteral("Please specify"));
             alert->addAction({QStringLiteral("OK"), AlertAction::Style::Default, {}});
             alert->present(screen, true);
             return alert;
         },
         "OK"},
        {"an action sheet's cancel button",
         [&] {
             auto* sheet = new Alert(QStringLiteral("PICK"), QString(), Alert::Style::ActionSheet);
             sheet->addAction({QStringLiteral("Facebook"), AlertAction::Style::Default, {}});
             sheet->addAction({QStringLiteral("Cancel"), AlertAction::Style::Cancel, {}});
             sheet->present(screen, true);
             return sheet;
         },
         "Cancel"},
        {"a picker's Done",
         [&] {
             return ActionSheetStringPicker::showPickerWithTitle(
                 QStringLiteral("select a source"), {QStringLiteral("Facebook")}, 0, {}, {}, screen);
         },
         "Done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicksUnder = 0;
        QPointer<QWidget> overlay = c.show();
        QPushButton* button = buttonTitled(overlay, QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        const QPoint point = centreOf(button);
        QTest::mouseDClick(handle(), Qt::LeftButton, {}, point);
        EXPECT_TRUE(!overlay || !overlay->isVisible());
        EXPECT_EQ(clicksUnder, 0);
        QTest::mouseClick(handle(), Qt::LeftButton, {}, point);
        EXPECT_EQ(clicksUnder, 1) << "the next click is the user's";
    }
}

// Enter answers the alert; its repeats and its release stay with the alert, and Tab never leaves it. The
// next press of the key goes to the field again.
TEST_F(OverlayInputTest, AHeldKeyThatAnswersAnAlertNeverReachesWhatLiesUnderIt) {
    struct Case {
        const char* name;
        Qt::Key key;
        QString text;
        // Whether the window system flags the repeats; some report a held key as presses and releases of its
        // own, with no flag.
        bool flaggedRepeats;
        QWidget* focusedUnder;
        int* actedUnder;
    };
    const Case cases[] = {
        {"Enter on the default button, into the field", Qt::Key_Return, QStringLiteral("\r"), true, field,
         &returnsInField},
        {"Space on the focused button, repeats unflagged, onto the button", Qt::Key_Space,
         QStringLiteral(" "), false, under, &clicksUnder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focusedUnder->setFocus();
        const int before = *c.actedUnder;
        auto* alert = new Alert(QStringLiteral("Invitation"), QStringLiteral("Will you?"));
        alert->addAction({QStringLiteral("No"), AlertAction::Style::Cancel, {}});
        alert->addAction({QStringLiteral("Yes"), AlertAction::Style::Default, {}});
        alert->present(screen, true);
        for (int tab = 0; tab < 4; ++tab) {
            QTest::keyClick(handle(), Qt::Key_Tab);
            EXPECT_TRUE(alert->isAncestorOf(window.focusWidget())) << tab;
        }

        QTest::simulateEvent(handle(), true, c.key, {}, c.text, false);
        EXPECT_TRUE(Alert::presentedIn(&window).isEmpty());
        EXPECT_EQ(window.focusWidget(), c.focusedUnder);
        for (int repeat = 0; repeat < 5; ++repeat) {
            QTest::simulateEvent(handle(), false, c.key, {}, c.text, c.flaggedRepeats);
            QTest::simulateEvent(handle(), true, c.key, {}, c.text, c.flaggedRepeats);
        }
        QTest::simulateEvent(handle(), false, c.key, {}, c.text, false);
        EXPECT_EQ(*c.actedUnder, before);

        // The user's next press, after a pause, goes where it lands.
        QTest::qWait(int(OverlayInputGuard::kRepeatGapMs));
        QTest::keyClick(handle(), c.key);
        EXPECT_EQ(*c.actedUnder, before + 1);
    }
}

} // namespace
