#pragma once

#include "platform/gamecenter/Player.h"

#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <optional>

// The command line of the veltrano program.
struct LaunchArguments {
    // --profile DIR: the folder of this instance's settings, logs and keychain namespace.
    QString profile;
    // --player ID --alias NAME: the Game Center player to be.
    std::optional<platform::Player> player;
    // --players FILE: the player directory the sign-in screen lists and look-ups search.
    QString playersFile;
    // --push-payload JSON: the launch comes from this remote notification.
    std::optional<QJsonObject> pushPayload;
    // --send-push JSON / --open-url URL: hand this to the running instance of the profile and exit.
    std::optional<QJsonObject> sendPush;
    std::optional<QUrl> openUrl;

    // The arguments, or nothing with an error text that says what is wrong. The first argument is the
    // program.
    static std::optional<LaunchArguments> parse(const QStringList& arguments, QString* error);
    static QString usage();
};
