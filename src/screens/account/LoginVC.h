#pragma once

#include "platform/ui/Screen.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;

// The log-in form. When it opens it waits for the lobby to reach the peer-to-peer service, showing
// "Connecting to Server ...", and says "Auto Login..." when a session token is stored. Its sign-in button
// checks the fields and logs the named account in; its sign-up button opens the sign-up form. A Game Center
// player, whose password is derived and never shown, signs in again with a button of its own, as the launch
// does.
class LoginVC : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID; // "LoginVC"
    // Checks that find no connection before the wait gives up.
    static constexpr int kMaxRetries = 20;
    static constexpr int kCheckIntervalMs = 1000;

    // One check of the lobby's connection; schedules the next one while it waits.
    void checkChatConnection();
    void onBtnSigninTapped();
    void onBtnSignupTapped();
    void onBtnGameCenterTapped();

    qint32 csRetryCount() const { return csRetryCount_; }
    // The pending check; inactive once the wait is over.
    QTimer* connectionCheckTimer() const { return checkTimer_; }
    QScrollArea* scrollView() const { return scrollView_; }
    QWidget* viewContainer() const { return viewContainer_; }
    QLineEdit* txtUserName() const { return txtUserName_; }
    QLineEdit* txtPassword() const { return txtPassword_; }
    QPushButton* btnSignin() const { return btnSignin_; }
    QPushButton* btnSignup() const { return btnSignup_; }
    // Shown while a Game Center player is authenticated.
    QPushButton* btnGameCenter() const { return btnGameCenter_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    qint32 csRetryCount_ = 0;
    bool showsConnecting_ = false;
    QTimer* checkTimer_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QWidget* viewContainer_ = nullptr;
    QLineEdit* txtUserName_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QPushButton* btnSignin_ = nullptr;
    QPushButton* btnSignup_ = nullptr;
    QPushButton* btnGameCenter_ = nullptr;
};
