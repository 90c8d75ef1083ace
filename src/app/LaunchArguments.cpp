/*
 * Reads the veltrano command line against one shared option list, which also feeds the usage text.
 * QCommandLineParser does the splitting; parse then checks what it cannot: no positional
 * arguments, --player and --alias together, JSON objects for the notification options and a URL
 * with a scheme. Any failure returns nothing and leaves the reason in the error text.
 */
#include "app/LaunchArguments.h"

#include <QCommandLineParser>
#include <QJsonDocument>

namespace {

const QList<QCommandLineOption>& options() {
    // Built once; parse and usage use the same list, so the help lists exactly the options that
    // parse accepts.
    static const QList<QCommandLineOption> list = {
        {QStringLiteral("profile"), QStringLiteral("Folder of this instance's settings, logs and keys."),
         QStringLiteral("DIR")},
        {QStringLiteral("player"),
         QStringLiteral("Game Center player identifier to sign in as (with --alias)."), QStringLiteral("ID")},
        {QStringLiteral("alias"), QStringLiteral("Display name of the --player."), QStringLiteral("NAME")},
        {QStringLiteral("players"), QStringLiteral("JSON player directory to choose the player from."),
         QStringLiteral("FILE")},
        {QStringLiteral("push-payload"),
         QStringLiteral("Launch as if the user opened this remote notification."), QStringLiteral("JSON")},
        {QStringLiteral("send-push"),
         QStringLiteral("Deliver a remote notification to the running instance."), QStringLiteral("JSON")},
        {QStringLiteral("open-url"), QStringLiteral("Hand a URL to the running instance."),
         QStringLiteral("URL")},
    };
    return list;
}

std::optional<QJsonObject> jsonObject(const QString& option, const QString& text, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // Valid JSON that is not an object, such as an array, gets only "needs a JSON object"; the
    // parser's message is added only for text that is not JSON at all.
    if (!document.isObject()) {
        *error = QStringLiteral("--%1 needs a JSON object%2")
                     .arg(option, parseError.error == QJsonParseError::NoError
                                      ? QString()
                                      : QStringLiteral(": ") + parseError.errorString());
        return std::nullopt;
    }
    return document.object();
}

} // namespace

QString LaunchArguments::usage() {
    QCommandLineParser parser;
    parser.addOptions(options());
    parser.addHelpOption();
    return parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("veltrano"));
}

std::optional<LaunchArguments> LaunchArguments::parse(const QStringList& arguments, QString* error) {
    QCommandLineParser parser;
    parser.addOptions(options());
    // parse rather than process, so an unknown option comes back as an error text instead of
    // ending the program.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    LaunchArguments parsed;
    parsed.profile = parser.value(QStringLiteral("profile"));
    parsed.playersFile = parser.value(QStringLiteral("players"));
    const QString playerID = parser.value(QStringLiteral("player"));
    const QString alias = parser.value(QStringLiteral("alias"));
    // Exactly one of the two given is an error; both empty means no player was asked for.
    if (playerID.isEmpty() != alias.isEmpty()) {
        *error = QStringLiteral("--player and --alias go together");
        return std::nullopt;
    }
    if (!playerID.isEmpty()) {
        parsed.player = platform::Player{playerID, alias, {}};
    }
    // The first option whose value is not a JSON object ends the parse, with jsonObject's error
    // text.
    for (const auto& [name, target] : {std::pair{QStringLiteral("push-payload"), &parsed.pushPayload},
                                       std::pair{QStringLiteral("send-push"), &parsed.sendPush}}) {
        if (parser.isSet(name)) {
            *target = jsonObject(name, parser.value(name), error);
            if (!*target) {
                return std::nullopt;
            }
        }
    }
    if (parser.isSet(QStringLiteral("open-url"))) {
        const QUrl url(parser.value(QStringLiteral("open-url")), QUrl::StrictMode);
        // StrictMode rejects malformed text; a bare host name with no scheme is rejected too.
        if (!url.isValid() || url.scheme().isEmpty()) {
            *error = QStringLiteral("--open-url needs a URL with a scheme");
            return std::nullopt;
        }
        parsed.openUrl = url;
    }
    return parsed;
}
