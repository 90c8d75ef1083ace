// veltrano-devserver: a local stand-in of the Veltrano backend for development runs and manual tests.

#include "rest/ApiError.h"
#include "rest/RestServer.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>

namespace {

struct Options {
    std::string address = "127.0.0.1";
    int restPort = 8443;
    std::string seedFile;
    devserver::RestSettings rest;
};

struct Option {
    const char* help;
    std::function<void(Options&, const std::string&)> apply;
};

// Every option takes one value. Add a row to offer another.
const std::map<std::string, Option>& optionTable() {
    static const std::map<std::string, Option> table = {
        {"--address",
         {"address to listen on (default 127.0.0.1)",
          [](Options& o, const std::string& v) { o.address = v; }}},
        {"--port",
         {"HTTPS port of the REST service (default 8443)",
          [](Options& o, const std::string& v) { o.restPort = std::stoi(v); }}},
        {"--cert",
         {"PEM file of the server certificate chain (required)",
          [](Options& o, const std::string& v) { o.rest.certificateFile = v; }}},
        {"--key",
         {"PEM file of the server private key (required)",
          [](Options& o, const std::string& v) { o.rest.keyFile = v; }}},
        {"--seed",
         {"JSON file of accounts to start with: {\"users\": [{\"name\", \"password\", \"alias\", "
          "\"email\"}]}",
          [](Options& o, const std::string& v) { o.seedFile = v; }}},
        {"--client-uuid",
         {"the client identifier served by /versions",
          [](Options& o, const std::string& v) { o.rest.clientUuid = v; }}},
        {"--outdated-client",
         {"a client identifier answered with 410 (repeatable)",
          [](Options& o, const std::string& v) { o.rest.outdatedClients.insert(v); }}},
        {"--backend-address",
         {"\"backendAddress\" answered by /versions (default: the address and port served on)",
          [](Options& o, const std::string& v) { o.rest.backendAddress = v; }}},
        {"--vpn-address",
         {"\"vpnAddress\" answered by /versions",
          [](Options& o, const std::string& v) { o.rest.vpnAddress = v; }}},
    };
    return table;
}

void printUsage(std::ostream& out) {
    out << "usage: veltrano-devserver --cert FILE --key FILE [options]\n";
    for (const auto& [name, option] : optionTable())
        out << "  " << name << " VALUE\n      " << option.help << "\n";
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            printUsage(std::cout);
            std::exit(0);
        }
        const auto option = optionTable().find(name);
        if (option == optionTable().end() || i + 1 >= argc) {
            std::cerr << "veltrano-devserver: "
                      << (option == optionTable().end() ? "unknown option " : "missing value for ") << name
                      << "\n";
            return false;
        }
        try {
            option->second.apply(options, argv[++i]);
        } catch (const std::exception&) {
            std::cerr << "veltrano-devserver: bad value for " << name << "\n";
            return false;
        }
    }
    if (options.rest.certificateFile.empty() || options.rest.keyFile.empty()) {
        std::cerr << "veltrano-devserver: --cert and --key are required\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage(std::cerr);
        return 2;
    }

    // Serve until SIGINT or SIGTERM; the servers' threads inherit the blocked signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    devserver::RestServer rest(options.rest);
    if (!options.seedFile.empty()) {
        std::ifstream seedFile(options.seedFile);
        const nlohmann::json seed = nlohmann::json::parse(seedFile, nullptr, false);
        try {
            rest.accounts().seed(seed);
        } catch (const devserver::ApiError& error) {
            std::cerr << "veltrano-devserver: cannot read the seed " << options.seedFile << ": "
                      << error.what() << "\n";
            return 1;
        }
    }
    std::string reason;
    if (!rest.start(options.address, options.restPort, reason)) {
        std::cerr << "veltrano-devserver: " << reason << "\n";
        return 1;
    }
    std::cout << "veltrano-devserver: REST on https://" << options.address << ":" << rest.port() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    rest.stop();
    return 0;
}
