#include "TwoPlayerLab.h"

#include "EndsWithTheTest.h"
#include "support/TestCertificates.h"

#include <QDeadlineTimer>
#include <filesystem>
#include <fstream>

TwoPlayerLab::TwoPlayerLab(netns::NatLab::Mapping mapping) : nat(mapping) {
    if (!nat.ready()) {
        for (const std::string& failure : nat.namespaces.failures())
            error_ += failure + "; ";
        return;
    }
    if (!nameBackend()) {
        error_ = "cannot write the namespaces' hosts files under /etc/netns";
        return;
    }
    const auto& certificates = testsupport::TestCertificates::get();
    const QString address = QString::fromLatin1(netns::NatLab::kServerAddress);
    devserver_.setProcessChannelMode(QProcess::MergedChannels);
    endWithTheTest(devserver_);
    devserver_.start(QStringLiteral("ip"),
                     {QStringLiteral("netns"), QStringLiteral("exec"), QString::fromStdString(nat.wan),
                      QStringLiteral(VELTRANO_DEVSERVER), QStringLiteral("--address"), address,
                      QStringLiteral("--port"), QString::number(kRestPort), QStringLiteral("--ns-listen"),
                      QStringLiteral("%1:%2").arg(address).arg(kNameServicePort), QStringLiteral("--cert"),
                      QString::fromStdString(certificates.labCertificate()), QStringLiteral("--key"),
                      QString::fromStdString(certificates.labKey()), QStringLiteral("--seed"),
                      QStringLiteral(VELTRANO_EXAMPLE_SEED), QStringLiteral("--backend-address"),
                      QStringLiteral("%1:%2").arg(QLatin1String(kBackendName)).arg(kRestPort)});
    QByteArray output;
    const QDeadlineTimer deadline(15000);
    while (!output.contains("name service on udp") && !deadline.hasExpired() &&
           devserver_.state() != QProcess::NotRunning) {
        devserver_.waitForReadyRead(200);
        output += devserver_.readAll();
    }
    if (!output.contains("name service on udp"))
        error_ = "veltrano-devserver did not start in the WAN namespace: " + output.toStdString();
}

bool TwoPlayerLab::nameBackend() {
    // "ip netns exec" shows /etc/netns/<namespace>/hosts as /etc/hosts of the programs it runs.
    for (const std::string& ns : {nat.peerA, nat.peerA2, nat.peerB}) {
        const std::string folder = "/etc/netns/" + ns;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        hostsFolders_.push_back(folder);
        std::ofstream hosts(folder + "/hosts");
        hosts << "127.0.0.1 localhost\n" << netns::NatLab::kServerAddress << ' ' << kBackendName << '\n';
        if (error || !hosts)
            return false;
    }
    return true;
}

TwoPlayerLab::~TwoPlayerLab() {
    std::error_code ignored;
    for (const std::string& folder : hostsFolders_)
        std::filesystem::remove_all(folder, ignored);
    if (devserver_.state() != QProcess::NotRunning) {
        devserver_.terminate();
        if (!devserver_.waitForFinished(5000))
            devserver_.kill();
        devserver_.waitForFinished(5000);
    }
}

bool TwoPlayerLab::dropTowardsB(const std::string& expression) {
    std::vector<std::string> rule{"nft",     "add", "rule", "inet",    "loss", "forward",
                                  "oifname", "lan", "meta", "l4proto", "udp"};
    for (std::size_t from = 0, to = 0; from < expression.size(); from = to + 1) {
        to = std::min(expression.find(' ', from), expression.size());
        rule.push_back(expression.substr(from, to - from));
    }
    rule.push_back("drop");
    return nat.namespaces.runIn(nat.natB, {"nft", "add", "table", "inet", "loss"}) &&
           nat.namespaces.runIn(nat.natB, {"nft", "add", "chain", "inet", "loss", "forward",
                                           "{ type filter hook forward priority -10 ; policy accept ; }"}) &&
           nat.namespaces.runIn(nat.natB, rule);
}

std::unique_ptr<PlayerProcess> TwoPlayerLab::player(const QString& name,
                                                    const std::map<QString, QString>& more) const {
    std::map<QString, QString> settings{
        {QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"),
         QStringLiteral("%1:%2").arg(QLatin1String(kBackendName)).arg(kRestPort)},
        {QStringLiteral("VELTRANO_BACKEND_CA_FILE"),
         QString::fromStdString(testsupport::TestCertificates::get().caFile())},
        {QStringLiteral("VELTRANO_NAME_SERVICE_PORT"), QString::number(kNameServicePort)},
        {QStringLiteral("VELTRANO_SWITCH_INTERFACES"), QStringLiteral("eth0")},
        {QStringLiteral("VELTRANO_RESET_KEYCHAIN"), QStringLiteral("true")},
        {QStringLiteral("VELTRANO_OVERRIDE_WIFI"), QStringLiteral("true")},
        {QStringLiteral("TunnelProviders/com.quellorin.veltrano.vpnprovider"),
         QStringLiteral(VELTRANO_FAKE_TUNNEL_PROVIDER)},
    };
    for (const auto& [key, value] : more)
        settings[key] = value;
    return std::make_unique<PlayerProcess>(name, settings);
}
