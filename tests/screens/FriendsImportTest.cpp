/*
 * Tests the friend import flow from the friends screen. A plain host screen inside a navigation
 * controller owns a FriendsImport, whose callback appends each friends list it reports to
 * friendsLists. Each test sets the browser's extra query to steer the network sign-in, drives the
 * Facebook picker or the Google+ people list, and checks the devserver's recorded "addsocial" and
 * "add" requests, the alerts raised and the lists reported. Failures come from refused consent or
 * canned backend refusals, and each must leave the add requests and friendsLists empty.
 */
#include "screens/friends/FriendsImport.h"

#include "SocialFixture.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "screens/friends/FacebookFriendPickerVC.h"
#include "screens/friends/ListPeopleViewController.h"

#include <QJsonArray>
#include <QJsonDocument>

using platform::social::SocialNetworkClient;

// The friends screen's imports, hosted by a plain screen in a navigation controller as the friends screen
// would host them.
class FriendsImportTest : public SocialFixture {
protected:
    // FriendsImport is built on host with a null second argument. Its callback only records lists,
    // so tests wait on friendsLists to know that an import has finished.
    void SetUp() override {
        SocialFixture::SetUp();
        host = new platform::Screen;
        navigation = new platform::NavigationController(host);
        window->setRootScreen(navigation);
        import = new FriendsImport(host, nullptr, [this](const QJsonValue& list) { friendsLists.append(list);
    });
}

    // A Veltrano user who linked the network's account, so that importing it makes a friend request.
    int addLinkedUser(const std::string& socialId, int socialType) {
    // The new host is linked to the network account given by socialId and socialType. The Facebook
    // test passes type 1 with id "100002".
    const int id = addHost(QStringLiteral("Linked"));
    server->accounts().addSocial(id, socialId, "Linked", "", socialType);
    return id;
}

// This returns the "socials" field of the single "add" request as a JSON array. With no add
// request, or with more than one, it returns an empty array, so a test that expects an empty list
// must also count the add requests.
QJsonArray sentSocials() {
    const auto added = requestsFor("add");
    if (added.size() != 1)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(added[0].field("socials"))).array();
}

platform::Screen* host = nullptr;
FriendsImport* import = nullptr;
QList<QJsonValue> friendsLists;
}
;

TEST_F(FriendsImportTest, FacebookLinksThenAddsThePickedFriendsOnTheBackend) {
    const int bob = addLinkedUser("100002", 1);
    // The browser signs in as 100001, not bob's linked 100002, so the import must link the account
    // first; the single "addsocial" request checked below shows that step.
    browser.extraQuery = QStringLiteral("login_hint=100001");
    import->showFacebook();
    waitFor([&] {
        return import->friendPickerController() && import->friendPickerController()->friends().size() == 1;
    });
    EXPECT_EQ(requestsFor("addsocial").size(), 1u);
    FacebookFriendPickerVC* picker = import->friendPickerController();
    EXPECT_EQ(picker->title(), QStringLiteral("Pick Friends"));

    // Nothing picked: the picker stays for another choice.
    picker->done();
    platform::Alert* alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(alert->message(), QStringLiteral("No friends are selected"));
    alert->tapButton(QStringLiteral("OK"));
    ASSERT_TRUE(import->friendPickerController());

    picker->tableView()->selectRow({0, 0});
    // Holding the friends.php replies keeps the add request open, so the progress overlay over
    // host can be checked before the backend answers. The qWait(0) below runs pending events once
    // so the overlay is up by then.
    server->holdReplies("/chatserver/apis/friends.php");
    picker->done();
    // The user sees the friends being added until the backend answers.
    waitFor([&] { return server->heldReplies() == 1; });
    QTest::qWait(0);
    EXPECT_FALSE(platform::ProgressOverlay::shownOver(host).isEmpty());
    server->releaseReplies();
    waitFor([&] { return !friendsLists.isEmpty(); });
    waitUntilLoaded(host);
    // Source "1" marks a Facebook import; the Google+ test expects "2".
    EXPECT_EQ(requestsFor("add")[0].field("source"), "1");
    // A friend without a profile link goes with the empty text.
    EXPECT_EQ(sentSocials(),
              QJsonArray({QJsonObject{{"name", "Bob Facebook"}, {"image_url", ""}, {"id", "100002"}}}));
    // Bob's one friend request shows that the backend turned the picked social id into a request
    // to the user linked to it.
    EXPECT_EQ(server->friends().requests(bob).size(), 1u);
}

// The sheet offers Google+ beside Facebook where the backend offers that network or the user linked it, and
// its Google+ leads to the people of the user's circles.
TEST_F(FriendsImportTest, TheSheetOffersGooglePlusWhereTheUserCanUseItAndItLeadsToThePeople) {
    // The first offered type stands for Facebook alone. Switching between the full list and that
    // one changes only whether the backend offers Google+.
    const RecordList<ChatSocialType> offered = CacheController::getInstance().social_types();
    const RecordList<ChatSocialType> facebookOnly{offered.first()};
    const QStringList withGooglePlus{QStringLiteral("Facebook"), QStringLiteral("Google+"),
                                     QStringLiteral("Cancel")};
    const QStringList withoutGooglePlus{QStringLiteral("Facebook"), QStringLiteral("Cancel")};
    struct Case {
        const char* name;
        bool backendOffersIt;
        bool linked;
        QStringList buttons;
    };
    const Case cases[] = {
        {"offered, not linked", true, false, withGooglePlus},
        {"offered and linked", true, true, withGooglePlus},
        {"linked, no longer offered", false, true, withGooglePlus},
        {"neither", false, false, withoutGooglePlus},
    };
    // Each case rebuilds the logged-in user from JSON. A socials entry with string id "googleplus"
    // is what getSocialInfoForId finds, and the ASSERT confirms it before the sheet is read. The
    // third case shows that a linked network stays on the sheet after the backend stops offering
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheController::getInstance().setSocial_types(c.backendOffersIt ? offered : facebookOnly);
        QJsonObject me{{"id", userId}, {"name", "G_me"}, {"alias", "Me"}};
        if (c.linked)
            me.insert("socials",
                      QJsonArray{QJsonObject{
                          {"social_type_string_id", "googleplus"}, {"social_type_id", 2}, {"id", "200001"}}});
        delegate->setUserLoggedIn(JsonMapper::recordFromJson<ChatUser>(me));
        ASSERT_EQ(delegate->userLoggedIn()->getSocialInfoForId(QStringLiteral("googleplus")) != nullptr,
                  c.linked);
        import->addFriends();
        platform::Alert* sheet = waitForAlert();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), QStringLiteral("PICK FRIENDS FROM"));
        EXPECT_EQ(sheet->message(), QString());
        EXPECT_EQ(sheet->buttonTitles(), c.buttons);
        // Cancel closes the sheet, so the next case's waitForAlert finds a fresh one.
        sheet->tapButton(QStringLiteral("Cancel"));
    }

    // The full list is restored before Google+ is picked. The wait below ends only once the people
    // list holds two people.
    CacheController::getInstance().setSocial_types(offered);
    browser.extraQuery = QStringLiteral("login_hint=200001");
    import->addFriends();
    ASSERT_TRUE(waitForAlert()->tapButton(QStringLiteral("Google+")));
    ListPeopleViewController* people = nullptr;
    waitFor([&] {
        people = qobject_cast<ListPeopleViewController*>(navigation->topScreen());
        return people && people->peopleList().size() == 2;
    });
    EXPECT_EQ(people->navigationItem()->title(), QStringLiteral("People List"));
}

// Each way an import can fail says what went wrong and adds nobody.
TEST_F(FriendsImportTest, EachFailureSaysWhatWentWrong) {

    // path is where a refusal is canned. title and message are the alert that answerAlert must
    // find and answer before the loop can go on.
    struct Case {
        const char* name;
        bool googlePlus;
        const char* query;
        const char* path; // a refusal of the backend there, or nullptr
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"Facebook consent refused", false, "deny=1", nullptr, "Error", "The user refused"},
        {"Facebook link refused", false, "login_hint=100001", "/chatserver/apis/users.php", "ERROR",
         "Link refused"},
        {"Google+ consent refused", true, "deny=1", nullptr, "ERROR",
         "Google Plus User Authentication Failed"},
        {"Google+ link refused", true, "login_hint=200001", "/chatserver/apis/users.php", "ERROR",
         "Link refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sessions are closed each round, so no sign-in from an earlier case carries over and
        // each case starts again at consent.
        SocialNetworkClient::facebook().closeSession();
        SocialNetworkClient::googlePlus().closeSession();
        browser.extraQuery = QLatin1String(c.query);
        if (c.path)
            server->setCannedReply(c.path, 200,
                                   R"({"success": false, "data": null, "error": "Link refused"})");
        if (c.googlePlus)
            import->showGooglePlus();
        else
            import->showFacebook();
        answerAlert(QLatin1String(c.title), QLatin1String(c.message));
        waitUntilLoaded(host);
        // Canned replies are cleared after each case, so a refusal only hits its own case.
        server->clearCannedReplies();
    }
    // After all four failures, nothing has been added and no list has been reported.
    EXPECT_TRUE(requestsFor("add").empty());
    EXPECT_TRUE(friendsLists.isEmpty());
}

TEST_F(FriendsImportTest, AnAlreadyLinkedUserGoesStraightToThePicker) {
    // Linking on the server and then reloading the user from the server's userInfo gives a
    // logged-in user who already has a Facebook entry. That is why no "addsocial" request is
    // expected.
    server->accounts().addSocial(userId, "100001", "Ann Facebook", "", 1);
    delegate->setUserLoggedIn(JsonMapper::recordFromData<ChatUser>(
        QByteArray::fromStdString(server->accounts().userInfo(userId).dump())));
    ASSERT_TRUE(delegate->userLoggedIn()->getSocialInfoForId(QStringLiteral("facebook")));
    browser.extraQuery = QStringLiteral("login_hint=100001");
    import->showFacebook();
    waitFor([&] { return import->friendPickerController() != nullptr; });
    EXPECT_TRUE(requestsFor("addsocial").empty());
}

TEST_F(FriendsImportTest, GooglePlusPeopleAreAddedInTheOrderTheyWereChecked) {
    browser.extraQuery = QStringLiteral("login_hint=200001");
    import->showGooglePlus();
    ListPeopleViewController* people = nullptr;
    waitFor([&] {
        people = qobject_cast<ListPeopleViewController*>(navigation->topScreen());
        return people && people->peopleList().size() == 2;
    });
    EXPECT_EQ(people->navigationItem()->title(), QStringLiteral("People List"));
    EXPECT_EQ(people->status(), QStringLiteral("2 people in your circles"));
    // Tapping rows 1, 0, 1, 1 checks row 1, checks row 0, unchecks row 1 and checks it again. The
    // selection ends as row 0 then row 1: its order follows the last check of each row, not the
    // first.
    for (int row : {1, 0, 1, 1})
        people->tableView()->selectRow({0, row});
    ASSERT_EQ(people->selectedPeopleList().size(), 2);
    EXPECT_EQ(people->selectedPeopleList()[0].id, QStringLiteral("200003"));
    EXPECT_EQ(people->selectedPeopleList()[1].id, QStringLiteral("200002"));
    people->doneSelecting();
    waitFor([&] { return !friendsLists.isEmpty(); });
    EXPECT_EQ(requestsFor("add")[0].field("source"), "2");
    const QJsonArray sent = sentSocials();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toObject().value("id").toString(), QStringLiteral("200003"));
    // The second person's picture address is sent as image_url.
    EXPECT_EQ(sent[1].toObject().value("image_url").toString(),
              QStringLiteral("https://127.0.0.1:1/bob.jpg"));
}

TEST_F(FriendsImportTest, ACircleOfOneIsCountedInTheSingular) {
    browser.extraQuery = QStringLiteral("login_hint=200002");
    import->showGooglePlus();
    ListPeopleViewController* people = nullptr;
    waitFor([&] {
        people = qobject_cast<ListPeopleViewController*>(navigation->topScreen());
        // The wait ends once the status leaves "Loading people...", so the singular count can be
        // read.
        return people && people->status() != QStringLiteral("Loading people...");
    });
    EXPECT_EQ(people->status(), QStringLiteral("1 person in your circles"));
    // Done with nobody checked still sends an empty list.
    people->doneSelecting();
    waitFor([&] { return !friendsLists.isEmpty(); });
    EXPECT_TRUE(sentSocials().isEmpty());
    ASSERT_EQ(requestsFor("add").size(), 1u);
    // The socials field still parses as a JSON array, so the empty result of sentSocials comes
    // from an empty list and not from its guard on the request count.
    EXPECT_TRUE(
        QJsonDocument::fromJson(QByteArray::fromStdString(requestsFor("add")[0].field("socials"))).isArray());
    EXPECT_TRUE(sentSocials().isEmpty());
}

// An empty list says so at its head rather than showing a blank page.
TEST_F(FriendsImportTest, EmptyListsSaySo) {
    // headerText reads the section-0 header only when it is a visible QLabel and gives empty text
    // otherwise. The waits below therefore end only once the empty-list notice shows.
    const auto headerText = [](platform::TableView* table) {
        const auto* header = qobject_cast<QLabel*>(table->headerForSection(0));
        return header && header->isVisible() ? header->text() : QString();
    };
    // Cid's network account is added with no friends, so the picker has nothing to list.
    server->socialNetworks().addAccount("facebook", {"100003", "Cid Facebook", "", "", {}});
    browser.extraQuery = QStringLiteral("login_hint=100003");
    import->showFacebook();
    waitFor([&] {
        return import->friendPickerController() && import->friendPickerController()->isVisible() &&
               !headerText(import->friendPickerController()->tableView()).isEmpty();
    });
    EXPECT_EQ(headerText(import->friendPickerController()->tableView()), QStringLiteral("No friends found"));
    import->friendPickerController()->cancel();

    browser.extraQuery = QStringLiteral("login_hint=200003");
    import->showGooglePlus();
    ListPeopleViewController* people = nullptr;
    waitFor([&] {
        people = qobject_cast<ListPeopleViewController*>(navigation->topScreen());
        return people && people->status() != QStringLiteral("Loading people...");
    });
    EXPECT_EQ(headerText(people->tableView()), QStringLiteral("0 people in your circles"));
}
