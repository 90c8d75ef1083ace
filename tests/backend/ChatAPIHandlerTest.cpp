/*
 * Tests ChatAPIHandler against the HTTPS devserver of BackendFixture, and tests its pure helpers
 * on their own. It covers how the request host is chosen and validated, how a request is prepared,
 * and how processResult turns the reply envelope into a data or error callback. It also covers the
 * hub and address-lookup calls, token and Authorization headers, callbacks coming back to the main
 * thread, certificate checks and the dotted-address helpers. Most cases set a canned reply or read
 * the fixture's last recorded request. The generic connection message is the expected error
 * whenever the transport or envelope fails without a backend text.
 */
#include "BackendFixture.h"
#include "backend/BackendSettings.h"
#include "platform/Profile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <thread>

namespace {

using Manager = ChatAPIHandler::RequestManager;
using Format = ChatAPIHandler::ReplyFormat;

// The text expected for each failure that carries no backend message: a bad status, an unparsable
// body, null data or a refused certificate.
const QString generic = QStringLiteral("Couldn't connect to the server. Please try again a bit later.");

// Reads the profile's log whole. If the file cannot be opened the text is empty, so a later
// contains check fails rather than crashing.
QString logText() {
    QFile file(platform::Profile::filePath(QStringLiteral("veltrano.log")));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

class ChatAPIHandlerTest : public BackendFixture {};

TEST_F(ChatAPIHandlerTest, OperationUrlsFollowOverrideThenLookedUpThenDefaultHost) {
    struct Case {
        const char* override;
        const char* backendHost;
        const char* expected;
    };
    // The host comes from a valid override in defaults first, then from setBackendHost, then from
    // the built-in default. An override that is more than a host and optional port falls through
    // to the next source, as the last three cases show.
    const Case cases[] = {
        {nullptr, nullptr, "https://api.veltrano.app/chatserver/apis/users.php?action=login"},
        {nullptr, "rest.example.org", "https://rest.example.org/chatserver/apis/users.php?action=login"},
        {"override.example.org:8443", "rest.example.org",
         "https://override.example.org:8443/chatserver/apis/users.php?action=login"},
        {"[::1]:9000", nullptr, "https://[::1]:9000/chatserver/apis/users.php?action=login"},
        // An override that is more than a host and port is ignored.
        {"evil.example.org/steal?x=", "rest.example.org",
         "https://rest.example.org/chatserver/apis/users.php?action=login"},
        {"https://evil.example.org", nullptr,
         "https://api.veltrano.app/chatserver/apis/users.php?action=login"},
        {"user@evil.example.org", nullptr, "https://api.veltrano.app/chatserver/apis/users.php?action=login"},
    };
    auto& defaults = platform::UserDefaults::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new handler for each case, so a host set in an earlier case does not carry over. The
        // override is set or removed before the URL is built.
        ChatAPIHandler handler;
        if (c.override)
            defaults.setValue(QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"),
                              QString::fromUtf8(c.override));
        else
            defaults.remove(QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"));
        if (c.backendHost)
            handler.setBackendHost(QString::fromUtf8(c.backendHost));
        EXPECT_EQ(handler.generateURL(QStringLiteral("users.php?action=login")),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(ChatAPIHandlerTest, LookedUpHostAcceptsOnlyHostOrHostAndPort) {
    // Each refused text must leave the previously accepted host in place. These include paths,
    // user info, port 0 or above 65535, spaces, empty text, bad brackets, schemes and trailing
    // newlines.
    const char* refused[] = {"host/path", "user@host", "host:0",       "host:70000", "ho st",     "",
                             "host:80/x", "[zz]:1",    "https://host", "host\n",     "host:443\n"};
    ChatAPIHandler handler;
    handler.setBackendHost(QStringLiteral("backend.example.org:8443"));
    for (const char* text : refused) {
        handler.setBackendHost(QString::fromUtf8(text));
        EXPECT_EQ(handler.backendHost(), QStringLiteral("backend.example.org:8443")) << text;
    }
    // A bare IPv4 address without a port is accepted and replaces the host.
    handler.setBackendHost(QStringLiteral("10.0.0.7"));
    EXPECT_EQ(handler.backendHost(), QStringLiteral("10.0.0.7"));
}

TEST_F(ChatAPIHandlerTest, PreparedRequestOfAPath) {
    // The doubled slash is collapsed, and the timeout is 120 seconds given in milliseconds. A
    // QVariantMap body is written as JSON even though the content type says form-encoded, and a
    // QByteArray body goes through unchanged.
    const ChatAPIHandler::PreparedRequest prepared = client->prepareURLRequest(
        QStringLiteral("users.php//x?action=a"), "POST", QVariantMap{{QStringLiteral("k"), 1}});
    EXPECT_EQ(prepared.request.url().toString(),
              QStringLiteral("https://%1/chatserver/apis/users.php/x?action=a").arg(serverHost()));
    EXPECT_EQ(prepared.method, "POST");
    EXPECT_EQ(prepared.request.transferTimeout(), 120 * 1000);
    EXPECT_EQ(prepared.request.header(QNetworkRequest::ContentTypeHeader).toString(),
              QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(QJsonDocument::fromJson(prepared.body).object().value(QStringLiteral("k")).toInt(), 1);
    EXPECT_EQ(client->prepareURLRequest(QStringLiteral("a"), "PUT", QByteArray("raw")).body, "raw");
}

// With the last argument true, processResult looks only at data. Null data is an error carrying
// the envelope's error text even when success is true, and non-null data is delivered even when
// success is false.
TEST(ChatAPIHandlerEnvelopeTest, PurchaseEnvelopeReadsOnlyData) {
    std::optional<QString> error;
    std::optional<QJsonValue> data;
    const auto keepData = [&](const QJsonValue& value) { data = value; };
    const auto keepError = [&](const BackendError& failure) { error = failure.text(); };
    ChatAPIHandler::processResult(
        QJsonDocument::fromJson(R"({"success": true, "data": null, "error": "Refused"})").object(), keepData,
        keepError, true);
    EXPECT_EQ(error, QStringLiteral("Refused"));
    ChatAPIHandler::processResult(QJsonDocument::fromJson(R"({"success": false, "data": 3})").object(),
                                  keepData, keepError, true);
    EXPECT_EQ(data, QJsonValue(3));
}

TEST(ChatAPIHandlerEnvelopeTest, EnvelopeGivesDataOrErrorText) {
    struct Case {
        const char* reply;
        std::optional<QJsonValue> data;
        std::optional<QString> error;
    };
    const QJsonObject user{{QStringLiteral("id"), 5}};
    // Traced: success true or 1 delivers data of any JSON type, and absent data gives an Undefined
    // value. Null data with success gives the generic text. Success false or 0 gives the error
    // field even when data is present. No error field, or a missing success key, gives a null
    // text.
    const Case cases[] = {
        {R"({"success": true, "data": {"id": 5}})", QJsonValue(user), std::nullopt},
        {R"({"success": 1, "data": [1]})", QJsonValue(QJsonArray{1}), std::nullopt},
        {R"({"success": true, "data": "text"})", QJsonValue(QStringLiteral("text")), std::nullopt},
        {R"({"success": true, "data": null})", std::nullopt, generic},
        {R"({"success": true})", QJsonValue(QJsonValue::Undefined), std::nullopt},
        {R"({"success": false, "error": "Duplicate name"})", std::nullopt, QStringLiteral("Duplicate name")},
        {R"({"success": false, "data": null, "error": "Wrong password"})", std::nullopt,
         QStringLiteral("Wrong password")},
        {R"({"success": 0, "data": {"id": 5}, "error": "Banned"})", std::nullopt, QStringLiteral("Banned")},
        {R"({"success": false})", std::nullopt, QString()},
        {R"({"data": {"id": 5}})", std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::optional<QJsonValue> data;
        std::optional<QString> error;
        ChatAPIHandler::processResult(
            QJsonDocument::fromJson(c.reply).object(), [&](const QJsonValue& value) { data = value; },
            [&](const BackendError& failure) { error = failure.text(); });
        EXPECT_EQ(data, c.data);
        ASSERT_EQ(error.has_value(), c.error.has_value());
        if (error) {
            EXPECT_EQ(*error, *c.error);
            // isNull is compared too, because a failure without text must give a null QString
            // rather than an empty one.
            EXPECT_EQ(error->isNull(), c.error->isNull());
        }
    }
}

TEST_F(ChatAPIHandlerTest, RepliesOverHttpsGoThroughTheEnvelope) {
    struct Case {
        int status;
        const char* body;
        std::optional<QString> error;
    };
    // A non-200 status is generic even with a success envelope, and a body that is not JSON is
    // generic as well.
    const Case cases[] = {
        {200, R"({"success": true, "data": {"ok": 1}})", std::nullopt},
        {200, R"({"success": true, "data": null})", generic},
        {200, R"({"success": false, "error": "Duplicate name"})", QStringLiteral("Duplicate name")},
        {200, "<html>not json</html>", generic},
        {500, R"({"success": true, "data": {}})", generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server->setCannedReply("/chatserver/apis/users.php", c.status, c.body);
        Outcome outcome;
        client->getUserInfo(7, onSuccess(outcome), onError(outcome));
        wait(outcome);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.data.has_value(), !c.error.has_value());
    }
}

TEST_F(ChatAPIHandlerTest, HubRepliesCarryTheirEnvelopeAsInnerText) {
    struct Case {
        QJsonValue data;
        std::optional<QJsonValue> expected; // nothing: the error block with no text
    };
    // The outer data is a string holding a second envelope, and only when it parses does the inner
    // data reach the success block. Text that is not JSON, null and absent data all reach the
    // error block with a null text.
    const Case cases[] = {
        {QStringLiteral(R"({"success": true, "data": {"hub": "h1"}})"),
         QJsonObject{{QStringLiteral("hub"), "h1"}}},
        {QStringLiteral("not json at all"), std::nullopt},
        {QJsonValue::Null, std::nullopt},
        {QJsonValue::Undefined, std::nullopt},
    };
    for (const Case& c : cases) {
        QJsonObject outer{{QStringLiteral("success"), true}};
        // Undefined means the data key is left out of the outer object entirely.
        if (!c.data.isUndefined())
            outer.insert(QStringLiteral("data"), c.data);
        server->setCannedReply("/chatserver/apis/chats.php", 200,
                               QJsonDocument(outer).toJson().toStdString());
        Outcome outcome;
        client->sendOperation(QStringLiteral("chats.php?action=joinHub"), {{QStringLiteral("room"), 12}},
                              Manager::Json, Format::InnerText, onSuccess(outcome), onError(outcome));
        wait(outcome);
        EXPECT_EQ(outcome.data, c.expected);
        if (!c.expected) {
            ASSERT_TRUE(outcome.error);
            EXPECT_TRUE(outcome.error->isNull());
        }
    }
    // The hub calls send a JSON body with the common parameters and no "Authorization".
    const devserver::ApiRequest request = lastRequest();
    EXPECT_EQ(request.contentType, "application/json");
    EXPECT_EQ(request.json.at("room"), 12);
    EXPECT_EQ(request.json.at("token"), "UNDEFINED");
    EXPECT_EQ(request.json.at("client_uuid"), BackendSettings::clientIdentifier().toStdString());
    EXPECT_EQ(request.authorization, "");
}

TEST_F(ChatAPIHandlerTest, ServiceAddressGoesWithoutClientOrToken) {
    server->setCannedReply("/chatserver/apis/chats.php", 200,
                           R"({"success": true, "data": {"ip": "10.0.0.1"}})");
    Outcome outcome;
    // getServiceAddress sends action getip with no fields at all, so neither client_uuid nor token
    // appears.
    client->getServiceAddress(onSuccess(outcome), onError(outcome));
    wait(outcome);
    EXPECT_EQ(outcome.data->toObject().value(QStringLiteral("ip")).toString(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(lastRequest().action, "getip");
    EXPECT_TRUE(lastRequest().fields.empty());
}

TEST_F(ChatAPIHandlerTest, AddressLookUpAtTheOverrideHost) {
    Outcome outcome;
    // The looked-up host is bogus, yet the request reaches the devserver because the override from
    // SetUp wins. The reply gives the devserver's own address and a vpnAddress key.
    client->setBackendHost(QStringLiteral("elsewhere.invalid"));
    client->getBackendAddresses(onSuccess(outcome), onError(outcome));
    wait(outcome);
    ASSERT_TRUE(outcome.data) << outcome.error->toStdString();
    EXPECT_EQ(outcome.data->toObject().value(QStringLiteral("backendAddress")).toString(),
              QStringLiteral("127.0.0.1:%1").arg(server->port()));
    EXPECT_TRUE(outcome.data->toObject().contains(QStringLiteral("vpnAddress")));
    // The look-up path carries the client identifier instead of an action.
    EXPECT_EQ(lastRequest().path, "/versions/" + BackendSettings::clientIdentifier().toStdString());
}

TEST_F(ChatAPIHandlerTest, AddressLookUpFailures) {
    struct Case {
        const char* clientId;
        int cannedStatus; // 0: the devserver's own answer
        QString error;
    };
    // An identifier the devserver lists as outdated gets its own message. Statuses 500 and 404 on
    // the versions path both give the generic one.
    const Case cases[] = {
        {"0badc11e-0000-4000-8000-000000000000", 0,
         QStringLiteral("The app is outdated and should be updated")},
        {nullptr, 500, generic},
        {nullptr, 404, generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cannedStatus);
        // The client identifier is read from defaults, so setting it here changes the requested
        // path. It is removed at the end of each case so the next case uses the default
        // identifier.
        if (c.clientId)
            platform::UserDefaults::standard().setValue(QStringLiteral("VELTRANO_CLIENT_UUID"), c.clientId);
        const QString id = BackendSettings::clientIdentifier();
        if (c.cannedStatus)
            server->setCannedReply("/versions/" + id.toStdString(), c.cannedStatus, "{}");
        Outcome outcome;
        client->getBackendAddresses(onSuccess(outcome), onError(outcome));
        wait(outcome);
        EXPECT_EQ(outcome.error, c.error);
        platform::UserDefaults::standard().remove(QStringLiteral("VELTRANO_CLIENT_UUID"));
    }
}

TEST_F(ChatAPIHandlerTest, TokenAndAuthorizationHeaders) {
    Outcome beforeLogIn, lookUp;
    // Before any log-in, form calls send the UNDEFINED token with a Basic header, while the
    // address look-up sends no Authorization at all.
    client->getMyRating(1, onSuccess(beforeLogIn), onError(beforeLogIn));
    wait(beforeLogIn);
    EXPECT_EQ(lastRequest().field("token"), "UNDEFINED");
    EXPECT_EQ(lastRequest().authorization, "Basic Og==");
    client->getBackendAddresses(onSuccess(lookUp), onError(lookUp));
    wait(lookUp);
    EXPECT_EQ(lastRequest().authorization, "") << "no bearer before a log-in";

    // Setting the token alone changes the parameter only; updateUserToken also sets the bearer header.
    client->setUserToken(QStringLiteral("t-1"));
    Outcome plainSet;
    client->getBackendAddresses(onSuccess(plainSet), onError(plainSet));
    wait(plainSet);
    EXPECT_EQ(lastRequest().authorization, "");

    client->updateUserToken(QStringLiteral("t-2"));
    Outcome updated, form;
    client->getBackendAddresses(onSuccess(updated), onError(updated));
    wait(updated);
    EXPECT_EQ(lastRequest().authorization, "Bearer t-2");
    // Form calls keep the Basic header after updateUserToken; only their token field changes.
    client->getMyRating(1, onSuccess(form), onError(form));
    wait(form);
    EXPECT_EQ(lastRequest().field("token"), "t-2");
    EXPECT_EQ(lastRequest().authorization, "Basic Og==");
}

TEST_F(ChatAPIHandlerTest, BlocksRunOnTheMainThreadWhenStartedFromAWorker) {
    Outcome outcome;
    // The call is started on a worker thread that is joined before waiting. The blocks must still
    // run on the main thread, which onMainThread records.
    std::thread worker([&] { client->getBackendAddresses(onSuccess(outcome), onError(outcome)); });
    worker.join();
    wait(outcome);
    EXPECT_TRUE(outcome.data);
    EXPECT_TRUE(outcome.onMainThread);
}

TEST_F(ChatAPIHandlerTest, CertificatesAreVerified) {
    // Without the test CA the devserver's certificate is refused.
    platform::UserDefaults::standard().remove(QStringLiteral("VELTRANO_BACKEND_CA_FILE"));
    ChatAPIHandler untrusting;
    Outcome refused;
    untrusting.getUserInfo(1, onSuccess(refused), onError(refused));
    wait(refused);
    EXPECT_EQ(refused.error, generic);
    EXPECT_TRUE(server->requests().empty()) << "nothing may be sent to an unverified server";

    // A certificate of the trusted CA for another host name is refused too.
    const auto& certificates = testsupport::TestCertificates::get();
    // A second server whose certificate comes from the trusted test CA but names another host. The
    // client reaches it as localhost through the override.
    devserver::RestSettings settings;
    settings.certificateFile = certificates.otherHostCertificate();
    settings.keyFile = certificates.otherHostKey();
    settings.keepRequests = true;
    devserver::RestServer otherHost(settings);
    std::string reason;
    ASSERT_TRUE(otherHost.start("127.0.0.1", 0, reason)) << reason;
    platform::UserDefaults::standard().setValue(QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"),
                                                QStringLiteral("localhost:%1").arg(otherHost.port()));
    Outcome wrongHost;
    client->getUserInfo(1, onSuccess(wrongHost), onError(wrongHost));
    wait(wrongHost);
    EXPECT_EQ(wrongHost.error, generic);
    EXPECT_TRUE(otherHost.requests().empty());
    // The refusal is logged with a hint naming the CA-file setting.
    EXPECT_TRUE(logText().contains(QStringLiteral("VELTRANO_BACKEND_CA_FILE)")));
}

TEST(ChatAPIHandlerAddressTest, DottedAddressCheckAsTheServerListReadsIt) {
    struct Case {
        const char* text;
        bool convert;
    };
    // A host name, three or five parts, a four-digit part and empty text must all be converted,
    // while the first two texts are left as they are.
    const Case cases[] = {
        {"192.168.1.20", false},
        {"10x0x0x1", false},
        {"pm.example.org", true},
        {"1.2.3", true},
        {"1.2.3.4.5", true},
        {"1234.1.1.1", true},
        {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatAPIHandler::shouldConvertAddress(QString::fromUtf8(c.text)), c.convert) << c.text;
}

TEST_F(ChatAPIHandlerTest, AddressConversionResolvesOrLogs) {
    // localhost resolves to 127.0.0.1. An unresolvable name gives a false result and logs the host
    // with the resolver's error text.
    EXPECT_EQ(ChatAPIHandler::convertAddressFromURL(QStringLiteral("localhost")),
              QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(ChatAPIHandler::convertAddressFromURL(QStringLiteral("no-such-host.invalid")));
    EXPECT_TRUE(
        logText().contains(QStringLiteral("Failed to retrieve IP for host no-such-host.invalid. Error: ")));
}

} // namespace
