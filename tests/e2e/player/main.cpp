// e2e_player: the application as the program starts it (same options), driven by a test through
// PlayerDriver on standard input and output.

#include "PlayerDriver.h"
#include "app/LaunchArguments.h"
#include "app/VeltranoApplication.h"
#include "platform/ui/Storyboard.h"
#include "screens/ScreensStoryboard.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QString error;
    const std::optional<LaunchArguments> parsed = LaunchArguments::parse(arguments, &error);
    if (!parsed) {
        std::fprintf(stderr, "e2e_player: %s\n", qPrintable(error));
        return 2;
    }
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrano"));
    registerScreens(platform::Storyboard::main());
    VeltranoApplication application;
    if (!application.start(*parsed, &error)) {
        std::fprintf(stderr, "e2e_player: %s\n", qPrintable(error));
        return 1;
    }
    PlayerDriver driver;
    return QApplication::exec();
}
