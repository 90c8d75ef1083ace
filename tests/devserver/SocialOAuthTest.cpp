// The social network stand-ins' authorization server: the code goes only to a loopback redirect, and only
// the program that asked for it redeems it.
#include "ServedRestServer.h"
#include "support/SocialOAuthSteps.h"

namespace {

class SocialOAuthTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = servedExampleBackend();
        http = verifiedClient(server->port());
    }

    std::unique_ptr<devserver::RestServer> server;
    std::unique_ptr<httplib::SSLClient> http;
};

TEST_F(SocialOAuthTest, OnlyALoopbackRedirectGetsTheCode) {
    const std::pair<const char*, int> cases[] = {
        {"http://127.0.0.1:5/cb", 302},
        {"http://localhost:5/cb", 302},
        {"http://[::1]:5/cb", 302},
        {"http://127.0.0.1/", 302},
        {"http://127.0.0.1:1@evil.example/cb", 400},
        {"http://localhost:80@evil.example/cb", 400},
        {"http://[::1]:1@evil.example/cb", 400},
        {"http://127.0.0.1:1\\@evil.example/cb", 400},
        {"http://127.0.0.1:1\\evil.example/cb", 400},
        {"http://127.0.0.1.evil.example/cb", 400},
        {"http://localhost.evil.example:5/cb", 400},
        {"http://127.0.0.1:0/cb", 400},
        {"http://127.0.0.1:99999/cb", 400},
        {"https://evil.example/?http://127.0.0.1:5/cb", 400},
        {"HTTP://evil.example/cb", 400},
        {"http://user@127.0.0.1:5/cb", 400},
        {"http://127.0.0.1:5 /cb", 400},
    };
    for (const auto& [redirect, status] : cases) {
        SCOPED_TRACE(redirect);
        // The sign-in page with a hint forwards to the consent, which sends the code to the redirect.
        const auto page = http->Get(testsupport::oauth::authorizePath(redirect));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, status);
        const auto consent = http->Get(
            testsupport::oauth::authorizePath(redirect).replace(std::string("/social/facebook/").size(),
                                                                std::string("authorize").size(), "consent") +
            "&account=100001");
        ASSERT_TRUE(consent);
        EXPECT_EQ(consent->status, status);
        if (status == 302)
            EXPECT_EQ(consent->get_header_value("Location").rfind(std::string(redirect) + "?code=", 0), 0u);
        else
            EXPECT_EQ(consent->get_header_value("Location").find("code="), std::string::npos);
    }
}

TEST_F(SocialOAuthTest, ACodeIsRedeemedOnceAndOnlyWithTheRequestsVerifierClientAndRedirect) {
    const std::pair<const char*, httplib::Params> refused[] = {
        {"another verifier", {{"code_verifier", "another-verifier-of-the-same-length-0123456789-abcdefgh"}}},
        {"no verifier", {{"code_verifier", ""}}},
        {"another client", {{"client_id", "someone-else"}}},
        {"another redirect", {{"redirect_uri", "http://127.0.0.1:6/cb"}}},
        {"another grant type", {{"grant_type", "password"}}},
    };
    for (const auto& [what, changes] : refused) {
        SCOPED_TRACE(what);
        const std::string code = testsupport::oauth::codeFor(*http, "100001");
        ASSERT_FALSE(code.empty());
        const auto reply = testsupport::oauth::redeem(*http, code, changes);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400) << reply->body;
        EXPECT_EQ(reply->body.find("access_token"), std::string::npos);
    }
    const std::string code = testsupport::oauth::codeFor(*http, "100001");
    const auto granted = testsupport::oauth::redeem(*http, code);
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->status, 200);
    const auto again = testsupport::oauth::redeem(*http, code);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400) << "a code is good for one token";
}

} // namespace
