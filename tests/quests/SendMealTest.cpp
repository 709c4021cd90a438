/*
 * Plays through sending a meal from the quest page, by photo or by note, up to the submissions,
 * energy, panels and tips that result. A send button reads its input from the node in GO, refuses
 * a second send of the same kind for the same meal that day, and otherwise files a submission
 * through the game root and shows the panels. A photo is filed first as a placeholder, and the
 * finished upload hands its address back to the game root, which adds the real entry. Tests that
 * need a picture must choose it before the camera view is shown, which OpenCamera does.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "QuestFixture.h"
#include "cloud/UploadImage.h"
#include "engine/Image.h"
#include "engine/ImageCodec.h"
#include "engine/InputField.h"
#include "quests/PhotoTaken.h"
#include "quests/QuestSubmissionHijacker.h"
#include "quests/WebcamTest.h"
#include "village/UIButtonScript.h"

namespace {

using namespace QuestTesting;
namespace fs = std::filesystem;

// The send controls of the quest page: the note field, the camera view with its shutter and
// hint, and the three panels a send shows. File storage is on, so photos upload.
struct SendMealTest : QuestScene {
    fs::path folder;
    UIButtonScript* photoButton = nullptr;
    UIButtonScript* noteButton = nullptr;
    Engine::Node* confirmation = nullptr;
    Engine::Node* reward = nullptr;
    Engine::Node* photoPanel = nullptr;
    Engine::Node* view = nullptr;
    Engine::Node* shutter = nullptr;
    Engine::Node* hint = nullptr;
    Engine::Node* dropHint = nullptr;
    WebcamTest* camera = nullptr;
    Engine::InputField* note = nullptr;
    // Four bytes for each of 4 x 2 pixels, 32 in all. The photo is twice as wide as high, so the
    // tests can tell a fitted shape from a square box.
    Engine::Picture meal{4, 2, std::vector<uint8_t>(4 * 2 * 4, 200)};

    // The folder is named after the test and emptied first, so files from an earlier run can't
    // satisfy the checks that a file exists. The profile folder is set here because the
    // constructor runs before any SetUp.
    SendMealTest() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(testing::TempDir()) / "mv_send_meal" / test->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        profileFolder = folder / "profile";
    }

    void SetUp() override {
        QuestScene::SetUp();
        if (HasFatalFailure()) return;
        // The uploader reports the address of a finished photo to this function, which is how the
        // placeholder is followed by the real entry.
        Cloud::InstallImageUploader(*local, GameRoot::ReceiveUploadImageURL);
        ASSERT_TRUE(Engine::SavePng(meal, folder / "meal.png"));
        runtime.Build([&] {
            Engine::Node* page = runtime.CreateNode("Page");
            confirmation = page->CreateChild("Confirmation");
            auto* hijacker = confirmation->AddComponent<QuestSubmissionHijacker>();
            hijacker->text = confirmation->CreateChild("Text")->AddComponent<Engine::Text>();
            // The panels start hidden, so seeing one active later proves that a send showed it.
            confirmation->SetActive(false);
            reward = page->CreateChild("Reward");
            // Earned() reads the fifth part, index 4, so there must be at least five.
            for (int i = 0; i < 5; ++i) reward->CreateChild("Part" + std::to_string(i))->AddComponent<Engine::Text>();
            reward->SetActive(false);
            photoPanel = page->CreateChild("PhotoPanel");
            Engine::Node* preview = photoPanel->CreateChild("Preview");
            // The box is square, and a 4 x 2 photo fitted into it becomes 400 x 200.
            preview->AddRect().sizeDelta = {400, 400};
            preview->AddComponent<Engine::Image>();
            preview->AddComponent<PhotoTaken>();
            photoPanel->SetActive(false);

            view = page->CreateChild("CameraView");
            Engine::Node* feed = view->CreateChild("Feed");
            feed->AddRect().sizeDelta = {600, 600};
            feed->AddComponent<Engine::Image>();
            shutter = view->CreateChild("Shutter");
            hint = view->CreateChild("Hint");
            hint->AddComponent<Engine::Text>();
            hint->SetActive(false);
            dropHint = view->CreateChild("DropHint");
            dropHint->SetActive(false);
            camera = feed->AddComponent<WebcamTest>();
            camera->dropHint = dropHint;
            camera->button = shutter;
            camera->noCameraHint = hint;
            // The view is hidden once wired, so a test decides when the camera starts by showing
            // it.
            view->SetActive(false);

            Engine::Node* field = page->CreateChild("Note");
            note = field->AddComponent<Engine::InputField>();

            // Both buttons get the same root, folder and panels; they differ in GO, the feed for
            // photos and the note field for notes.
            for (UIButtonScript** button : {&photoButton, &noteButton}) {
                *button = page->CreateChild("Button")->AddComponent<UIButtonScript>();
                (*button)->gameRoot = root;
                (*button)->folder = folder.string();
                (*button)->enableThese = {confirmation, reward, photoPanel};
            }
            photoButton->GO = feed;
            noteButton->GO = field;
        });
        // Tips left from building the scene would break the checks that compare the whole queue.
        Tips().clear();
    }

    std::string Confirmation() const { return confirmation->Child(0)->GetComponent<Engine::Text>()->text; }
    std::string Earned() const { return reward->Child(4)->GetComponent<Engine::Text>()->text; }

    // The picture is set before the view is shown, because the camera looks for a feed as soon as
    // the view becomes active.
    void OpenCamera() {
        ASSERT_TRUE(runtime.GetWebCamera().SetImageFile(folder / "meal.png"));
        view->SetActive(true);
    }
};

TEST_F(SendMealTest, ASecondLunchPhotoOnOneDayIsRefusedWithTheTipWhileANoteIsStillAcceptedOnce) {
    Record()->energy = 2;  // room for what the meals earn
    OpenCamera();
    root->lastActiveQuest = 2;
    // The one entry seen right after this is the placeholder; the test doesn't wait for the
    // upload.
    photoButton->SendPhoto();
    EXPECT_EQ(Submissions(QuestType::Lunch).size(), 1u);
    EXPECT_TRUE(Tips().empty());

    photoButton->SendPhoto();
    EXPECT_EQ(Submissions(QuestType::Lunch).size(), 1u);
    EXPECT_EQ(Tips(), std::deque<std::string>{"Photo already sent to the Lunch mailbox."});

    // Notes have a limit of their own, so the photo already sent for lunch doesn't block this one.
    note->SetTextWithoutNotify("bean soup");
    noteButton->SendNote();
    EXPECT_EQ(Submissions(QuestType::Lunch).size(), 2u);
    EXPECT_EQ(Submissions(QuestType::Lunch).back().text, "bean soup");
    // The refused note leaves the count at 2, and its tip joins the photo's tip in the queue, so
    // the last one is checked.
    noteButton->SendNote();
    EXPECT_EQ(Submissions(QuestType::Lunch).size(), 2u);
    EXPECT_EQ(Tips().back(), "Text already sent to the Lunch mailbox.");

    // The limit is also kept per meal. The field was emptied by the lunch note, so dinner gets an
    // empty note, which is accepted.
    root->lastActiveQuest = 3;  // another meal is still open
    noteButton->SendNote();
    EXPECT_EQ(Submissions(QuestType::Dinner).size(), 1u);
}

TEST_F(SendMealTest, APhotoAddsFourEnergyAndAPendingPlaceholderAtOnceThenTheUploadedPhoto) {
    OpenCamera();
    EXPECT_TRUE(shutter->ActiveSelf());
    root->lastActiveQuest = 1;
    Record()->energy = 2;
    // The energy goes from 2 to 6 at once, before the upload is done, matching the "4" on the
    // reward panel.
    photoButton->SendPhoto();

    EXPECT_EQ(Record()->energy, 6);
    ASSERT_EQ(Submissions(QuestType::Breakfast).size(), 1u);
    EXPECT_EQ(Submissions(QuestType::Breakfast)[0].submissionId, "None");
    EXPECT_EQ(Confirmation(), "Your submission will be evaluated in 24 hours.\n(1 pending submission)");
    EXPECT_TRUE(confirmation->ActiveSelf());
    EXPECT_TRUE(reward->ActiveSelf());
    EXPECT_EQ(Earned(), "4");
    EXPECT_TRUE(photoPanel->ActiveSelf());
    const auto* preview = photoPanel->Child(0)->GetComponent<Engine::Image>();
    ASSERT_TRUE(preview->sprite);
    EXPECT_EQ(preview->sprite->width, 4);
    EXPECT_EQ(photoPanel->Child(0)->GetRect()->sizeDelta, (Engine::Vec2{400, 200}));  // the photo's shape
    EXPECT_EQ(camera->_CaptureCounter, 1);
    EXPECT_TRUE(fs::exists(folder / "photo.png"));

    // Waits until the upload has added the second entry; the placeholder keeps its place at index
    // 0.
    Settle([&] { return Submissions(QuestType::Breakfast).size() == 2; });
    ASSERT_EQ(Submissions(QuestType::Breakfast).size(), 2u);
    const QuestSubmission& photo = Submissions(QuestType::Breakfast)[1];
    EXPECT_TRUE(photo.pending);
    ASSERT_TRUE(photo.imageUrl);
    // The name is the player id followed by a number, and the same name must turn up in the
    // photo's address and in the bucket folder.
    EXPECT_NE(photo.imageUrl->find(playerId + "1700000000.jpg"), std::string::npos) << *photo.imageUrl;
    // The list holds two entries but the count is 1, so a photo and its placeholder don't count
    // twice.
    EXPECT_EQ(root->GetSubmissions(1), 1);
    EXPECT_TRUE(fs::exists(profileFolder / "bucket" / (playerId + "1700000000.jpg")));
}

TEST_F(SendMealTest, WithTwoDinnerSubmissionsPendingANoteMakesTheConfirmationCountThree) {
    // Two are already pending, and the note just sent makes three. A note earns 1 energy where a
    // photo earns 4, so the record goes from 0 to 1.
    Submissions(QuestType::Dinner) = {Submission(true), Submission(true)};
    root->lastActiveQuest = 3;
    Record()->energy = 0;
    note->SetTextWithoutNotify("grilled fish");
    noteButton->SendNote();
    EXPECT_EQ(Confirmation(), "Your submission will be evaluated in 24 hours.\n(3 pending submissions)");
    EXPECT_EQ(Earned(), "1");
    EXPECT_EQ(Record()->energy, 1);
    EXPECT_EQ(note->GetText(), "");
    // The photo panel is in the button's list of panels too, yet a note must leave it hidden.
    EXPECT_FALSE(photoPanel->ActiveSelf());
    EXPECT_EQ(Submissions(QuestType::Dinner).back().text, "grilled fish");
}

TEST_F(SendMealTest, AnEmptyNoteIsSentLikeAnyOther) {
    // No quest is chosen and the field is never filled: the empty text goes to breakfast, the
    // quest active at the start.
    noteButton->SendNote();
    ASSERT_EQ(Submissions(QuestType::Breakfast).size(), 1u);
    EXPECT_EQ(Submissions(QuestType::Breakfast)[0].text, "");
}

TEST_F(SendMealTest, WithoutACameraTheViewSaysSoAndAPhotoSendsNothingButUsesUpTheDay) {
    // No picture was set beforehand, so the view opens without a feed. The shutter still shows,
    // along with both hints.
    view->SetActive(true);
    EXPECT_TRUE(camera->checkpermision);  // looked twice
    EXPECT_FALSE(camera->HasFeed());
    EXPECT_TRUE(shutter->ActiveSelf());
    EXPECT_TRUE(hint->ActiveSelf());
    EXPECT_EQ(hint->GetComponent<Engine::Text>()->text, WebcamTest::NoCameraHint);
    EXPECT_TRUE(dropHint->ActiveSelf());

    Record()->energy = 2;
    // With no feed there is no snapshot, so no energy, submission, panel or file may result. The
    // day's breakfast photo is marked as sent all the same.
    photoButton->SendPhoto();
    EXPECT_EQ(Record()->energy, 2);
    EXPECT_EQ(root->GetSubmissions(1), 0);
    EXPECT_FALSE(confirmation->ActiveSelf());
    EXPECT_FALSE(fs::exists(folder / "photo.png"));
    EXPECT_TRUE(prefs->HasLoggedInMealToday(QuestType::Breakfast, QuestSubmissionType::Photo));

    // A picture dropped meanwhile is taken by the open view at once.
    ASSERT_TRUE(runtime.GetWebCamera().UseDroppedPicture(folder / "meal.png"));
    // The open view notices the dropped picture on its next frame, without being closed and shown
    // again.
    runtime.Step(0.02f);
    EXPECT_TRUE(camera->HasFeed());
    EXPECT_FALSE(hint->ActiveSelf());
    EXPECT_FALSE(dropHint->ActiveSelf());
}

TEST_F(SendMealTest, TheFeedRunsWhileTheViewIsShownAndShowsThePictureInItsShape) {
    OpenCamera();
    Engine::Node* feed = camera->GetNode();
    EXPECT_TRUE(camera->HasFeed());
    EXPECT_EQ(camera->deviceName, Engine::WebCamera::PictureDeviceName);
    // The feed node is at full scale while a picture plays and at zero once the view is hidden, as
    // checked below.
    EXPECT_EQ(feed->LocalScale(), Engine::Vec3::One());
    ASSERT_TRUE(feed->GetComponent<Engine::Image>()->sprite);
    // The 4 x 2 picture fitted into the 600 x 600 box gives 600 x 300.
    EXPECT_EQ(feed->GetRect()->sizeDelta, (Engine::Vec2{600, 300}));
    EXPECT_FALSE(hint->ActiveSelf());
    // The drop hint is checked after a frame as well, so that the view's per-frame work can't
    // bring it back.
    runtime.Step(0.02f);
    EXPECT_FALSE(dropHint->ActiveSelf()) << "no call to drop a picture while one plays";

    // Hiding the view must stop the camera itself, not merely its picture. A snapshot asked for
    // afterwards returns false and leaves no file behind.
    view->SetActive(false);
    EXPECT_FALSE(runtime.GetWebCamera().IsPlaying());
    EXPECT_EQ(feed->LocalScale(), Engine::Vec3{});
    EXPECT_FALSE(shutter->ActiveSelf());
    EXPECT_FALSE(camera->TakeSnapshot((folder / "late.png").string()));
    EXPECT_FALSE(fs::exists(folder / "late.png"));
}

}  // namespace
