// The REST calls of SocialNetworkClient: the current user and the people around the user, read from each
// network's own JSON.
#include "platform/NetworkAccess.h"
#include "platform/social/SocialNetworkClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform::social {

namespace {

// Missing fields stay empty: Facebook gives name and link, and Google+ gives displayName and
// image.url.
SocialPerson personFrom(SocialNetwork network, const QJsonObject& json) {
    SocialPerson person;
    // Going through a variant turns a numeric id into text as well, so 42 reads as "42".
    person.id = json.value(QLatin1String("id")).toVariant().toString();
    if (network == SocialNetwork::Facebook) {
        person.name = json.value(QLatin1String("name")).toString();
        person.link = json.value(QLatin1String("link")).toString();
    } else {
        person.name = json.value(QLatin1String("displayName")).toString();
        person.imageUrl =
            json.value(QLatin1String("image")).toObject().value(QLatin1String("url")).toString();
    }
    return person;
}

} // namespace

void SocialNetworkClient::get(const QString& path,
                              std::function<void(const QJsonObject& body, const QString& error)> done) {
    // Without a token the failure comes synchronously, before get returns.
    if (!isSessionOpen())
        return done({}, QStringLiteral("There is no %1 session.").arg(settings_.name));
    QNetworkRequest request(QUrl(settings_.apiUrl.toString() + path));
    request.setRawHeader("Authorization", "Bearer " + accessToken_.toUtf8());
    QNetworkReply* reply = access_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, done] {
        // deleteLater keeps the reply readable for the rest of this handler.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Checked before the transport error, since a 401 also sets an error on the reply; closing
        // the session makes the next openSession go to the keychain, which is now emptied, and
        // then to the browser.
        if (status == 401) {
            // The network no longer takes the token: the next call signs in again.
            closeSession();
            return done(
                {}, QStringLiteral("The %1 session has expired. Please sign in again.").arg(settings_.name));
        }
        if (reply->error() != QNetworkReply::NoError)
            return done({}, NetworkAccess::failureText(reply));
        const QJsonDocument body = QJsonDocument::fromJson(reply->readAll());
        // Only a JSON object is accepted, so an array or an unparsable body is an error.
        if (!body.isObject())
            return done({}, QStringLiteral("The reply of %1 cannot be read.").arg(settings_.name));
        done(body.object(), QString());
    });
}

void SocialNetworkClient::requestMe(PersonCompletion done) {
    const QString path = network_ == SocialNetwork::Facebook ? QStringLiteral("/me?fields=id,name,link")
                                                             : QStringLiteral("/people/me");
    get(path, [this, done](const QJsonObject& body, const QString& error) {
        // On any error the person handed on is empty.
        done(error.isEmpty() ? personFrom(network_, body) : SocialPerson(), error);
    });
}

void SocialNetworkClient::requestPeople(const QString& collection, PeopleCompletion done) {
    const bool facebook = network_ == SocialNetwork::Facebook;
    const QString path = facebook
                             ? QStringLiteral("/me/friends")
                             : QStringLiteral("/people/me/people/") + QUrl::toPercentEncoding(collection);
    get(path, [this, done, facebook](const QJsonObject& body, const QString& error) {
        QList<SocialPerson> people;
        if (!error.isEmpty())
            return done(people, 0, error);
        const QJsonArray items = body.value(QLatin1String(facebook ? "data" : "items")).toArray();
        for (const QJsonValue& item : items)
            people.append(personFrom(network_, item.toObject()));
        // Facebook's total is the count of this reply's items, while Google+ reports its own
        // totalItems.
        const int total = facebook ? int(people.size()) : body.value(QLatin1String("totalItems")).toInt();
        done(people, total, QString());
    });
}

} // namespace platform::social
