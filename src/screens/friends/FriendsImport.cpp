/*
 * Adds friends from a social network on behalf of a screen. addFriends offers an action sheet.
 * Each network's flow opens a session and, if the account is not yet linked, links it to the
 * signed-in user through the backend before showing that network's picker. The Facebook picker
 * reports through its done block and the Google+ picker through the viewController delegate call;
 * both end in sendFriends, which posts the picked people and passes the reply to the handler given
 * at construction. Callbacks hold this object by QPointer and return early once it is gone; the
 * network and backend callbacks also stop when the screen has gone.
 */
#include "screens/friends/FriendsImport.h"

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/social/SocialNetworkClient.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "screens/friends/FacebookFriendPickerVC.h"

#include <algorithm>

using platform::social::SocialNetworkClient;
using platform::social::SocialPerson;

namespace {

const QString kFacebook = QStringLiteral("facebook");
const QString kGooglePlus = QStringLiteral("googleplus");
const QString kAuthenticationFailed = QStringLiteral("Google Plus User Authentication Failed");

// Null when there is no app delegate; otherwise whatever user the delegate holds.
std::shared_ptr<ChatUser> signedInUser() {
    const AppDelegate* app = getAppDelegate();
    return app ? app->userLoggedIn() : nullptr;
}

// A network counts as linked when the signed-in user has social info under its string id; with no
// user, nothing is linked.
bool isLinked(const QString& stringId) {
    const auto user = signedInUser();
    return user && user->getSocialInfoForId(stringId) != nullptr;
}

// Gives the backend id of the network's cached social type, or an invalid QVariant when the cache
// does not know the string id.
QVariant socialTypeId(const QString& stringId) {
    const auto type = CacheController::getInstance().getSocialTypeFromStringId(stringId);
    return type ? type->id().json().toVariant() : QVariant();
}

// Google+ where the backend offers the network, or where the user has linked it already.
bool offersGooglePlus() {
    const RecordList<ChatSocialType>& offered = CacheController::getInstance().social_types();
    return isLinked(kGooglePlus) ||
           std::any_of(offered.begin(), offered.end(), [](const std::shared_ptr<ChatSocialType>& type) {
               return type->string_id() == kGooglePlus;
           });
}

// The entry the friends add operation takes for a person: "name", "image_url" (Facebook: the profile page,
// Google+: the picture; "" when none) and "id".
QVariantMap socialFriendEntry(const SocialPerson& person, const QString& stringId) {
    return {{QStringLiteral("name"), person.name},
            {QStringLiteral("image_url"), stringId == kFacebook ? person.link : person.imageUrl},
            {QStringLiteral("id"), person.id}};
}

} // namespace

// The object is parented to the screen and is deleted with it. screen_ and menuButton_ are
// QPointers, so they read null if those widgets go first.
FriendsImport::FriendsImport(platform::Screen* screen, QWidget* menuButton,
                             FriendsListHandler processFriendsList)
    : QObject(screen), screen_(screen), menuButton_(menuButton),
      processFriendsList_(std::move(processFriendsList)) {}

void FriendsImport::addFriends() {
    auto* sheet = new platform::Alert(QStringLiteral("PICK FRIENDS FROM"), QString(),
                                      platform::Alert::Style::ActionSheet);
    const QPointer<FriendsImport> self(this);
    // The sheet's actions hold only a QPointer, so a tap after this object is gone does nothing.
    sheet->addAction({QStringLiteral("Facebook"), platform::AlertAction::Style::Default, [self] {
                          if (self)
                              self->showFacebook();
                      }});
    if (offersGooglePlus())
        sheet->addAction({QStringLiteral("Google+"), platform::AlertAction::Style::Default, [self] {
                              if (self)
                                  self->showGooglePlus();
                          }});
    // Cancel carries no handler of its own.
    sheet->addAction({QStringLiteral("Cancel"), platform::AlertAction::Style::Cancel, {}});
    // The sheet anchors on the menu button while it exists, otherwise on the screen.
    sheet->present(menuButton_ ? menuButton_.data() : screen_.data(), true);
}

void FriendsImport::showFacebook() {
    SocialNetworkClient& facebook = SocialNetworkClient::facebook();
    QPointer<FriendsImport> self(this);
    // Without an open session, one is opened first, and a successful reply re-enters showFacebook,
    // which then takes the linked or unlinked path below.
    if (!facebook.isSessionOpen()) {
        facebook.openSession([self, &facebook](const QString& error) {
            if (!self || !self->screen_)
                return;
            if (!error.isEmpty())
                return showAlert(self->screen_, QStringLiteral("Error"), error, QStringLiteral("OK"));
            // A reply with no error whose session is still not open ends the flow without an
            // alert.
            if (facebook.isSessionOpen())
                self->showFacebook();
        });
        return;
    }
    // An account that is already linked goes straight to the picker; otherwise the user's own
    // profile is fetched and linked first.
    if (isLinked(kFacebook))
        return showFacebookFriendPicker();
    // The loading view stays up through requestMe and link; link's replies remove it, and so does
    // a requestMe error.
    showLoadingView(screen_);
    facebook.requestMe([self](const SocialPerson& me, const QString& error) {
        if (!self || !self->screen_)
            return;
        if (!error.isEmpty()) {
            removeLoadingView(self->screen_);
            return showAlert(self->screen_, QStringLiteral("ERROR"),
                             QStringLiteral("Error getting facebook user info."), QStringLiteral("OK"));
        }
        self->link(kFacebook, me, [self] { self->showFacebookFriendPicker(); });
    });
}

// Sends the user's network id and name, the profile link (Facebook) or picture (Google+), the
// network's type id and the session's access token.
void FriendsImport::link(const QString& stringId, const SocialPerson& me, std::function<void()> then) {
    QPointer<FriendsImport> self(this);
    ChatAPIHandler::sharedAPIClient().addSocial(
        me.id, me.name, stringId == kFacebook ? me.link : me.imageUrl, socialTypeId(stringId),
        (stringId == kFacebook ? SocialNetworkClient::facebook() : SocialNetworkClient::googlePlus())
            .accessToken(),
        [self, then](const QJsonValue& data) {
            if (!self || !self->screen_)
                return;
            // On success, the reply's user, when it parses, replaces the signed-in user, so later
            // isLinked checks see the new link.
            if (AppDelegate* app = getAppDelegate())
                if (auto user = JsonMapper::recordFromData<ChatUser>(Utils::getDataFromObject(data)))
                    app->setUserLoggedIn(user);
            removeLoadingView(self->screen_);
            // then runs only on success, after the loading view is gone.
            then();
        },
        [self](const BackendError& error) {
            if (!self || !self->screen_)
                return;
            removeLoadingView(self->screen_);
            showAlert(self->screen_, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
        });
}

void FriendsImport::showFacebookFriendPicker() {
    if (!screen_)
        return;
    // The picker controller is made once and reused. Its QPointer clears if the controller is
    // deleted, and the next call then builds a new one.
    if (!friendPickerController_) {
        friendPickerController_ = new FacebookFriendPickerVC;
        friendPickerController_->setTitle(QStringLiteral("Pick Friends"));
        QPointer<FriendsImport> self(this);
        friendPickerController_->setDoneBlock([self] {
            if (self)
                self->facebookPickerDone();
        });
        friendPickerController_->setCancelBlock([self] {
            if (self && self->screen_)
                self->screen_->dismissScreen(true);
        });
    }
    // Every showing reloads the friends and clears the earlier selection.
    friendPickerController_->loadData();
    friendPickerController_->clearSelection();
    // It is wrapped and presented only while it has no navigation controller.
    if (!friendPickerController_->navigationController())
        screen_->presentScreen(new platform::NavigationController(friendPickerController_), true);
}

void FriendsImport::facebookPickerDone() {
    // An empty selection shows an alert over the picker and keeps it open; otherwise the picker is
    // dismissed before the add request is sent.
    const QList<SocialPerson> picked = friendPickerController_->selection();
    if (picked.isEmpty()) {
        auto* alert = new platform::Alert(QStringLiteral("ERROR"), QStringLiteral("No friends are selected"));
        alert->addAction({QStringLiteral("OK"), platform::AlertAction::Style::Default, {}});
        alert->present(friendPickerController_, true);
        return;
    }
    screen_->dismissScreen(true);
    sendFriends(picked, kFacebook);
}

void FriendsImport::sendFriends(const QList<SocialPerson>& people, const QString& stringId) {
    QVariantList entries;
    // Each person becomes one entry, in the order picked.
    for (const SocialPerson& person : people)
        entries.append(socialFriendEntry(person, stringId));
    // The user sees the friends being added until the backend answers, from either picker.
    showLoadingView(screen_);
    QPointer<FriendsImport> self(this);
    ChatAPIHandler::sharedAPIClient().addFriends(
        entries, socialTypeId(stringId),
        [self](const QJsonValue& data) {
            if (!self || !self->screen_)
                return;
            removeLoadingView(self->screen_);
            // The reply goes unchanged to the screen's handler.
            self->processFriendsList_(data);
        },
        [self](const BackendError& error) {
            if (!self || !self->screen_)
                return;
            removeLoadingView(self->screen_);
            showAlert(self->screen_, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
        });
}

void FriendsImport::showGooglePlus() {
    SocialNetworkClient& googlePlus = SocialNetworkClient::googlePlus();
    // The loading view covers the sign-in and is removed as soon as the session reply arrives,
    // whatever the outcome.
    showLoadingView(screen_);
    QPointer<FriendsImport> self(this);
    // Google+ opens a session on every call. Both an error and a session that did not open end in
    // an alert.
    googlePlus.openSession([self, &googlePlus](const QString& error) {
        if (!self || !self->screen_)
            return;
        removeLoadingView(self->screen_);
        if (!error.isEmpty())
            return showAlert(self->screen_, QStringLiteral("ERROR"), kAuthenticationFailed,
                             QStringLiteral("OK"));
        if (!googlePlus.isSessionOpen())
            return showAlert(self->screen_, QStringLiteral("ERROR"),
                             QStringLiteral("Authentication Failed. Please try again."),
                             QStringLiteral("OK"));
        // An account that is already linked skips the profile request and goes straight to the
        // picker.
        if (isLinked(kGooglePlus))
            return self->showGooglePlusFriendPicker();
        // A second loading view covers the profile request and the link; a requestMe error or
        // link's replies remove it.
        showLoadingView(self->screen_);
        googlePlus.requestMe([self](const SocialPerson& me, const QString& meError) {
            if (!self || !self->screen_)
                return;
            if (!meError.isEmpty()) {
                removeLoadingView(self->screen_);
                return showAlert(self->screen_, QStringLiteral("ERROR"), kAuthenticationFailed,
                                 QStringLiteral("OK"));
            }
            self->link(kGooglePlus, me, [self] { self->showGooglePlusFriendPicker(); });
        });
    });
}

void FriendsImport::showGooglePlusFriendPicker() {
    // The Google+ picker is pushed onto the screen's own navigation stack, so nothing happens when
    // the screen is gone or has no stack.
    if (!screen_ || !screen_->navigationController())
        return;
    // A new picker is made each time, with this object as its delegate receiving the picked people
    // through viewController.
    auto* picker = new ListPeopleViewController;
    picker->setDelegate(this);
    picker->setAllowSelection(true);
    picker->navigationItem()->setTitle(QStringLiteral("People List"));
    screen_->navigationController()->pushScreen(picker, true);
}

// The picked people go straight to the backend; this call does not pop the picker.
void FriendsImport::viewController(ListPeopleViewController*, const QList<SocialPerson>& didPickPeople) {
    sendFriends(didPickPeople, kGooglePlus);
}
