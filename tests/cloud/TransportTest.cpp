// The database and account behaviour the game relies on, the same on both transports, and
// what only the network brings: streams that break, a backend that is away, a game restarted
// with writes unsent. Rest cases run against a real `mealvillaged serve` on loopback.
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "DroppingProxy.h"
#include "TransportFixture.h"
#include "cloud/ClientDatabase.h"
#include "cloud/PendingWrites.h"
#include "core/ETag.h"

namespace TransportTests {
namespace {

using Json = nlohmann::json;
using std::chrono::milliseconds;

// No text becomes a JSON null, so comparing a missing value with an expected object gives a plain
// mismatch. Text that is not JSON throws.
Json Parsed(const std::optional<std::string>& text) { return text ? Json::parse(*text) : Json(); }

// Adds nothing to the fixture; the type gives these tests their own suite, which is instantiated
// below for both transports.
struct BackendSemantics : TransportFixture {};

TEST_P(BackendSemantics, SubscriptionsDeliverTheValueNowThenEachChange) {
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "ann@example.com");
    Received received;
    Subscribe(ann, "PlayerData/" + id, received);
    // The first delivery comes even though the path is empty: a value without JSON, not silence.
    EXPECT_FALSE(received.values.front().json) << "nothing is stored yet";

    ASSERT_TRUE(ann.Set("PlayerData/" + id, R"({"coin": 5, "menu": {}, "friends": []})").Ok());
    // Set returns once the write is answered, and the subscription's delivery may come later, so
    // it is waited for on its own.
    ASSERT_TRUE(ann.Until([&] { return received.Last().has_value(); }));
    // The empty object and the empty array are not stored, so of the three fields written only
    // coin comes back.
    EXPECT_EQ(Parsed(received.Last()), Json::parse(R"({"coin": 5})")) << "empty values are dropped";
    ASSERT_TRUE(ann.Set("PlayerData/" + id, R"({"coin": 6})").Ok());
    ASSERT_TRUE(ann.Until([&] { return Parsed(received.Last()) == Json::parse(R"({"coin": 6})"); }));
}

// Goes through ClientDatabase, the layer above the backend that shows a write to its own
// subscribers before it is confirmed.
TEST_P(BackendSemantics, OwnWritesShowAtOnceAndAreNotUndoneByTheirEcho) {
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "ann@example.com");
    Engine::Log gameLog;
    Cloud::ClientDatabase database(*ann.backend, ann.queue, gameLog);
    std::vector<std::optional<std::string>> seen;
    database.Subscribe("PlayerData/" + id, [&](const Cloud::ValueResult& r) { seen.push_back(r.json); });
    ASSERT_TRUE(ann.Until([&] { return !seen.empty(); }));
    // The queue is not run between the five writes, so the subscriber is told once, with coin 5,
    // and does not see 1 to 4.
    for (int coin = 1; coin <= 5; ++coin) database.Set("PlayerData/" + id, Json{{"coin", coin}}.dump());
    ann.queue.RunPending();
    EXPECT_EQ(Parsed(seen.back()), Json::parse(R"({"coin": 5})")) << "shown before the backend confirmed";
    ann.Settle();
    // Being idle does not mean that every echo has come in over a stream. The pause gives late
    // ones time to arrive, and the second Settle delivers them, so that one wrongly passed on
    // would be counted below.
    std::this_thread::sleep_for(milliseconds(200));
    ann.Settle();
    // The two entries are the empty first value and coin 5. A third would mean that an echo got
    // through, which could put an older coin back on the screen for a moment.
    ASSERT_EQ(seen.size(), 2u) << "the newest write at once, then nothing for the echoes";
    EXPECT_EQ(Parsed(Stored("PlayerData/" + id)), Json::parse(R"({"coin": 5})"));
}

// Covers refused writes, reads, subscriptions and sign-ins. Each has to come back through its
// callback as an error, since a caller waiting for an answer would otherwise wait until its limit.
TEST_P(BackendSemantics, RefusalsComeBackAsErrors) {
    Client& ann = NewClient("ann");
    const std::string annId = SignUp(ann, "ann@example.com");
    Client& bob = NewClient("bob");
    const std::string bobId = SignUp(bob, "bob@example.com");
    ASSERT_TRUE(bob.Set("PlayerData/" + bobId, R"({"coin": 1})").Ok());

    EXPECT_FALSE(ann.Set("PlayerData/" + bobId, R"({"coin": 0})").Ok()) << "not a friend";
    EXPECT_FALSE(ann.Get("PlayerData/" + bobId).Ok());
    Received refused;
    // The refusal itself is the first delivery, which is why the helper's wait ends here.
    Subscribe(ann, "PlayerData/" + bobId, refused);
    ann.Settle();
    // One delivery, still one after Settle: the refusal is not reported again and no value follows
    // it.
    ASSERT_EQ(refused.values.size(), 1u);
    EXPECT_FALSE(refused.values[0].Ok());
    // Read past the rules as the operator: bob's coin is still 1, so ann's write of 0 was refused
    // and not merely answered with an error.
    EXPECT_EQ(Parsed(Stored("PlayerData/" + bobId)), Json::parse(R"({"coin": 1})"));

    std::optional<Cloud::AuthResult> wrong;
    ann.backend->SignIn("ann@example.com", "not-the-password", [&](const Cloud::AuthResult& r) { wrong = r; });
    ASSERT_TRUE(ann.Until([&] { return wrong.has_value(); }));
    EXPECT_FALSE(wrong->Ok());
    ann.backend->SignOut();
    // Signing out takes effect at once, without running the queue.
    EXPECT_FALSE(ann.backend->CurrentUser());
    EXPECT_FALSE(ann.Set("PlayerData/" + annId, R"({"coin": 2})").Ok()) << "signed out";
}

// The error text is compared in full, so both transports have to use the same words. The texts are
// an unfinished object, a field without a value, bare words and no text at all.
TEST_P(BackendSemantics, AValueThatIsNotJsonIsRefusedInOneWordingAndChangesNothing) {
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "ann@example.com");
    ASSERT_TRUE(ann.Set("PlayerData/" + id, R"({"coin": 1})").Ok());
    for (const char* text : {"{coin", R"({"coin": })", "not json", ""}) {
        EXPECT_EQ(ann.Set("PlayerData/" + id, text).error, "the value is not JSON") << "[" << text << "]";
    }
    // Coin 1 from before the loop is still there, so none of the four attempts cleared or replaced
    // the record.
    EXPECT_EQ(Parsed(Stored("PlayerData/" + id)), Json::parse(R"({"coin": 1})"));
}

// A device that never read a path (another device wrote it, or the view it read was reset
// by a sign-in) does not wipe with its write what it never saw there.
TEST_P(BackendSemantics, AWriteToAPathNeverReadKeepsWhatItDoesNotName) {
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "ann@example.com");
    const std::string path = "PlayerData/" + id;
    // The extra pair of braces around the friend makes an array of one object; with one pair less,
    // nlohmann would build a plain object.
    const Json before = {
        {"coin", 5}, {"energy", 9}, {"friends", {{{"playerId", "f1"}}}}, {"menu", {{"inbox", {{"unreadCount", 1}}}}}};
    // Written by the operator, so this client has neither read nor written the path when its own
    // write goes out.
    ASSERT_TRUE(Operator().Set(Core::Identity::Admin(), path, before.dump()).Ok());
    ann.WaitForIdle();
    ASSERT_TRUE(ann.Set(path, R"({"coin": 6, "playerId": "me"})").Ok());
    // The outcome is a merge: coin goes from 5 to 6, playerId is added, and energy, friends and
    // menu stay although the write did not mention them.
    Json expected = before;
    expected["coin"] = 6;
    expected["playerId"] = "me";
    EXPECT_EQ(Parsed(Stored(path)), expected);
    ASSERT_TRUE(ann.Set("PlayerDeviceToken/" + id, R"({"token": "t1"})").Ok())
        << "a path that holds nothing takes the write";
    EXPECT_EQ(Parsed(Stored("PlayerDeviceToken/" + id)), Json::parse(R"({"token": "t1"})"));
}

// A guest keeps its village by attaching an e-mail: the same account, its session going on,
// and afterwards a sign-in with the new e-mail reaches it.
TEST_P(BackendSemantics, AnAttachedEmailSignsInToTheSameAccount) {
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "guest1@guest.example.com");
    Client& bob = NewClient("bob");
    SignUp(bob, "bob@example.com");
    // Takes the account's current password and the new e-mail. The new password is the same for
    // each call, so a successful attach also replaces the one SignUp used.
    const auto attach = [&](const std::string& current, const std::string& email) {
        std::optional<Cloud::AuthResult> result;
        ann.backend->AttachEmail(current, email, "ann-pass", [&](const Cloud::AuthResult& r) { result = r; });
        EXPECT_TRUE(ann.Until([&] { return result.has_value(); }));
        return result.value_or(Cloud::AuthResult{"no answer", false, std::nullopt});
    };
    // Both refusals are tried before the attach that works, while the account still has its guest
    // e-mail and first password. The taken address is compared with the exact constant, as callers
    // can tell that case from other errors by it.
    EXPECT_EQ(attach("secret-123", "bob@example.com").error, Cloud::Backend::EmailTakenError);
    EXPECT_FALSE(attach("not-it", "ann@example.com").Ok());
    const Cloud::AuthResult attached = attach("secret-123", "ann@example.com");
    ASSERT_TRUE(attached.Ok()) << attached.error;
    EXPECT_EQ(attached.user->id, id);
    EXPECT_EQ(ann.backend->CurrentUser()->email, "ann@example.com");
    // Written without signing in again, so attaching has not ended the session ann already had.
    ASSERT_TRUE(ann.Set("PlayerData/" + id, R"({"coin": 7})").Ok()) << "the session goes on";

    // Signing out first makes sure that the new e-mail and password open the account, and not the
    // session still held.
    ann.backend->SignOut();
    std::optional<Cloud::AuthResult> signedIn;
    ann.backend->SignIn("ann@example.com", "ann-pass", [&](const Cloud::AuthResult& r) { signedIn = r; });
    ASSERT_TRUE(ann.Until([&] { return signedIn.has_value(); }));
    ASSERT_TRUE(signedIn->Ok()) << signedIn->error;
    EXPECT_EQ(signedIn->user->id, id);
    EXPECT_EQ(Parsed(ann.Get("PlayerData/" + id).json), Json::parse(R"({"coin": 7})"));
}

// Bob is no friend of ann and could not read her record, yet the search gives him its key. It
// returns keys only and matches the whole name.
TEST_P(BackendSemantics, FriendSearchFindsKeysByName) {
    Client& ann = NewClient("ann");
    const std::string annId = SignUp(ann, "ann@example.com");
    ASSERT_TRUE(ann.Get("PlayerData/" + annId).Ok());  // seen: a save of it is a patch
    ASSERT_TRUE(ann.Set("PlayerData/" + annId, R"({"playerName": "ann@example.com", "coin": 1})").Ok());
    Client& bob = NewClient("bob");
    SignUp(bob, "bob@example.com");
    std::optional<Cloud::KeysResult> keys;
    bob.backend->QueryChildKeysEqual("PlayerData", "playerName", "ann@example.com",
                                     [&](const Cloud::KeysResult& r) { keys = r; });
    ASSERT_TRUE(bob.Until([&] { return keys.has_value(); }));
    ASSERT_TRUE(keys->Ok()) << keys->error;
    EXPECT_EQ(keys->keys, std::vector<std::string>{annId});
}

TEST_P(BackendSemantics, PhotosUploadAndHaveADownloadAddress) {
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "ann@example.com");
    const auto photo = folder / "meal.jpg";
    std::ofstream(photo, std::ios::binary) << "not really a jpeg";
    std::optional<Cloud::AddressResult> uploaded, found, refused;
    ann.backend->Upload("file://" + photo.string(), id + "1.jpg", [&](const Cloud::AddressResult& r) { uploaded = r; });
    ASSERT_TRUE(ann.Until([&] { return uploaded.has_value(); }));
    ASSERT_TRUE(uploaded->Ok()) << uploaded->error;
    ann.backend->GetDownloadAddress(id + "1.jpg", [&](const Cloud::AddressResult& r) { found = r; });
    ann.backend->Upload(photo.string(), "someoneelse1.jpg", [&](const Cloud::AddressResult& r) { refused = r; });
    // Both requests are under way together and may be answered in either order, so the wait ends
    // only when both have come.
    ASSERT_TRUE(ann.Until([&] { return found.has_value() && refused.has_value(); }));
    ASSERT_TRUE(found->Ok()) << found->error;
    // The address can be asked for later and is the same one the upload returned.
    EXPECT_EQ(found->downloadAddress, uploaded->downloadAddress);
    EXPECT_FALSE(refused->Ok()) << "players name objects after themselves";
}

// Runs each test of the suite once per transport; KindName puts Local or Rest in the test's name
// in place of a number.
INSTANTIATE_TEST_SUITE_P(Transports, BackendSemantics, testing::Values(Kind::Local, Kind::Rest), KindName);

// A player's save, a friend's raid on the same record and a reviewer's reply land at the same
// moment: none of them undoes another, whichever reaches the backend first.
struct SameMoment : TransportFixture {
    // The reviewer answers the first submission, as the admin tool does: read, change, write
    // if still unchanged.
    void Reply(const std::string& path) {
        // The tag is made from the value just read, so the write is refused if anyone changed the
        // record in between, and the next pass starts from the newer value. Ten tries keep a write
        // that is refused each time from looping without end.
        for (int attempt = 0; attempt < 10; ++attempt) {
            Core::Result<std::optional<std::string>> now = Operator().Get(Core::Identity::Admin(), path);
            // A fatal assertion returns from this helper only, so the test that called it goes on
            // with the failure recorded.
            ASSERT_TRUE(now.Ok()) << now.error;
            Json record = Parsed(now.value);
            record["lunch"]["allSubmissions"][0]["pending"] = false;
            // Json::array is spelled out because nlohmann may read nested braces of string pairs
            // as an object. This is a list with one reply.
            record["lunch"]["unseenReplies"] = Json::array({{{"submissionId", "s1"}, {"text", "Well done"}}});
            if (Operator().SetTagged(Core::Identity::Admin(), path, record.dump(), Core::ETagOf(now.value)).Ok())
                return;
        }
        FAIL() << "the reply was never written";
    }
};

TEST_P(SameMoment, SaveRaidAndReplyAllStay) {
    // Each round makes its own accounts and devices, told apart by the tag, because both rounds
    // share one database.
    for (const bool raidFirst : {true, false}) {
        SCOPED_TRACE(raidFirst ? "the raid lands first" : "the save lands first");
        const std::string tag = raidFirst ? "r" : "s";
        Client& ann = NewClient("ann" + tag);
        const std::string annId = SignUp(ann, "ann" + tag + "@example.com");
        Client& bob = NewClient("bob" + tag);
        const std::string bobId = SignUp(bob, "bob" + tag + "@example.com");
        // One area with two intact buildings of level 1. The raid will change the shield, and the
        // save the coins and the second building, so the two touch different fields of one record.
        const Json village = {
            {"playerId", annId},
            {"coin", 1000},
            {"shield", 2},
            {"areas", {{{"buildings", {{{"level", 1}, {"brokenness", 0}}, {{"level", 1}, {"brokenness", 0}}}}}}},
            {"friends", {{{"playerId", bobId}}}}};
        const Json quests = {
            {"lunch", {{"allSubmissions", {{{"submissionId", "s1"}, {"pending", true}, {"time", 1}}}}}}};
        const std::string record = "PlayerData/" + annId, questRecord = "PlayerQuestData/" + annId;
        // Bob befriends ann first: the message that tells her of it is gone with her write.
        ASSERT_TRUE(
            bob.Set("PlayerData/" + bobId, Json{{"coin", 10}, {"friends", {{{"playerId", annId}}}}}.dump()).Ok());
        // The village names bob as a friend; without that his write to this record would be
        // refused.
        ASSERT_TRUE(ann.Set(record, village.dump()).Ok());
        ASSERT_TRUE(ann.Set(questRecord, quests.dump()).Ok());
        Received annSees, annQuests, bobSees;
        Subscribe(ann, record, annSees);
        Subscribe(ann, questRecord, annQuests);
        Subscribe(bob, record, bobSees);
        // Both clients take in the starting state here, so the changes below begin from the same
        // record.
        ann.Settle();
        bob.Settle();

        // Each side changes the record as it last saw it; nothing they receive meanwhile reaches them.
        Json raided = village;
        // The raid differs from the starting village in one field, the shield going from 2 to 1,
        // but it sends the whole record, with the old 1000 coins in it.
        raided["shield"] = 1;
        Json saved = village;
        saved["coin"] = 1050;
        // The save still carries shield 2. If it were stored as it stands after the raid, the
        // broken shield would be whole again.
        saved["areas"][0]["buildings"][1]["level"] = 2;
        Json sent = quests;
        sent["lunch"]["allSubmissions"].push_back({{"submissionId", "s2"}, {"pending", true}, {"time", 2}});
        std::optional<Cloud::BackendStatus> raid, save, submit;
        // Waits for the backend without running the queue, so the raid is done before the next
        // step starts, while its answer stays undelivered until the waits below.
        auto doRaid = [&] {
            bob.backend->Set(record, raided.dump(), [&](const Cloud::BackendStatus& s) { raid = s; });
            bob.WaitForIdle();
        };
        auto doSave = [&] {
            ann.backend->Set(record, saved.dump(), [&](const Cloud::BackendStatus& s) { save = s; });
            ann.backend->Set(questRecord, sent.dump(), [&](const Cloud::BackendStatus& s) { submit = s; });
            ann.WaitForIdle();
        };
        // Lands before ann's submission in both rounds. Her copy still shows s1 as pending and has
        // no reply, so storing it as it stands would undo the reviewer's answer.
        Reply(questRecord);
        if (raidFirst) {
            doRaid();
            doSave();
        } else {
            doSave();
            doRaid();
        }
        // The queues run again from here on, and each client has to run its own to get its
        // answers.
        ASSERT_TRUE(bob.Until([&] { return raid.has_value(); }));
        ASSERT_TRUE(ann.Until([&] { return save.has_value() && submit.has_value(); }));
        EXPECT_TRUE(raid->Ok()) << raid->error;
        EXPECT_TRUE(save->Ok()) << save->error;
        EXPECT_TRUE(submit->Ok()) << submit->error;

        // Coin 1050 and building level 2 come from the save and shield 1 from the raid, whichever
        // was first.
        Json expected = village;
        expected["coin"] = 1050;
        expected["shield"] = 1;
        expected["areas"][0]["buildings"][1]["level"] = 2;
        // The raid's notice is in the victim's menu, which the save kept as well.
        expected["menu"] = {
            {"revenge", {{{"playerName", ""}, {"playerId", bobId}, {"attackTime", 0}}}},
            {"inbox",
             {{"unreadMessages", {{{"message", "A friend raided your village and broke a shield"}, {"link", ""}}}},
              {"unreadCount", 1}}}};
        // The time of the attack differs from run to run, so it is set to 0 before comparing. A
        // record without a menu, or no record at all, passes through unchanged.
        const auto timeless = [](Json value) {
            if (value.contains("menu")) value["menu"]["revenge"][0]["attackTime"] = 0;
            return value;
        };
        EXPECT_EQ(timeless(Parsed(Stored(record))), expected);
        // Both changes to the list have to be there: s1 is no longer pending, as the reviewer left
        // it, and s2 follows it, as ann sent it.
        Json answered = quests;
        answered["lunch"]["allSubmissions"][0]["pending"] = false;
        answered["lunch"]["allSubmissions"].push_back({{"submissionId", "s2"}, {"pending", true}, {"time", 2}});
        answered["lunch"]["unseenReplies"] = Json::array({{{"submissionId", "s1"}, {"text", "Well done"}}});
        EXPECT_EQ(Parsed(Stored(questRecord)), answered);
        // The game ends up showing what is stored. Local backends on one file in one process tell
        // only their own subscribers, so there a raid after the save stays unseen by this client.
        if (kind == Kind::Rest || raidFirst) {
            // Waits for the last value and not for a certain number of them, since the values in
            // between depend on the order of the writes.
            ASSERT_TRUE(ann.Until([&] { return timeless(Parsed(annSees.Last())) == expected; }))
                << annSees.Last().value_or("none");
        }
    }
}

// Two devices of one player each add coins to the value they both saw: both additions count,
// and of the two spin moments the later write's stays.
TEST_P(SameMoment, TwoDevicesAddingCoinsAtOnceBothCount) {
    Client& phone = NewClient("phone");
    const std::string id = SignUp(phone, "ann@example.com");
    Client& tablet = NewClient("tablet");
    // The same account on a second device, so both writes are allowed and differ only in what each
    // device last saw.
    SignIn(tablet, "ann@example.com");
    const std::string record = "PlayerData/" + id;
    const Json start = {{"coin", 100}, {"spinTime", 1}, {"playerName", "ann"}};
    ASSERT_TRUE(phone.Set(record, start.dump()).Ok());
    Received phoneSees, tabletSees;
    Subscribe(phone, record, phoneSees);
    Subscribe(tablet, record, tabletSees);
    // The tablet has to have seen 100 coins before the phone's write, or its own change would be
    // counted from another start.
    ASSERT_TRUE(tablet.Until([&] { return Parsed(tabletSees.Last()) == start; }));
    phone.Settle();

    std::optional<Cloud::BackendStatus> phoneSaved, tabletSaved;
    Json spun = start;
    // The phone adds 50 to the 100 it saw.
    spun["coin"] = 150;
    spun["spinTime"] = 2;
    phone.backend->Set(record, spun.dump(), [&](const Cloud::BackendStatus& s) { phoneSaved = s; });
    // Makes the phone's write the earlier one, which decides whose spinTime is kept.
    phone.WaitForIdle();
    // Built from the starting value although 150 is stored by now: the tablet's queue has not been
    // run, so the game there still shows 100 and adds 30 to it.
    Json won = start;
    won["coin"] = 130;
    won["spinTime"] = 3;
    tablet.backend->Set(record, won.dump(), [&](const Cloud::BackendStatus& s) { tabletSaved = s; });
    tablet.WaitForIdle();
    ASSERT_TRUE(phone.Until([&] { return phoneSaved.has_value(); }));
    ASSERT_TRUE(tablet.Until([&] { return tabletSaved.has_value(); }));
    EXPECT_TRUE(phoneSaved->Ok()) << phoneSaved->error;
    EXPECT_TRUE(tabletSaved->Ok()) << tabletSaved->error;

    // 100 + 50 + 30 makes 180, where keeping the last write as sent would leave 130. spinTime is
    // not added up: the tablet's 3 replaces the phone's 2.
    const Json expected = {{"coin", 180}, {"spinTime", 3}, {"playerName", "ann"}};
    EXPECT_EQ(Parsed(Stored(record)), expected);
    EXPECT_TRUE(tablet.Until([&] { return Parsed(tabletSees.Last()) == expected; }))
        << tabletSees.Last().value_or("none");
    // Local backends on one file in one process tell only their own subscribers.
    if (kind == Kind::Rest) {
        EXPECT_TRUE(phone.Until([&] { return Parsed(phoneSees.Last()) == expected; }))
            << phoneSees.Last().value_or("none");
    }
}

// The player takes the reward of the first reply while the reviewer answers the second meal:
// the emptied reply list is stored without the taken reply, and the new one stays waiting.
TEST_P(SameMoment, AReplyGivenWhileTheRewardIsTakenStays) {
    Client& ann = NewClient("ann");
    const std::string annId = SignUp(ann, "ann@example.com");
    const std::string questRecord = "PlayerQuestData/" + annId;
    const Json first = {{"submissionId", "s1"}, {"text", "first"}};
    const Json second = {{"submissionId", "s2"}, {"text", "second"}};
    const Json quests = {{"dinner",
                          {{"allSubmissions",
                            {{{"submissionId", "s1"}, {"pending", false}, {"time", 1}},
                             {{"submissionId", "s2"}, {"pending", true}, {"time", 2}}}},
                           {"unseenReplies", {first}},
                           {"firebase_anchor", ""}}}};
    ASSERT_TRUE(ann.Set(questRecord, quests.dump()).Ok());
    Received annQuests;
    Subscribe(ann, questRecord, annQuests);
    // Ann's view now has s1 answered, its reply unseen and s2 still pending. Her next write starts
    // from that.
    ann.Settle();

    // The same read, change and tagged write as in Reply, but here the second submission is
    // answered and its reply is added to the list instead of replacing it.
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 10) << "the reply was never written";
        Core::Result<std::optional<std::string>> now = Operator().Get(Core::Identity::Admin(), questRecord);
        ASSERT_TRUE(now.Ok()) << now.error;
        Json record = Parsed(now.value);
        record["dinner"]["allSubmissions"][1]["pending"] = false;
        record["dinner"]["unseenReplies"].push_back(second);
        if (Operator().SetTagged(Core::Identity::Admin(), questRecord, record.dump(), Core::ETagOf(now.value)).Ok())
            break;
    }
    Json taken = quests;
    // Ann empties the list she saw, which held only the first reply. Her queue has not run since,
    // so she does not know of the second, and her copy also still has s2 as pending.
    taken["dinner"]["unseenReplies"] = Json::array();
    std::optional<Cloud::BackendStatus> take;
    ann.backend->Set(questRecord, taken.dump(), [&](const Cloud::BackendStatus& s) { take = s; });
    ASSERT_TRUE(ann.Until([&] { return take.has_value(); }));
    EXPECT_TRUE(take->Ok()) << take->error;

    // The emptied list counts as taking away the first reply, so the second stays, and s2 keeps
    // the reviewer's false against the true in ann's copy.
    Json expected = quests;
    expected["dinner"]["allSubmissions"][1]["pending"] = false;
    expected["dinner"]["unseenReplies"] = Json::array({second});
    EXPECT_EQ(Parsed(Stored(questRecord)), expected);
    // Needs no check of the transport: ann herself writes last, and her own subscription is told
    // of that on both.
    ASSERT_TRUE(ann.Until([&] { return Parsed(annQuests.Last()) == expected; })) << annQuests.Last().value_or("none");
}

INSTANTIATE_TEST_SUITE_P(Transports, SameMoment, testing::Values(Kind::Local, Kind::Rest), KindName);

// Only the network breaks: these run on the rest transport.
struct Network : TransportFixture {
    // Takes the common options and changes only how long a stream may stay silent before the
    // client gives it up.
    Cloud::RestBackendOptions RestOptions(const std::filesystem::path& profile) const override {
        Cloud::RestBackendOptions options = TransportFixture::RestOptions(profile);
        options.streamSilence = silence;
        return options;
    }
    // Has to be longer than the gap between the server's keep-alives, or healthy streams would be
    // closed too. The log text expected below names 3 s, so the two change together.
    std::chrono::milliseconds silence{3000};
};

TEST_P(Network, AStreamTheServerDroppedComesBackWithTheValueNow) {
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "ann@example.com");
    ASSERT_TRUE(ann.Set("PlayerData/" + id, R"({"coin": 1})").Ok());
    Received received;
    Subscribe(ann, "PlayerData/" + id, received);

    // Ends the process without a farewell, so the client finds out from the broken connection.
    server->Kill();
    // Changed while the server was away, behind every client's back.
    ASSERT_TRUE(Operator().Set(Core::Identity::Admin(), "PlayerData/" + id, R"({"coin": 2})").Ok());
    std::string said;
    // The clients keep the address they were opened with, so they can only return if the server
    // comes back at the same one.
    ASSERT_TRUE(server->Start(said)) << said;
    EXPECT_TRUE(ann.Until([&] { return Parsed(received.Last()) == Json::parse(R"({"coin": 2})"); }))
        << "the reopened stream delivers the value it finds";
    // The value found on reopening could come from a single read. A later change by another device
    // shows that the stream is live again.
    Client& tablet = NewClient("tablet");
    SignIn(tablet, "ann@example.com");
    ASSERT_TRUE(tablet.Set("PlayerData/" + id, R"({"coin": 3})").Ok());
    EXPECT_TRUE(ann.Until([&] { return Parsed(received.Last()) == Json::parse(R"({"coin": 3})"); }));
}

TEST_P(Network, ASilentStreamIsNoticedAndOpenedAgain) {
    Engine::LogCapture logs(log);
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "ann@example.com");
    Received received;
    Subscribe(ann, "PlayerData/" + id, received);
    // Sleeps 3.5 s, longer than the 3 s limit, while no data changes. Only the keep-alives can
    // stop the client from ending the stream.
    std::this_thread::sleep_for(silence + milliseconds(500));
    EXPECT_FALSE(logs.ContainsPart(Engine::LogLevel::Info, "nothing arrived")) << "keep-alives keep it open";

    // A frozen server keeps its connections open but sends nothing, so no error tells the client;
    // it has to notice the silence itself. The 4.5 s wait leaves it 1.5 s beyond its limit.
    server->Freeze();
    std::this_thread::sleep_for(silence + milliseconds(1500));
    server->Thaw();
    EXPECT_TRUE(logs.ContainsPart(Engine::LogLevel::Info,
                                  "the stream of PlayerData/" + id + " ended (nothing arrived for 3 s)"));
    // A change made by another device after the thaw reaches ann only if her client opened a new
    // stream.
    Client& tablet = NewClient("tablet");
    SignIn(tablet, "ann@example.com");
    ASSERT_TRUE(tablet.Set("PlayerData/" + id, R"({"coin": 4})").Ok());
    EXPECT_TRUE(ann.Until([&] { return Parsed(received.Last()) == Json::parse(R"({"coin": 4})"); }));
}

TEST_P(Network, WritesMadeOfflineReachTheBackendInOrder) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "the game restarts before the server is back" : "the game keeps running");
        const std::string device = restart ? "restarted" : "running";
        // A pointer and not a reference, because the restart below puts a new client in its place.
        Client* ann = &NewClient(device);
        const std::string id = SignUp(*ann, device + "@example.com");
        ASSERT_TRUE(ann->Set("PlayerData/" + id, R"({"coin": 1})").Ok());
        Received received;
        Subscribe(*ann, "PlayerData/" + id, received);
        ann->Settle();

        server->Kill();
        std::optional<Cloud::BackendStatus> last;
        // Three writes to two paths, with PlayerData written twice. Only the last has a callback,
        // so `last` stands for the newest write.
        ann->backend->Set("PlayerData/" + id, R"({"coin": 2})");
        ann->backend->Set("PlayerQuestData/" + id, R"({"firebase_anchor": "x"})");
        ann->backend->Set("PlayerData/" + id, R"({"coin": 3})", [&](const Cloud::BackendStatus& s) { last = s; });
        ann->Settle();
        EXPECT_FALSE(last) << "not confirmed while the server is away";
        // Read while the server is still down: the newest value already has to be on disk, as a
        // restart loses everything held only in memory.
        std::ifstream kept(folder / ("device-" + device) / Cloud::PendingWrites::FileName);
        std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_NE(keptText.find("\"coin\":3"), std::string::npos) << keptText;
        if (restart) {
            // The client and its callbacks end here, so `last` stays empty in this round and the
            // stored value has to show the outcome instead. The same name gives the new client the
            // folder with the kept writes.
            DropClient(*ann);
            ann = &NewClient(device);
        }
        std::string said;
        ASSERT_TRUE(server->Start(said)) << said;
        if (!restart) {
            ASSERT_TRUE(ann->Until([&] { return last.has_value(); }));
        }
        // Asks the database and not the client, which works in both rounds. Coin 3 has to be the
        // one that stays; sending the writes out of order could leave 2.
        ASSERT_TRUE(
            ann->Until([&] { return Stored("PlayerData/" + id) == R"({"coin":3})"; }, std::chrono::seconds(15)));
        EXPECT_EQ(Stored("PlayerQuestData/" + id), R"({"firebase_anchor":"x"})");
        if (!restart) { EXPECT_TRUE(last->Ok()) << last->error; }
        ann->Settle();
        // The restarted client was not signed in by the test, so its user can only come from the
        // session kept in its profile folder.
        EXPECT_EQ(ann->backend->CurrentUser() ? ann->backend->CurrentUser()->id : "", id) << "the session came back";
    }
}

// Only Rest is listed, as these tests stop, freeze and restart a server that the local transport
// does not have.
INSTANTIATE_TEST_SUITE_P(Rest, Network, testing::Values(Kind::Rest), KindName);

// Sessions that end while the game runs: renewed before the token runs out, and the streams
// the server revoked at the renewal opened again without losing a change.
struct ShortSessions : TransportFixture {
    // Replaces the fixture's options instead of adding to them. Sessions of ten seconds are short
    // enough for the test below to outlast one.
    std::vector<std::string> ServerOptions() const override { return {"--keep-alive", "1", "--session-seconds", "10"}; }
};

TEST_P(ShortSessions, TheSessionIsRenewedBeforeItEnds) {
    Client& ann = NewClient("ann");
    const std::string id = SignUp(ann, "ann@example.com");
    Received received;
    Subscribe(ann, "PlayerData/" + id, received);
    Client& tablet = NewClient("tablet");
    SignIn(tablet, "ann@example.com");
    // Fourteen rounds of at least a second each outlast a ten-second session, so both devices have
    // to renew while in use: the tablet to go on writing, ann to go on receiving. Checking each
    // round shows at which second a change was lost.
    for (int coin = 1; coin <= 14; ++coin) {
        ASSERT_TRUE(tablet.Set("PlayerData/" + id, Json{{"coin", coin}}.dump()).Ok()) << "at second " << coin;
        ASSERT_TRUE(ann.Until([&] { return Parsed(received.Last()) == Json{{"coin", coin}}; })) << "at second " << coin;
        std::this_thread::sleep_for(milliseconds(1000));
    }
    // Ann's first write since signing up, more than one session length ago, so it needs a renewed
    // token and not just an open stream.
    EXPECT_TRUE(ann.Set("PlayerData/" + id, R"({"coin": 20})").Ok()) << "the renewed session still writes";
}

INSTANTIATE_TEST_SUITE_P(Rest, ShortSessions, testing::Values(Kind::Rest), KindName);

// The server's answers go astray on their way back through a proxy.
struct LostAnswers : TransportFixture {
    // The server has to run first, since the proxy is made with its port: for an address ending in
    // :8080, the text after the last colon gives 8080.
    void SetUp() override {
        TransportFixture::SetUp();
        const std::string& address = server->Address();
        proxy =
            std::make_unique<DroppingProxy>(static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1))));
    }
    void TearDown() override {
        // The fixture ends the clients first, so the proxy they are connected to outlives them.
        TransportFixture::TearDown();
        proxy.reset();
    }
    Cloud::RestBackendOptions RestOptions(const std::filesystem::path& profile) const override {
        Cloud::RestBackendOptions options = TransportFixture::RestOptions(profile);
        // Clients talk to the proxy instead of the server. Operator and Stored still read the
        // database file and are not touched by lost answers.
        options.address = proxy->Address();
        return options;
    }
    std::unique_ptr<DroppingProxy> proxy;
};

TEST_P(LostAnswers, AChangeWhoseAnswerWasLostIsMadeOnce) {
    struct Case {
        const char* what;
        bool idsReachTheServer;
        bool restart;  // the game restarts before it could send the write again
    };
    // Covers both ways a repeated write can meet the server, with its id and without, each with
    // the game running on and with it restarted. What was stored must be the same in all four.
    for (const Case& given : {Case{"ids", true, false}, Case{"no-ids", false, false}, Case{"ids-restart", true, true},
                              Case{"no-ids-restart", false, true}}) {
        SCOPED_TRACE(given.what);
        // Set in each round, because one proxy serves them all and would otherwise keep the choice
        // of the round before.
        proxy->StripWriteIds(!given.idsReachTheServer);
        const std::string device = given.what;
        Client* ann = &NewClient(device);
        const std::string id = SignUp(*ann, device + "@example.com");
        const std::string path = "PlayerData/" + id;
        ASSERT_TRUE(ann->Set(path, R"({"coin": 2000})").Ok());
        Received received;
        Subscribe(*ann, path, received);
        // The client has to know of the 2000 coins first, so that the write below is a change of
        // -400 against a value it has seen.
        ASSERT_TRUE(ann->Until([&] { return Parsed(received.Last()) == Json{{"coin", 2000}}; }));

        // A 400-coin upgrade: the server stores it, and its answer is lost.
        const int droppedBefore = proxy->AnswersDropped();
        proxy->DropNextWriteAnswer(given.restart);
        if (given.restart) {
            ann->backend->Set(path, R"({"coin": 1600})");
            // Waits until the answer has been dropped, so that the game ends after the server got
            // the write but before the client could learn of it.
            ASSERT_TRUE(ann->Until([&] { return proxy->AnswersDropped() > droppedBefore; }));
            DropClient(*ann);
            proxy->ComeBack();
            ann = &NewClient(device);
            // The first sending already stored 1600, so this may hold at once and does not show
            // that the write was sent again.
            ASSERT_TRUE(ann->Until([&] { return Stored(path) == R"({"coin":1600})"; }));
            ann->Settle();
            // The emptied file of pending writes does show it: the new client sent the kept write
            // and got its answer. The file is opened afresh on each pass to see its present state.
            ASSERT_TRUE(ann->Until([&] { return Cloud::PendingWrites(folder / ("device-" + device), log).Empty(); }));
        } else {
            // Returns only when an answer gets through, so the client has sent the write again by
            // then and the caller sees a plain success.
            ASSERT_TRUE(ann->Set(path, R"({"coin": 1600})").Ok());
            ann->Settle();
            EXPECT_EQ(Parsed(received.Last()), (Json{{"coin", 1600}}));
        }
        // Exactly one answer was lost, so the round did meet the case it is about, and met it
        // once.
        EXPECT_EQ(proxy->AnswersDropped(), droppedBefore + 1);
        // Taking the 400 coins off twice would leave 1200. 1600 shows that the repeated write was
        // not counted as a second change.
        EXPECT_EQ(Stored(path), R"({"coin":1600})");
    }
}

// Rest only, since the proxy stands between a client and a server and the local transport has
// neither connection nor answer to lose.
INSTANTIATE_TEST_SUITE_P(Rest, LostAnswers, testing::Values(Kind::Rest), KindName);

}  // namespace
}  // namespace TransportTests
