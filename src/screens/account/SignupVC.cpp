/*
 * Builds the sign-up form when the view loads: three form fields (the password masked) and a
 * button stacked in a vertical layout over a patterned background. The button checks the fields
 * and sends them to the authentication manager under a loading view.
 */
#include "screens/account/SignupVC.h"

#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationController.h"
#include "screens/account/FormFields.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

const QString SignupVC::storyboardID = QStringLiteral("SignupVC");

void SignupVC::viewDidLoad() {
    setTitle(QStringLiteral("Signup"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    txtUsername_ = formField(this, QStringLiteral("Username"));
    txtEmail_ = formField(this, QStringLiteral("E-mail"));
    txtPassword_ = formField(this, QStringLiteral("Password"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    btnSignup_ = new QPushButton(QStringLiteral("Sign Up"), this);
    connect(btnSignup_, &QPushButton::clicked, this, &SignupVC::onBtnSignupTapped);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtUsername_);
    layout->addWidget(txtEmail_);
    layout->addWidget(txtPassword_);
    layout->addWidget(btnSignup_);
    layout->addStretch(1);
}

void SignupVC::viewWillAppear(bool animated) {
    // The base class runs first, then the bar is shown again, since the log-in form hides it.
    platform::Screen::viewWillAppear(animated);
    if (platform::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void SignupVC::onBtnSignupTapped() {
    // Only emptiness is checked; any non-empty text passes, including spaces or an e-mail without
    // an at sign.
    if (txtUsername_->text().isEmpty() || txtEmail_->text().isEmpty() || txtPassword_->text().isEmpty()) {
        showAlert(this, QStringLiteral("Error"), QStringLiteral("Please specify valid info"),
                  QStringLiteral("OK"));
        return;
    }
    showLoadingView(this);
    // The outcome handler made by accountFormOutcome gets the result of the request.
    AuthenticationManager::sharedInstance().signupWithName(txtUsername_->text(), txtEmail_->text(),
                                                           txtPassword_->text(), accountFormOutcome(this));
}
