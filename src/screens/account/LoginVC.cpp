/*
 * The log-in form: fields and buttons in a scroll area, plus a single-shot timer that polls the
 * lobby's connection once a second. Each failed poll counts a retry and restarts the timer. A
 * connected poll removes the "Connecting" view, shows "Auto Login..." when a token is stored, and
 * stops polling. Sign-in hands the fields to AuthenticationManager with the shared outcome
 * callback. Game Center sign-in goes through the home container.
 */
#include "screens/account/LoginVC.h"

#include "app/HomeVC.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "lobby/ChatController.h"
#include "platform/UserDefaults.h"
#include "platform/gamecenter/GameCenter.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationController.h"
#include "screens/account/FormFields.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

const QString LoginVC::storyboardID = QStringLiteral("LoginVC");

namespace {

// Sets the Game Center button apart from the account form above it.
constexpr int kGameCenterSpacing = 16;

} // namespace

void LoginVC::viewDidLoad() {
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));

    // The container has no parent yet; setWidget below gives it to the scroll area, which owns it
    // from then on.
    viewContainer_ = new QWidget;
    viewContainer_->setAttribute(Qt::WA_TranslucentBackground);
    txtUserName_ = formField(viewContainer_, QStringLiteral("Username or e-mail"));
    txtPassword_ = formField(viewContainer_, QStringLiteral("Password"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    btnSignin_ = new QPushButton(QStringLiteral("Sign In"), viewContainer_);
    btnSignup_ = new QPushButton(QStringLiteral("Sign Up"), viewContainer_);
    connect(btnSignin_, &QPushButton::clicked, this, &LoginVC::onBtnSigninTapped);
    connect(btnSignup_, &QPushButton::clicked, this, &LoginVC::onBtnSignupTapped);
    btnGameCenter_ = new QPushButton(QStringLiteral("Sign In with Game Center"), viewContainer_);
    // Checked once, when the view loads.
    btnGameCenter_->setVisible(platform::GameCenter::shared().isAuthenticated());
    connect(btnGameCenter_, &QPushButton::clicked, this, &LoginVC::onBtnGameCenterTapped);
    auto* form = new QVBoxLayout(viewContainer_);
    form->addStretch(1);
    form->addWidget(txtUserName_);
    form->addWidget(txtPassword_);
    form->addWidget(btnSignin_);
    form->addWidget(btnSignup_);
    form->addSpacing(kGameCenterSpacing);
    form->addWidget(btnGameCenter_);
    form->addStretch(1);

    // The scroll view brings the field that has the focus into sight.
    scrollView_ = new QScrollArea(this);
    scrollView_->setWidgetResizable(true);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->viewport()->setAutoFillBackground(false);
    scrollView_->setWidget(viewContainer_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollView_);

    // The first check runs one interval after loading, not at once.
    csRetryCount_ = 0;
    checkTimer_ = new QTimer(this);
    checkTimer_->setSingleShot(true);
    checkTimer_->setInterval(kCheckIntervalMs);
    connect(checkTimer_, &QTimer::timeout, this, &LoginVC::checkChatConnection);
    checkTimer_->start();
}

void LoginVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    if (platform::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
}

void LoginVC::checkChatConnection() {
    // The method is public and may be called outside the timer. Stopping here leaves the timer
    // inactive on every path that ends the wait.
    checkTimer_->stop();
    // Retries count from 0, so failing checks run with counts 0 to 20. With 20 retries and 1000
    // ms, the 22nd check, about 22 s after load, sees 21 > 20 and gives up.
    if (csRetryCount_ > kMaxRetries) {
        showAlert(this, QStringLiteral("Error"),
                  QStringLiteral("Failed to connect to chat server. Please try again later."),
                  QStringLiteral("OK"));
        return;
    }
    if (ChatController::getInstance().isConnected()) {
        // The flag keeps the "Connecting" view shown once and removed once, however many checks
        // run.
        if (showsConnecting_) {
            removeLoadingView(this);
            showsConnecting_ = false;
        }
        if (platform::UserDefaults::standard().contains(QStringLiteral("token"))) {
            showLoadingView(this, QStringLiteral("Auto Login..."));
        }
        return;
    }
    if (!showsConnecting_) {
        showLoadingView(this, QStringLiteral("Connecting to Server ..."));
        showsConnecting_ = true;
    }
    // Reached only while not connected; a connected check returns above without restarting the
    // timer.
    ++csRetryCount_;
    checkTimer_->start();
}

void LoginVC::onBtnSigninTapped() {
    // Checked here, so an empty field never reaches the backend.
    if (txtUserName_->text().isEmpty() || txtPassword_->text().isEmpty()) {
        showAlert(this, QStringLiteral("Error"), QStringLiteral("Please specify username and password"),
                  QStringLiteral("OK"));
        return;
    }
    showLoadingView(this);
    // The loading view shown above is removed by the accountFormOutcome callback on either result.
    AuthenticationManager::sharedInstance().loginWithName(txtUserName_->text(), txtPassword_->text(),
                                                          accountFormOutcome(this));
}

void LoginVC::onBtnSignupTapped() {
    performSegue(QStringLiteral("segueSignUp"), btnSignup_);
}

void LoginVC::onBtnGameCenterTapped() {
    HomeVC* home = homeUnder(this);
    // Without a home under this form, nothing happens and no loading view is shown.
    if (!home)
        return;
    showLoadingView(this);
    // The launch's own sign-in, which also shows its alert when it fails.
    home->signInLocalPlayer([form = QPointer<LoginVC>(this)](bool signedIn) {
        if (!form)
            return;
        removeLoadingView(form);
        if (signedIn)
            showSignedInHome(form);
    });
}
