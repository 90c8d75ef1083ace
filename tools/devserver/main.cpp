// veltrano-devserver: a local stand-in of the Veltrano backend for development runs and manual tests.

#include "nameservice/NameServiceServer.h"
#include "rest/ApiError.h"
#include "rest/RestServer.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Filled from the command line by parseOptions; the REST and name-service settings are handed to
// their servers as they are.
struct Options {
    std::string address = "127.0.0.1";
    int restPort = 8443;
    std::string seedFile;
    devserver::RestSettings rest;
    // Empty: the name service listens on --address at its usual port.
    std::vector<kit::SocketAddress> nameServiceListen;
    devserver::NameServiceConfig nameService;
};

// The first line of a file, which holds a key; keys stay off the command line.
std::string readKeyFile(const std::string& path) {
    // A missing file or an empty first line throws, which parseOptions reports as a bad value for
    // the option.
    std::ifstream file(path);
    std::string key;
    if (!std::getline(file, key) || key.empty())
        throw std::runtime_error("no key in " + path);
    return key;
}

// One row of the option table: its help text and how its value is stored into Options.
struct Option {
    const char* help;
    std::function<void(Options&, const std::string&)> apply;
};

// Every option takes one value. Add a row to offer another.
const std::map<std::string, Option>& optionTable() {
    // Built once on first use; as a std::map it also makes printUsage list the options in name
    // order.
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
        {"--ns-listen",
         {"UDP address and port of the name service, e.g. 127.0.0.1:12000 or [::1]:12000; port 0 picks a "
          "free one (repeatable; default: --address at port 12000)",
          [](Options& o, const std::string& v) {
              const kit::SocketAddress address = kit::SocketAddress::parse(v);
              if (!address.isValid())
                  throw std::invalid_argument(v);
              o.nameServiceListen.push_back(address);
          }}},
        {"--ns-key-file",
         {"file whose first line is the name service's key string (default: the application's own default)",
          [](Options& o, const std::string& v) { o.nameService.serviceKey = readKeyFile(v); }}},
        {"--ns-session-timeout",
         {"milliseconds of silence after which a name-service session is forgotten (default 60000)",
          [](Options& o, const std::string& v) { o.nameService.sessionTimeoutMillis = std::stoul(v); }}},
    };
    return table;
}

void printUsage(std::ostream& out) {
    // The rows follow in the table's order, each with its help text on the line below.
    out << "usage: veltrano-devserver --cert FILE --key FILE [options]\n";
    for (const auto& [name, option] : optionTable())
        out << "  " << name << " VALUE\n      " << option.help << "\n";
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Help exits at once with status 0, before the required options are checked.
        if (name == "--help" || name == "-h") {
            printUsage(std::cout);
            std::exit(0);
        }
        const auto option = optionTable().find(name);
        // Every option needs a following value, so a name given as the last argument is an error.
        if (option == optionTable().end() || i + 1 >= argc) {
            std::cerr << "veltrano-devserver: "
                      << (option == optionTable().end() ? "unknown option " : "missing value for ") << name
                      << "\n";
            return false;
        }
        try {
            // Conversion errors such as std::stoi on "abc", or a key file that cannot be read,
            // surface here as exceptions.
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
    if (options.nameServiceListen.empty()) {
        // Without --ns-listen, the name service listens on --address at the usual port, so that
        // address must parse as an IP.
        const kit::IPAddress address = kit::IPAddress::parse(options.address);
        if (!address.isValid()) {
            std::cerr << "veltrano-devserver: --address " << options.address
                      << " is not an IP address; give the name service's address with --ns-listen\n";
            return false;
        }
        options.nameServiceListen.push_back({address, kit::HnsDefaults::kPort});
    }
    // Always assigned, so the config's own default of every IPv4 address at the usual port is
    // never used from here.
    options.nameService.listen = options.nameServiceListen;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage(std::cerr);
        // Status 2 marks a usage error; runtime failures below return 1.
        return 2;
    }

    // Serve until SIGINT or SIGTERM; the servers' threads inherit the blocked signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals are blocked before any server thread starts, so each thread inherits the mask
    // and only sigwait receives them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    devserver::RestServer rest(options.rest);
    if (!options.seedFile.empty()) {
        std::ifstream seedFile(options.seedFile);
        // With allow_exceptions false, bad JSON does not throw here; any failure is reported
        // through the ApiError that seed throws.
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
    // The port is the one the server reports, not the option value.
    std::cout << "veltrano-devserver: REST on https://" << options.address << ":" << rest.port() << std::endl;
    const auto nameService = devserver::NameServiceServer::start(options.nameService, reason);
    if (!nameService) {
        std::cerr << "veltrano-devserver: " << reason << "\n";
        // The REST service already runs, so it is stopped before exiting.
        rest.stop();
        return 1;
    }
    for (const kit::SocketAddress& address : nameService->addresses())
        std::cout << "veltrano-devserver: name service on udp " << address.toString() << std::endl;

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives.
    sigwait(&stopSignals, &received);
    // The name service is stopped by its destructor when main returns.
    rest.stop();
    return 0;
}
