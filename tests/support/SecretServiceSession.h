#pragma once

// GIO names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

// A Secret Service of the test process's own: a private D-Bus session bus (no service activation) with an
// unlocked gnome-keyring on it, both in a temporary folder that also holds the keyring files. start() points
// DBUS_SESSION_BUS_ADDRESS at the private bus before anything can reach the user's session bus; call it
// before libsecret is first used. Both programs are stopped, by their process ids, when the process ends.
class SecretServiceSession {
public:
    // Starts the session once per process. Gives an empty text when it runs, else what is missing.
    static std::string start() { return instance().error_; }

    // The keyring's process, for tests that make it stop answering (SIGSTOP) for a while.
    static pid_t keyringPid() { return instance().keyringPid_; }

    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

private:
    static SecretServiceSession& instance() {
        static SecretServiceSession session;
        return session;
    }

    SecretServiceSession() {
        char pattern[] = "/tmp/veltrano-secrets-XXXXXX";
        if (!mkdtemp(pattern)) {
            error_ = "cannot make a temporary folder";
            return;
        }
        folder_ = pattern;
        std::filesystem::create_directories(folder_ + "/run");
        std::filesystem::permissions(folder_ + "/run", std::filesystem::perms::owner_all);
        address_ = "unix:path=" + folder_ + "/bus";
        // From here on nothing in this process can reach the user's own session bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);

        std::ofstream(folder_ + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>"
            << address_
            << "</listen><auth>EXTERNAL</auth>\n"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        busPid_ = spawn({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + folder_ + "/bus.conf"},
                        "", "dbus");
        if (busPid_ <= 0) {
            error_ = "cannot start dbus-daemon (install the dbus package)";
            return;
        }
        GDBusConnection* bus = connectToBus();
        if (!bus) {
            error_ = "the private D-Bus session bus did not come up (see " + folder_ + "/dbus.err)";
            return;
        }
        keyringPid_ =
            spawn({"gnome-keyring-daemon", "--replace", "--unlock", "--components=secrets", "--foreground"},
                  "veltrano-test-password", "keyring");
        if (keyringPid_ <= 0 || !waitForName(bus, "org.freedesktop.secrets"))
            error_ = "gnome-keyring-daemon did not provide a Secret Service on the private bus (install "
                     "gnome-keyring; "
                     "see " +
                     folder_ + "/keyring.err)";
        g_object_unref(bus);
    }

    ~SecretServiceSession() {
        stop(keyringPid_);
        stop(busPid_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Runs a program with a private home and runtime folder, the private bus, the given standard input and
    // its output in <logName>.out/.err of the folder.
    pid_t spawn(const std::vector<std::string>& arguments, const std::string& input,
                const std::string& logName) {
        std::vector<std::string> environment = {"HOME=" + folder_,
                                                "XDG_RUNTIME_DIR=" + folder_ + "/run",
                                                "XDG_DATA_HOME=" + folder_ + "/data",
                                                "XDG_CONFIG_HOME=" + folder_ + "/config",
                                                "DBUS_SESSION_BUS_ADDRESS=" + address_,
                                                std::string("PATH=") +
                                                    (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
        int inputPipe[2];
        if (pipe(inputPipe) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, inputPipe[1]);
        const std::string out = folder_ + "/" + logName + ".out", err = folder_ + "/" + logName + ".err";
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> argv, envp;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (const std::string& variable : environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(inputPipe[0]);
        const bool fed =
            input.empty() || write(inputPipe[1], input.data(), input.size()) == ssize_t(input.size());
        close(inputPipe[1]);
        if (!fed) {
            stop(pid);
            return -1;
        }
        return pid;
    }

    // Start-up waits are bounded to about ten seconds; they only wait for the programs to come up.
    GDBusConnection* connectToBus() {
        for (int attempt = 0; attempt < 200; ++attempt) {
            GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
                address_.c_str(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            if (bus)
                return bus;
            g_usleep(50 * 1000);
        }
        return nullptr;
    }

    static bool waitForName(GDBusConnection* bus, const char* name) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                nullptr);
            gboolean owned = FALSE;
            if (reply) {
                g_variant_get(reply, "(b)", &owned);
                g_variant_unref(reply);
            }
            if (owned)
                return true;
            g_usleep(50 * 1000);
        }
        return false;
    }

    static void stop(pid_t pid) {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    std::string folder_;
    std::string address_;
    std::string error_;
    pid_t busPid_ = -1;
    pid_t keyringPid_ = -1;
};

} // namespace testsupport
