#pragma once

#include "platform/ui/Screen.h"

class QLineEdit;
class QPushButton;

// "Signup": a form with user name, e-mail and password whose button checks the three fields and signs the
// account up. It shows the navigation bar (the log-in form hides it), so its title and the way back to the
// log-in form are there.
class SignupVC : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID; // "SignupVC"

    void onBtnSignupTapped();

    QLineEdit* txtUsername() const { return txtUsername_; }
    QLineEdit* txtEmail() const { return txtEmail_; }
    QLineEdit* txtPassword() const { return txtPassword_; }
    QPushButton* btnSignup() const { return btnSignup_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QLineEdit* txtUsername_ = nullptr;
    QLineEdit* txtEmail_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QPushButton* btnSignup_ = nullptr;
};
