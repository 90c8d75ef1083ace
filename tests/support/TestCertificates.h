#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testsupport {

// A throw-away certificate authority and two server certificates signed by it, made with the openssl command
// in a private temporary folder once per test process: one for "localhost" and 127.0.0.1, one for another
// host name only (to show host name checks). Removed when the process ends.
class TestCertificates {
public:
    static const TestCertificates& get() {
        static const TestCertificates certificates;
        return certificates;
    }

    std::string caFile() const { return folder_ + "/ca.pem"; }
    std::string serverCertificate() const { return folder_ + "/localhost.pem"; }
    std::string serverKey() const { return folder_ + "/localhost.key"; }
    std::string otherHostCertificate() const { return folder_ + "/other.pem"; }
    std::string otherHostKey() const { return folder_ + "/other.key"; }
    // For backend.veltrano.test, the backend in the namespaces of the two-player test.
    std::string labCertificate() const { return folder_ + "/lab.pem"; }
    std::string labKey() const { return folder_ + "/lab.key"; }

    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

private:
    TestCertificates() {
        char pattern[] = "/tmp/veltrano-certs-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot make a temporary folder for test certificates");
        folder_ = pattern;
        run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out "
            "ca.pem "
            "-days 2 -subj '/CN=Veltrano Test CA' -addext basicConstraints=critical,CA:TRUE "
            "-addext keyUsage=critical,keyCertSign,cRLSign");
        makeServerCertificate("localhost", "DNS:localhost,IP:127.0.0.1");
        makeServerCertificate("other", "DNS:other.veltrano.test");
        makeServerCertificate("lab", "DNS:backend.veltrano.test");
    }

    ~TestCertificates() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void makeServerCertificate(const std::string& name, const std::string& altNames) {
        // Written here: run() sends a command's output to /dev/null.
        std::ofstream(folder_ + "/" + name + ".ext")
            << "subjectAltName=" << altNames << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + name +
            ".key -out " + name + ".csr -subj '/CN=" + name + "'");
        run("openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out " +
            name + ".pem -extfile " + name + ".ext");
    }

    void run(const std::string& command) const {
        const std::string line = "cd '" + folder_ + "' && " + command + " >/dev/null 2>openssl.err";
        if (std::system(line.c_str()) != 0)
            throw std::runtime_error("making test certificates failed (is the openssl command installed?): " +
                                     command);
    }

    std::string folder_;
};

} // namespace testsupport
