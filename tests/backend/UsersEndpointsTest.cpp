/*
 * Tests ChatAPIHandler's users.php calls against the devserver that BackendFixture provides. Each
 * call is driven through run(), which returns an Outcome holding data on success, or an error text
 * and a sessionRefused flag. Each case then checks two things: the form fields the server
 * recorded, through expectSent or lastRequest, and what the server did with them. The cases cover
 * when a call carries the stored token and when it does not, how refusals reach the failure
 * callback, and the multipart picture upload.
 */
#include "BackendFixture.h"
#include "backend/BackendSettings.h"
#include "support/SocialOAuthSteps.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <map>

namespace {

class UsersEndpointsTest : public BackendFixture {
protected:
    // Fixes the endpoint to users.php. withToken defaults to true because most account calls carry
    // the stored user token, while sign-up and log-ins pass false.
    void expectSent(const std::string& action, Fields expected, bool withToken = true) {
        BackendFixture::expectSent("users.php", action, std::move(expected), withToken);
    }
};

TEST_F(UsersEndpointsTest, SignUpAndLogInsSendTheirOwnParameters) {
    // Form values with characters that the URL encoding must carry intact.
    const QString alias = QStringLiteral("Ann + Bob & co=ü");
    // run hands the lambda the handler together with its success and failure callbacks and
    // collects whichever one fires into the Outcome.
    const Outcome signedUp = run([&](ChatAPIHandler& api, auto ok, auto fail) {
        api.signUp(QStringLiteral("G_100"), alias, QStringLiteral("g100@example.org"), QStringLiteral("pw+1"),
                   QStringLiteral("session-1"), QString(), ok, fail);
    });
    ASSERT_TRUE(signedUp.data) << signedUp.error->toStdString();
    // A null device token is still sent, as an empty deviceToken field.
    expectSent("signup",
               {{"name", "G_100"},
                {"alias", alias.toStdString()},
                {"email", "g100@example.org"},
                {"password", "pw+1"},
                {"session", "session-1"},
                {"deviceToken", ""}},
               false);
    const QJsonObject data = signedUp.data->toObject();
    for (const char* entry : {"token", "userinfo", "ratings", "permissions", "socials"})
        EXPECT_TRUE(data.contains(QLatin1String(entry))) << entry;
    EXPECT_EQ(data.value(QStringLiteral("userinfo")).toObject().value(QStringLiteral("alias")).toString(),
              alias);
    const QString token = data.value(QStringLiteral("token")).toString();
    // Storing the returned token makes it the client's token for the calls that follow.
    client->updateUserToken(token);

    // The e-mail log-in sends no token even when one is stored.
    const Outcome loggedIn = run([&](ChatAPIHandler& api, auto ok, auto fail) {
        api.loginWithEmailPassword(QStringLiteral("G_100"), QStringLiteral("pw+1"),
                                   QStringLiteral("session-2"), QStringLiteral("push-1"),
                                   QStringLiteral("Ann"), ok, fail);
    });
    EXPECT_TRUE(loggedIn.data);
    expectSent("login",
               {{"name", "G_100"},
                {"password", "pw+1"},
                {"session", "session-2"},
                {"deviceToken", "push-1"},
                {"alias", "Ann"}},
               false);

    // The token log-in sends the token it is given, not the stored one.
    client->setUserToken(QStringLiteral("stale"));
    const Outcome byToken = run([&](ChatAPIHandler& api, auto ok, auto fail) {
        // A stale token is stored first, so the expected token field proves that the argument is
        // what gets sent.
        api.loginWithToken(token, QStringLiteral("session-3"), QString(), QStringLiteral("Ann"), ok, fail);
    });
    EXPECT_TRUE(byToken.data);
    expectSent(
        "login",
        {{"token", token.toStdString()}, {"session", "session-3"}, {"deviceToken", ""}, {"alias", "Ann"}},
        false);

    // Signing up G_100 a second time is refused, and the server's error text arrives unchanged as
    // the Outcome error.
    const Outcome duplicate = run([&](ChatAPIHandler& api, auto ok, auto fail) {
        api.signUp(QStringLiteral("G_100"), alias, QString(), QStringLiteral("pw"), QStringLiteral("s"),
                   QString(), ok, fail);
    });
    EXPECT_EQ(duplicate.error, QStringLiteral("Duplicate name"));
}

TEST_F(UsersEndpointsTest, AccountOperationsSendTheirParameters) {
    const int me = signUp(QStringLiteral("G_200"));
    // The second sign-up changes the client's token, so it is saved and restored; every call below
    // is made as G_200.
    const int other = [&] {
        const QString myToken = client->userToken();
        const int id = signUp(QStringLiteral("G_201"));
        client->updateUserToken(myToken);
        return id;
    }();
    const std::string meText = std::to_string(me), otherText = std::to_string(other);
    // Permissions are set by the room's host: a room of mine.
    const int room = server->rooms().create(me, hostedChat(), {}).at("id");
    const std::string roomText = std::to_string(room);
    // The Facebook stand-in's token for the account linked below.
    server->socialNetworks().addAccount("facebook", {"fb-77", "Ann F", "", "", {}});
    httplib::SSLClient http("localhost", server->port());
    http.set_ca_cert_path(testsupport::TestCertificates::get().caFile().c_str());
    const std::string facebookToken = testsupport::oauth::tokenFor(http, "fb-77");
    ASSERT_FALSE(facebookToken.empty());

    // Pairs an action name with the call to make and the fields the server must record for it.
    struct Step {
        const char* action;
        std::function<void(ChatAPIHandler&, ChatAPIHandler::SuccessCB, ChatAPIHandler::ErrorCB)> op;
        Fields fields;
    };
    // The steps run in order. rate comes before getmyrating. The permission step is the only one
    // that touches the room with other, and it is what puts other on the banned list checked
    // below.
    const Step steps[] = {
        {"changepw",
         [](auto& api, auto ok, auto fail) {
             api.changeUserPassword(QStringLiteral("pw"), QStringLiteral("new pw"), ok, fail);
         },
         {{"cur_password", "pw"}, {"new_password", "new pw"}}},
        {"getinfo",
         [&](auto& api, auto ok, auto fail) { api.getUserInfo(other, ok, fail); },
         {{"user_id", otherText}}},
        {"rate",
         [&](auto& api, auto ok, auto fail) { api.rate(other, 2, 4, 0, ok, fail); },
         {{"to", otherText}, {"rating_id", "2"}, {"rating_value", "4"}, {"chat_room_id", "0"}}},
        {"getmyrating",
         [&](auto& api, auto ok, auto fail) { api.getMyRating(other, ok, fail); },
         {{"user_id", otherText}}},
        {"permission",
         [&](auto& api, auto ok, auto fail) { api.setUserPermission(other, room, 1, ok, fail); },
         {{"user_id", otherText}, {"chat_id", roomText}, {"perm", "1"}}},
        {"getbanned",
         [&](auto& api, auto ok, auto fail) { api.getBannedUsersInChat(room, ok, fail); },
         {{"chat_id", roomText}}},
        {"getbanned",
         [](auto& api, auto ok, auto fail) { api.getBannedUsersInChat(QVariant(), ok, fail); },
         {}},
        {"addsocial",
         [&](auto& api, auto ok, auto fail) {
             api.addSocial(QStringLiteral("fb-77"), QStringLiteral("Ann F"), QString(), 1,
                           QString::fromStdString(facebookToken), ok, fail);
         },
         {{"social_id", "fb-77"},
          {"name", "Ann F"},
          {"image_url", ""},
          {"social_type_id", "1"},
          {"access_token", facebookToken}}},
    };
    for (const Step& step : steps) {
        // Labels any failure inside the loop with the step's action.
        SCOPED_TRACE(step.action);
        const Outcome outcome = run(step.op);
        EXPECT_TRUE(outcome.data) << outcome.error.value_or(QString()).toStdString();
        expectSent(step.action, step.fields);
    }

    // What the devserver made of them: the rating tally, the ban in my room and the social link.
    const Outcome rating = run([&](auto& api, auto ok, auto fail) { api.getMyRating(other, ok, fail); });
    // The tally reflects the single rate step: rating kind 2 with value 4.
    const QJsonObject tally = rating.data->toArray().at(0).toObject();
    EXPECT_EQ(tally.value(QStringLiteral("rating_id")).toInt(), 2);
    EXPECT_EQ(tally.value(QStringLiteral("rating_total_value")).toInt(), 4);
    const Outcome banned =
        run([&](auto& api, auto ok, auto fail) { api.getBannedUsersInChat(room, ok, fail); });
    ASSERT_EQ(banned.data->toArray().size(), 1);
    EXPECT_EQ(banned.data->toArray().at(0).toObject().value(QStringLiteral("id")).toInt(), other);
    const Outcome mine = run([&](auto& api, auto ok, auto fail) { api.getUserInfo(me, ok, fail); });
    const QJsonObject link =
        mine.data->toObject().value(QStringLiteral("socials")).toArray().at(0).toObject();
    EXPECT_EQ(link.value(QStringLiteral("social_type_string_id")).toString(), QStringLiteral("facebook"));

    const QString token = client->userToken();
    const Outcome loggedOut = run([](auto& api, auto ok, auto fail) { api.logout(ok, fail); });
    EXPECT_TRUE(loggedOut.data);
    // Logout sends the token the client held before the call.
    expectSent("logout", {{"token", token.toStdString()}});
    const Outcome afterLogout = run([&](auto& api, auto ok, auto fail) { api.getUserInfo(me, ok, fail); });
    // The logged-out token is refused, and the Outcome marks this refusal as a lost session.
    EXPECT_EQ(afterLogout.error, QStringLiteral("Invalid token"));
    EXPECT_TRUE(afterLogout.sessionRefused);
    // A token the backend no longer knows has no session left: logging it out succeeds. Other refusals stay
    // refusals.
    const Outcome again = run([](auto& api, auto ok, auto fail) { api.logout(ok, fail); });
    EXPECT_TRUE(again.data) << again.error.value_or(QString()).toStdString();
    // From here on, every users.php request gets this refusal. "Try later" is not treated as a
    // gone session, so logout reports it.
    server->setCannedReply("/chatserver/apis/users.php", 200,
                           R"({"success": false, "data": null, "error": "Try later"})");
    const Outcome refused = run([](auto& api, auto ok, auto fail) { api.logout(ok, fail); });
    EXPECT_EQ(refused.error, QStringLiteral("Try later"));
    // The same words refusing a log-in, which carries no session, are a failure to show.
    server->setCannedReply("/chatserver/apis/users.php", 200,
                           R"({"success": false, "data": null, "error": "Invalid token"})");
    const Outcome logIn = run([](auto& api, auto ok, auto fail) {
        api.loginWithToken(QStringLiteral("t"), QStringLiteral("s"), QString(), QStringLiteral("a"), ok,
                           fail);
    });
    // The log-in error is reported, but sessionRefused stays false because a log-in has no session
    // to lose.
    EXPECT_EQ(logIn.error, QStringLiteral("Invalid token"));
    EXPECT_FALSE(logIn.sessionRefused);
}

TEST_F(UsersEndpointsTest, PictureUploadIsOneJpegFilePartBesideTheFormFields) {
    const int me = signUp(QStringLiteral("G_300"));
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    const Outcome uploaded =
        run([&](auto& api, auto ok, auto fail) { api.setUserImage(me, picture, ok, fail); });
    ASSERT_TRUE(uploaded.data) << uploaded.error->toStdString();
    EXPECT_TRUE(uploaded.data->toObject().value(QStringLiteral("image_url")).toString().endsWith(".jpg"));

    // The server records the last request's content type, Authorization header, form fields and
    // file parts, which are checked exactly.
    const devserver::ApiRequest request = lastRequest();
    EXPECT_EQ(request.contentType, "multipart/form-data");
    EXPECT_EQ(request.authorization, "Basic Og==");
    // The form fields carry the user, the stored token and the client identifier, with the picture
    // only in the file part.
    EXPECT_EQ(request.fields, (Fields{{"user_id", std::to_string(me)},
                                      {"token", client->userToken().toStdString()},
                                      {"client_uuid", BackendSettings::clientIdentifier().toStdString()}}));
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].field, "image");
    EXPECT_EQ(request.files[0].filename, "photo.jpg");
    EXPECT_EQ(request.files[0].contentType, "image/jpeg");
    // JPEG is lossy, so the decoded picture is compared by size (32 by 24) rather than by pixels.
    const QImage received = QImage::fromData(QByteArray::fromStdString(request.files[0].content), "JPEG");
    EXPECT_EQ(received.size(), picture.size());
}

TEST_F(UsersEndpointsTest, BackendRefusalsReachTheErrorBlock) {
    signUp(QStringLiteral("G_400"));
    const Outcome wrongPassword = run([](auto& api, auto ok, auto fail) {
        api.loginWithEmailPassword(QStringLiteral("G_400"), QStringLiteral("nope"), QStringLiteral("s"),
                                   QString(), QString(), ok, fail);
    });
    // Error texts come straight from the backend's refusal.
    EXPECT_EQ(wrongPassword.error, QStringLiteral("Wrong name or password"));
    const Outcome wrongCurrent = run([](auto& api, auto ok, auto fail) {
        api.changeUserPassword(QStringLiteral("nope"), QStringLiteral("x"), ok, fail);
    });
    EXPECT_EQ(wrongCurrent.error, QStringLiteral("Wrong password"));
}

} // namespace
