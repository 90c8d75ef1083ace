// MyProfileVC's social links: the network picker and direct buttons, and linking Facebook, Google+ and Game
// Center.
#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/Log.h"
#include "platform/gamecenter/GameCenter.h"
#include "platform/social/SocialNetworkClient.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "screens/account/MyProfileVC.h"

#include <QPushButton>

namespace {

using platform::social::SocialNetworkClient;
using platform::social::SocialPerson;

// These ids are compared with each ChatSocialType's string_id() and passed to getSocialInfoForId,
// so they must match the backend's ids exactly; addSocialAccount also uses kFacebook to choose
// which client's access token to send.
const QString kFacebook = QStringLiteral("facebook");
const QString kGooglePlus = QStringLiteral("googleplus");
const QString kGameCenter = QStringLiteral("gamecenter");
const QString kTwitter = QStringLiteral("twitter");
// The same message is used when the Google+ session fails to open and when fetching the Google+
// profile fails.
const QString kAuthenticationFailed = QStringLiteral("Google Plus User Authentication Failed");

// A null user counts as linked to nothing, so with no user every network looks unlinked and
// linking goes ahead.
bool isLinked(const std::shared_ptr<ChatUser>& user, const QString& stringId) {
    return user && user->getSocialInfoForId(stringId) != nullptr;
}

// Null when there is no app delegate. The show methods check this user, the app's signed-in user
// at the time the session opens, rather than the screen's currentUser_.
std::shared_ptr<ChatUser> signedInUser() {
    const AppDelegate* app = getAppDelegate();
    return app ? app->userLoggedIn() : nullptr;
}

} // namespace

// Rows are appended in the cached types' order, so the picker's index maps straight to
// types.at(index). The lambda holds its own copy of the list object, so the index is resolved
// against the list the rows were built from.
void MyProfileVC::onBtnSocialLogin() {
    const RecordList<ChatSocialType>& types = CacheController::getInstance().social_types();
    QStringList rows;
    for (const auto& type : types)
        rows.append(type->name());
    // The QPointer becomes null if the screen is destroyed before a callback runs; every callback
    // here checks it first.
    QPointer<MyProfileVC> self(this);
    platform::ActionSheetStringPicker::showPickerWithTitle(
        QStringLiteral("select a source"), rows, 0,
        [self, types](int index, const QString&) {
            // Rejects a negative or out-of-range index, so a pick that maps to no type does
            // nothing.
            if (!self || index < 0 || index >= int(types.size()))
                return;
            const QString stringId = types.at(index)->string_id();
            if (isLinked(self->currentUser_, stringId))
                return showAlert(
                    self, QStringLiteral("Error"),
                    QStringLiteral("Your account is already associated with this social network."),
                    QStringLiteral("OK"));
            // Only these three ids start a link; any other type, Twitter included, is silently
            // ignored after the linked check.
            if (stringId == kFacebook)
                self->showFacebook();
            else if (stringId == kGooglePlus)
                self->showGooglePlus();
            else if (stringId == kGameCenter)
                self->showGameCenter();
        },
        [] {}, btnSocialLogin_);
}

// The direct buttons check the screen's currentUser_ and alert when already linked, unlike the
// show methods, which return silently.
void MyProfileVC::onBtnFacebook() {
    if (isLinked(currentUser_, kFacebook))
        return showAlert(this, QStringLiteral("Error"),
                         QStringLiteral("Your account is already associated with Facebook."),
                         QStringLiteral("OK"));
    showFacebook();
}

void MyProfileVC::onBtnTwitter() {
    if (isLinked(currentUser_, kTwitter))
        return showAlert(this, QStringLiteral("Error"),
                         QStringLiteral("Your account is already associated with Twitter."),
                         QStringLiteral("OK"));
    // showTwitter is empty, so an unlinked Twitter tap ends here with no effect.
    showTwitter();
}

void MyProfileVC::onBtnGooglePlus() {
    if (isLinked(currentUser_, kGooglePlus))
        return showAlert(this, QStringLiteral("Error"),
                         QStringLiteral("Your account is already associated with Google Plus."),
                         QStringLiteral("OK"));
    showGooglePlus();
}

// Runs in two passes: with no open session it opens one and, on success, calls itself again, so
// the second pass reaches the profile request. If the session reports no error but is still not
// open, nothing more happens.
void MyProfileVC::showFacebook() {
    SocialNetworkClient& facebook = SocialNetworkClient::facebook();
    QPointer<MyProfileVC> self(this);
    if (!facebook.isSessionOpen()) {
        facebook.openSession([self, &facebook](const QString& error) {
            if (!self)
                return;
            if (!error.isEmpty())
                return showAlert(self, QStringLiteral("Error"), error, QStringLiteral("OK"));
            if (facebook.isSessionOpen())
                self->showFacebook();
        });
        return;
    }
    // Already linked: returns with no alert and no loading view.
    if (isLinked(signedInUser(), kFacebook))
        return;
    // Shown here and removed either in the error branch below or by addSocialAccount's success or
    // failure callback.
    showLoadingView(this);
    facebook.requestMe([self](const SocialPerson& me, const QString& error) {
        if (!self)
            return;
        if (!error.isEmpty()) {
            removeLoadingView(self);
            return showAlert(self, QStringLiteral("ERROR"),
                             QStringLiteral("Error getting facebook user info."), QStringLiteral("OK"));
        }
        // Facebook sends the profile link as the image address; Google+ sends the picture address.
        self->addSocialAccount(kFacebook, me.id, me.name, me.link);
    });
}

// Unlike Facebook, the session is always opened first, even if one is already open, under a
// loading view removed as soon as it answers.
void MyProfileVC::showGooglePlus() {
    SocialNetworkClient& googlePlus = SocialNetworkClient::googlePlus();
    showLoadingView(this);
    QPointer<MyProfileVC> self(this);
    googlePlus.openSession([self, &googlePlus](const QString& error) {
        if (!self)
            return;
        removeLoadingView(self);
        if (!error.isEmpty())
            return showAlert(self, QStringLiteral("ERROR"), kAuthenticationFailed, QStringLiteral("OK"));
        if (!googlePlus.isSessionOpen())
            return showAlert(self, QStringLiteral("ERROR"),
                             QStringLiteral("Authentication Failed. Please try again."),
                             QStringLiteral("OK"));
        if (isLinked(signedInUser(), kGooglePlus))
            return;
        // A second loading view, for the profile fetch, is closed by the error branch below or by
        // addSocialAccount.
        showLoadingView(self);
        googlePlus.requestMe([self](const SocialPerson& me, const QString& meError) {
            if (!self)
                return;
            if (!meError.isEmpty()) {
                removeLoadingView(self);
                return showAlert(self, QStringLiteral("ERROR"), kAuthenticationFailed, QStringLiteral("OK"));
            }
            self->addSocialAccount(kGooglePlus, me.id, me.name, me.imageUrl);
        });
    });
}

// If the cache has no type for stringId, a null QVariant is sent as the type id. Any id other than
// kFacebook sends the Google+ client's token, so only Facebook and Google+ are meant to come here.
void MyProfileVC::addSocialAccount(const QString& stringId, const QString& accountId, const QString& name,
                                   const QString& imageUrl) {
    const auto type = CacheController::getInstance().getSocialTypeFromStringId(stringId);
    QPointer<MyProfileVC> self(this);
    ChatAPIHandler::sharedAPIClient().addSocial(
        accountId, name, imageUrl, type ? type->id().json().toVariant() : QVariant(),
        (stringId == kFacebook ? SocialNetworkClient::facebook() : SocialNetworkClient::googlePlus())
            .accessToken(),
        [self, stringId](const QJsonValue& data) {
            if (!self)
                return;
            // For Facebook, the returned user's alias is replaced with the Game Center local
            // player's alias.
            auto user = JsonMapper::recordFromData<ChatUser>(Utils::getDataFromObject(data));
            if (user && stringId == kFacebook)
                user->alias.set(platform::GameCenter::shared().localPlayer().alias);
            // If the reply does not parse into a user, the success alert is still shown, but
            // neither the app's user nor the screen is updated.
            if (user) {
                if (AppDelegate* app = getAppDelegate())
                    app->setUserLoggedIn(user);
                // The screen holds the linked user at once, so the network's button knows the link.
                self->setValue(user);
            }
            removeLoadingView(self);
            showAlert(self, QStringLiteral("Success"),
                      QStringLiteral("Successfully associated social account."), QStringLiteral("OK"));
        },
        [self](const BackendError& error) {
            if (!self)
                return;
            removeLoadingView(self);
            showAlert(self, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
        });
}

// Nothing is registered with the backend. Once authenticated, it only loads friends and ignores
// the result. Otherwise it installs a handler that presents a sign-in screen when given one, calls
// this method again once authenticated, and otherwise calls disableGameCenter.
void MyProfileVC::showGameCenter() {
    platform::GameCenter& gameCenter = platform::GameCenter::shared();
    if (gameCenter.isAuthenticated()) {
        gameCenter.loadFriends([](const QList<platform::Player>&, const QString&) {});
        return;
    }
    QPointer<MyProfileVC> self(this);
    gameCenter.setAuthenticateHandler([self, &gameCenter](platform::Screen* signIn, const QString&) {
        if (!self)
            return;
        if (signIn)
            self->presentScreen(signIn, true);
        else if (gameCenter.isAuthenticated())
            self->showGameCenter();
        else
            self->disableGameCenter();
    });
}

// Only writes a log line; no state changes.
void MyProfileVC::disableGameCenter() {
    VLOG(QStringLiteral("Disabled game center"));
}
