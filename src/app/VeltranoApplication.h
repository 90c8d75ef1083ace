#pragma once

#include "app/AppDelegate.h"
#include "app/HomeVC.h"
#include "app/LaunchArguments.h"
#include "platform/InstanceChannel.h"
#include "platform/LogSettler.h"
#include "platform/ui/MainWindow.h"

#include <memory>

// One running instance: installs the platform stand-ins the arguments ask for (profile folder, Game Center,
// push), launches the application delegate, and shows the phone-sized window with the home container, which
// runs the start-up against the backend.
class VeltranoApplication {
public:
    // The service identifier of the keychain and the desktop file name.
    static const QString identifier; // "com.quellorin.veltrano"

    // services: what the home container starts up with (the process-wide ones unless a test gives its own).
    explicit VeltranoApplication(HomeVC::Services services = {});
    ~VeltranoApplication();

    // False with an error text when the instance cannot run (another one holds the profile, a bad player
    // file).
    bool start(const LaunchArguments& arguments, QString* error);

    AppDelegate& delegate() { return delegate_; }
    platform::MainWindow& window() { return window_; }
    HomeVC* home() const { return home_; }

    // Hands a push payload or a URL to the instance running with the profile of the arguments.
    static bool sendToRunningInstance(const LaunchArguments& arguments, QString* error);

private:
    platform::LogSettler logSettler_;
    AppDelegate delegate_;
    platform::MainWindow window_;
    std::unique_ptr<platform::InstanceChannel> channel_;
    HomeVC::Services services_;
    HomeVC* home_ = nullptr;
};
