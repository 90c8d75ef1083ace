#include "rest/RestServer.h"

#include "support/LargeCoefficientsJpeg.h"
#include "support/TestCertificates.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <jpeglib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;

const std::string clientUuid = devserver::RestSettings().clientUuid;

// A client that verifies the server against the test CA.
std::unique_ptr<httplib::SSLClient> clientFor(int port) {
    auto client = std::make_unique<httplib::SSLClient>("localhost", port);
    client->set_ca_cert_path(testsupport::TestCertificates::get().caFile().c_str());
    client->enable_server_certificate_verification(true);
    return client;
}

class RestServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& certificates = testsupport::TestCertificates::get();
        devserver::RestSettings settings;
        settings.certificateFile = certificates.serverCertificate();
        settings.keyFile = certificates.serverKey();
        server = std::make_unique<devserver::RestServer>(settings);
        server->accounts().seed(
            json::parse(R"({"users": [{"name": "G_1", "password": "pw", "alias": "Ann"}]})"));
        std::string reason;
        ASSERT_TRUE(server->start("127.0.0.1", 0, reason)) << reason;
    }

    std::unique_ptr<devserver::RestServer> server;
};

TEST_F(RestServerTest, ReadsEachEncodingByItsContentTypeOnly) {
    struct Case {
        const char* contentType;
        std::string body;
        int status;
        json reply; // for status 200
    };
    const std::string form = "client_uuid=" + clientUuid + "&name=G_1&password=pw&session=s&deviceToken=";
    const Case cases[] = {
        {"application/x-www-form-urlencoded", form, 200, json{{"success", true}}},
        {"application/json",
         json{{"client_uuid", clientUuid},
              {"name", "G_1"},
              {"password", "pw"},
              {"session", "s"},
              {"deviceToken", ""}}
             .dump(),
         200, json{{"success", true}}},
        // A form body sent as JSON, or the reverse, is not read as something else.
        {"application/json", form, 400, nullptr},
        {"text/plain", form, 400, nullptr},
        {"application/x-www-form-urlencoded",
         "client_uuid=" + clientUuid + "&name=G_1&password=wrong&session=s&deviceToken=", 200,
         json{{"success", false}, {"error", "Wrong name or password"}}},
        {"application/x-www-form-urlencoded",
         "client_uuid=" + clientUuid + "&name=G_1&session=s&deviceToken=", 200,
         json{{"success", false}, {"error", "Missing parameter password"}}},
        {"application/x-www-form-urlencoded", "client_uuid=other&name=G_1&password=pw&session=s&deviceToken=",
         200, json{{"success", false}, {"error", "Unknown client"}}},
    };
    auto client = clientFor(server->port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + " as " + c.contentType);
        const auto result = client->Post("/chatserver/apis/users.php?action=login", c.body, c.contentType);
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status);
        if (c.status != 200)
            continue;
        const json reply = json::parse(result->body);
        for (const auto& [key, value] : c.reply.items())
            EXPECT_EQ(reply.at(key), value) << key;
    }
}

// A JPEG's markers: start of image, a frame header declaring the size (progressive, each component at full
// resolution), each scan's header (its data left out, which the decoder reads as zeros), end of image. The
// backend reads no further than the markers.
std::string jpegDeclaring(int width, int height, int scans = 1, int components = 1) {
    const auto byte = [](int value) { return static_cast<char>(value & 0xFF); };
    std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC2\x00", 11) +
                       byte(8 + 3 * components) + '\x08' + byte(height >> 8) + byte(height) +
                       byte(width >> 8) + byte(width) + byte(components);
    for (int component = 1; component <= components; ++component)
        jpeg += std::string{byte(component), '\x11', '\x00'};
    for (int scan = 0; scan < scans; ++scan)
        jpeg += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    return jpeg + "\xFF\xD9";
}

// A real grey JPEG of that size, as an encoder writes it.
std::string encodedJpeg(int side) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &out, &length);
    info.image_width = JDIMENSION(side);
    info.image_height = JDIMENSION(side);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(side), 0x80);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), length);
    std::free(out);
    return bytes;
}

class PictureUploadTest : public RestServerTest {
protected:
    // Uploads the picture as the signed-in user's; gives the reply's envelope.
    json upload(const std::string& jpeg) {
        auto client = clientFor(server->port());
        const auto login =
            client->Post("/chatserver/apis/users.php?action=login",
                         "client_uuid=" + clientUuid + "&name=G_1&password=pw&session=s&deviceToken=",
                         "application/x-www-form-urlencoded");
        EXPECT_TRUE(login);
        const json data = json::parse(login->body).at("data");
        const httplib::MultipartFormDataItems parts = {
            {"client_uuid", clientUuid, "", ""},
            {"token", data.at("token"), "", ""},
            {"user_id", std::to_string(data.at("userinfo").at("id").get<int>()), "", ""},
            {"image", jpeg, "photo.jpg", "image/jpeg"},
        };
        const auto reply = client->Post("/chatserver/apis/users.php?action=setimage", parts);
        EXPECT_TRUE(reply);
        return reply ? json::parse(reply->body) : json();
    }
};

// Every picture stored has an address of its own, so a client that holds the first never takes it for the
// second; the replaced one is gone.
TEST_F(PictureUploadTest, EachUploadIsServedAtAnAddressOfItsOwn) {
    const auto served = [this](const std::string& url) {
        return clientFor(server->port())->Get(url.substr(url.find("/images/")).c_str());
    };
    const std::string first = encodedJpeg(64);
    const std::string firstUrl = upload(first).at("data").at("image_url");
    const auto firstPicture = served(firstUrl);
    ASSERT_TRUE(firstPicture);
    EXPECT_EQ(firstPicture->body, first);

    const std::string second = encodedJpeg(48);
    const std::string secondUrl = upload(second).at("data").at("image_url");
    EXPECT_NE(secondUrl, firstUrl);
    const auto secondPicture = served(secondUrl);
    ASSERT_TRUE(secondPicture);
    EXPECT_EQ(secondPicture->body, second);
    const auto replaced = served(firstUrl);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->status, 404);
}

// The program refuses to decode a picture that declares more pixels than a camera photo; the backend refuses
// to store one, by the size in its header, and says so.
TEST_F(PictureUploadTest, APictureLargerThanTheProgramShowsIsRefused) {
    const struct {
        std::string jpeg;
        std::string error;
    } cases[] = {
        {jpegDeclaring(3025, 3024),
         "The picture is too large: 3025 x 3024 pixels, at most 9144576 pixels are taken"},
        {jpegDeclaring(30000, 30000),
         "The picture is too large: 30000 x 30000 pixels, at most 9144576 pixels are taken"},
        // A height given only after the first scan: the size cannot be checked.
        {jpegDeclaring(100, 0), "The picture does not declare its size"},
        {"\xFF\xD8\xFF\xE0 not much of a picture", "The picture is not a JPEG image"},
    };
    for (const auto& row : cases) {
        const json reply = upload(row.jpeg);
        EXPECT_EQ(reply.value("success", true), false) << row.error;
        EXPECT_EQ(reply.value("error", ""), row.error);
    }
}

// The backend reads a JPEG the way the program's decoder does, and refuses what the program would not
// decode: a frame hidden behind FF 00 and a would-be length (which the decoder passes over to the next
// marker) is the frame read, and scans beyond the bounds are refused. A file that passes those bounds is then
// decoded as the program decodes it: these, made of headers alone, stop the decoder at their missing tables,
// and one whose decoding costs five times what the backend gives it stops at that budget.
TEST_F(PictureUploadTest, APictureIsReadAsTheProgramReadsIt) {
    // The decoder: stray bytes, a frame of 30000 x 30000, a comment, a scan. Reading FF 00 as a marker
    // with a length skips to the frame of 16 x 16 inside the comment instead.
    const std::string disguised = std::string("\xFF\xD8\xFF\x00\x00\x13", 6) +
                                  std::string("\xFF\xC0\x00\x0B\x08\x75\x30\x75\x30\x01\x01\x11\x00", 13) +
                                  std::string("\xFF\xFE\x00\x0F", 4) +
                                  std::string("\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00", 13) +
                                  std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00\xFF\xD9", 13);
    const struct {
        const char* what;
        std::string jpeg;
        std::string error; // empty: past the bounds, to the decoder
    } cases[] = {
        {"a frame behind FF 00", disguised,
         "The picture is too large: 30000 x 30000 pixels, at most 9144576 pixels are taken"},
        {"415430 scans", jpegDeclaring(3024, 3024, 415430),
         "The picture has too many scans to decode: 415430"},
        {"101 scans of a small picture", jpegDeclaring(256, 256, 101),
         "The picture has too many scans to decode: 101"},
        {"100 of them", jpegDeclaring(256, 256, 100), ""},
        // Each scan of one component at the pixel bound passes over all of its blocks.
        {"21 scans at the pixel bound", jpegDeclaring(3024, 3024, 21),
         "The picture has too many scans to decode: 21"},
        {"20 of them", jpegDeclaring(3024, 3024, 20), ""},
        {"a frame header and no scan", jpegDeclaring(3024, 3024, 0), "The picture is not a JPEG image"},
        {"four components at the pixel bound", jpegDeclaring(3024, 3024, 10, 4),
         "The picture takes more memory to decode than a full colour picture of 9144576 pixels"},
        {"four components within it", jpegDeclaring(2048, 2048, 10, 4), ""},
        {"two frames", jpegDeclaring(16, 16).insert(21, jpegDeclaring(16, 16).substr(8, 13)),
         "The picture is not a JPEG image"},
        {"2.6 MB of large coefficients", testsupport::largeCoefficientsJpeg(2560),
         "The picture cannot be decoded: its decoding passed its processor time"},
    };
    for (const auto& row : cases) {
        const json reply = upload(row.jpeg);
        EXPECT_FALSE(reply.value("success", true)) << row.what;
        if (row.error.empty())
            EXPECT_TRUE(reply.value("error", "").starts_with("The picture cannot be decoded: ")) << row.what;
        else
            EXPECT_EQ(reply.value("error", ""), row.error) << row.what;
    }
}

// A devserver program started with the arguments, its standard output read through a pipe.
struct DevserverProgram {
    explicit DevserverProgram(std::vector<std::string> arguments) {
        int output[2];
        if (pipe(output) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        arguments.insert(arguments.begin(), DEVSERVER_PROGRAM);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, DEVSERVER_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        announced = fdopen(output[0], "r");
    }
    ~DevserverProgram() {
        if (announced)
            fclose(announced);
    }

    // The next line the program printed; empty once it printed no more.
    std::string nextLine() const {
        char line[256] = {};
        return fgets(line, sizeof line, announced) ? line : "";
    }

    // Sends SIGTERM and waits for the program to end, at most for the limit; false when it did not end.
    bool terminate(std::chrono::milliseconds limit, int& status) const {
        const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        kill(pid, SIGTERM);
        pollfd ended{process, POLLIN, 0};
        const bool inTime = process >= 0 && poll(&ended, 1, static_cast<int>(limit.count())) == 1;
        if (!inTime)
            kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        if (process >= 0)
            close(process);
        return inTime;
    }

    pid_t pid = -1;
    FILE* announced = nullptr;
};

// The program serves the REST half with the options it is given, until it is told to stop.
TEST(DevserverProgramTest, ServesWithItsOptions) {
    const auto& certificates = testsupport::TestCertificates::get();
    char seedPath[] = "/tmp/veltrano-seed-XXXXXX";
    const int seedFile = mkstemp(seedPath);
    ASSERT_GE(seedFile, 0);
    std::ofstream(seedPath) << R"({"users": [{"name": "G_9", "password": "pw9"}]})";
    close(seedFile);

    const DevserverProgram program({"--port", "0", "--cert", certificates.serverCertificate(), "--key",
                                    certificates.serverKey(), "--seed", seedPath, "--vpn-address",
                                    "198.51.100.7", "--ns-listen", "127.0.0.1:0"});
    ASSERT_GT(program.pid, 0);
    const std::string text = program.nextLine();
    const bool started = !text.empty();
    const int port = started ? std::stoi(text.substr(text.rfind(':') + 1)) : 0;
    if (started) {
        auto client = clientFor(port);
        const auto lookUp = client->Get(("/versions/" + clientUuid).c_str());
        ASSERT_TRUE(lookUp);
        EXPECT_EQ(json::parse(lookUp->body).at("vpnAddress"), "198.51.100.7");
        const auto login =
            client->Post("/chatserver/apis/users.php?action=login",
                         "client_uuid=" + clientUuid + "&name=G_9&password=pw9&session=s&deviceToken=",
                         "application/x-www-form-urlencoded");
        ASSERT_TRUE(login);
        EXPECT_EQ(json::parse(login->body).at("success"), true);
    }
    int status = 0;
    EXPECT_TRUE(program.terminate(std::chrono::seconds(20), status)) << "the program did not end on SIGTERM";
    std::remove(seedPath);
    EXPECT_TRUE(started) << "the program did not announce its port";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// SIGTERM ends the program promptly however early it comes: here as soon as both services are announced, when
// the REST service's thread may not have begun to accept yet.
TEST(DevserverProgramTest, EndsOnSigtermRightAfterStarting) {
    const auto& certificates = testsupport::TestCertificates::get();
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        const DevserverProgram program({"--port", "0", "--cert", certificates.serverCertificate(), "--key",
                                        certificates.serverKey(), "--ns-listen", "127.0.0.1:0"});
        ASSERT_GT(program.pid, 0);
        EXPECT_NE(program.nextLine().find("REST on"), std::string::npos);
        EXPECT_NE(program.nextLine().find("name service on"), std::string::npos);
        int status = 0;
        ASSERT_TRUE(program.terminate(std::chrono::seconds(20), status))
            << "the program did not end on SIGTERM";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

} // namespace
