// The veltrano-devserver program serves the name service where it is told to, with the key it is given.

#include "HnsTestHarness.h"
#include "support/TestCertificates.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace hnstest {
namespace {

TEST(DevserverNameServiceProgramTest, TwoClientsRegisterFindEachOtherAndRelay) {
    const std::string key = "TEST_KEY_AB";
    // mkstemp replaces the trailing XXXXXX in place, so keyPath then names the file it created.
    char keyPath[] = "/tmp/veltrano-ns-key-XXXXXX";
    const int keyFile = mkstemp(keyPath);
    ASSERT_GE(keyFile, 0);
    // The key is written through a separate stream on the same path; the descriptor from mkstemp
    // is only closed.
    std::ofstream(keyPath) << key << "\n";
    close(keyFile);

    const auto& certificates = testsupport::TestCertificates::get();
    const std::string cert = certificates.serverCertificate(), certKey = certificates.serverKey();
    const char* argv[] = {DEVSERVER_PROGRAM, "--port",        "0",           "--cert",      cert.c_str(),
                          "--key",           certKey.c_str(), "--ns-listen", "127.0.0.1:0", "--ns-key-file",
                          keyPath,           nullptr};
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout goes to the pipe's write end, and the child does not keep the read end.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, DEVSERVER_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its own write end so that fgets reaches end of file if the program exits
    // without announcing.
    close(output[1]);

    // The program announces each address it serves on a line of its own.
    FILE* announced = fdopen(output[0], "r");
    const std::string marker = "name service on udp ";
    kit::SocketAddress server;
    char line[256];
    // Lines are read until an address parses or the output ends.
    while (!server.isValid() && fgets(line, sizeof line, announced)) {
        std::string text = line;
        if (const auto at = text.find(marker); at != std::string::npos) {
            text = text.substr(at + marker.size());
            // The rest of the line after the marker, with its line ending trimmed, is parsed as
            // the address.
            server = kit::SocketAddress::parse(text.substr(0, text.find_last_not_of("\r\n") + 1));
        }
    }

    // The clients run only when an address was found. The missing announcement is reported after
    // the program is stopped, so a failure never leaves it running.
    if (server.isValid()) {
        LoopbackHnsClient alice("alice", server, key);
        LoopbackHnsClient bob("bob", server, key);
        // The first tick on each client sends its session init to the program.
        alice.client->tick();
        bob.client->tick();
        EXPECT_TRUE(pumpUntil({&alice, &bob},
                              [&] { return alice.client->isConnected() && bob.client->isConnected(); }));

        alice.client->findHost("bob");
        EXPECT_TRUE(pumpUntil({&alice}, [&] { return !alice.listener.found.empty(); }));
        const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
        alice.client->sendMessage("bob", 1, hello, sizeof hello);
        EXPECT_TRUE(pumpUntil({&bob}, [&] { return !bob.listener.messages.empty(); }));
        // These checks are guarded so that a pump that timed out does not index an empty list.
        if (!alice.listener.found.empty()) {
            EXPECT_EQ(alice.listener.found[0].address, bob.address());
        }
        if (!bob.listener.messages.empty()) {
            EXPECT_EQ(bob.listener.messages[0].sender, "alice");
            EXPECT_EQ(bob.listener.messages[0].data, std::vector<std::uint8_t>(hello, hello + sizeof hello));
        }
    }
    // SIGTERM must end the program with exit status 0, which is checked once it has been reaped.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    fclose(announced);
    std::remove(keyPath);
    EXPECT_TRUE(server.isValid()) << "the program did not announce the name service";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace hnstest
