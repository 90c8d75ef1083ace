// veltrano: the application. Run it with --help for its options.

#include "app/LaunchArguments.h"
#include "app/VeltranoApplication.h"
#include "platform/ui/Storyboard.h"
#include "screens/ScreensStoryboard.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(qPrintable(LaunchArguments::usage()), stdout);
        return 0;
    }
    QString error;
    const std::optional<LaunchArguments> parsed = LaunchArguments::parse(arguments, &error);
    if (!parsed) {
        std::fprintf(stderr, "veltrano: %s\n%s", qPrintable(error), qPrintable(LaunchArguments::usage()));
        return 2;
    }
    if (parsed->sendPush || parsed->openUrl) {
        // Only a message to the running instance: no window, so no display is needed.
        QCoreApplication messenger(argc, argv);
        if (!VeltranoApplication::sendToRunningInstance(*parsed, &error)) {
            std::fprintf(stderr, "veltrano: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrano"));
    // Every screen is known before the first one is made.
    registerScreens(platform::Storyboard::main());
    VeltranoApplication application;
    if (!application.start(*parsed, &error)) {
        std::fprintf(stderr, "veltrano: %s\n", qPrintable(error));
        return 1;
    }
    return QApplication::exec();
}
