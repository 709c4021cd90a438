// Profile pictures: fetched from the address in the player's record on the first frame and
// after each new address, or from a row's own address; what stays shown when a fetch fails.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "RaidFixture.h"
#include "engine/Image.h"
#include "engine/ImageCodec.h"
#include "engine/InputField.h"
#include "engine/Sprite.h"
#include "raid/ProfilePicture.h"
#include "support/TestFolder.h"
#include "village/ProfPicWatcher.h"

namespace RaidTests {
namespace {

// Serves pictures from local files of differing sizes, so that a test can tell by width and height
// which one an element is showing.
class ProfilePictureTest : public RaidScene {
protected:
    std::filesystem::path folder = TestSupport::FreshTestFolder();

    // A picture file of that size; its file:// address.
    std::string PictureFile(const std::string& name, int width, int height) {
        // Four bytes per pixel, all set to 200: a picture of 4 by 3 takes 48 bytes. The product is
        // formed in int before the cast, which is ample for the sizes used here.
        Engine::Picture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 4), 200)};
        const std::filesystem::path path = folder / name;
        EXPECT_TRUE(Engine::SavePng(picture, path));
        return "file://" + path.string();
    }
    std::string TextFile(const std::string& name) {
        const std::filesystem::path path = folder / name;
        std::ofstream(path) << "<html>not a picture</html>";
        return "file://" + path.string();
    }
    // The test's own pictures are local files.
    static void AllowFiles(ProfilePicture& picture) { picture.allowedSchemes.insert("file"); }

    // Makes an element that already shows a default sprite, so a failed fetch has something to
    // keep. Without a watcher it follows no record and loads just what SetImage gives it. The file
    // scheme is allowed before any frame runs here.
    ProfilePicture& Element(ProfPicWatcher* watcher = nullptr) {
        ProfilePicture* picture = nullptr;
        runtime.Build([&] {
            Engine::Node* node = runtime.CreateNode("Picture");
            node->AddRect();
            node->AddComponent<Engine::Image>()->sprite = runtime.LoadSprite("Raid/avatar");
            picture = node->AddComponent<ProfilePicture>();
            picture->watcher = watcher;
        });
        AllowFiles(*picture);
        return *picture;
    }
    static Engine::SpritePtr Shown(const ProfilePicture& picture) {
        return picture.GetNode()->GetComponent<Engine::Image>()->sprite;
    }
    // Frames until the downloads are over (or two seconds of waiting have passed).
    bool Idle(std::initializer_list<const ProfilePicture*> pictures) {
        for (int i = 0; i < 400; ++i) {
            // A frame runs before the first check, so that a download just asked for can start and
            // is not mistaken for idleness. The real sleep between checks gives it time to
            // progress, which stepping the game clock alone would not.
            runtime.Step(0.02f);
            bool idle = true;
            for (const ProfilePicture* p : pictures) idle = idle && !p->DownloadRunning() && !p->isDownloadingImage;
            if (idle) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    int Warnings(const std::string& part) const {
        int count = 0;
        for (const Engine::LogLine& line : logs.Lines())
            count += line.level == Engine::LogLevel::Warning && line.text.find(part) != std::string::npos;
        return count;
    }
    ProfilePicture& ProfileWindowPicture() {
        return *runtime.FindByPath("GameRoot/Canvas/PlayerInfoWnd/Board/ProfilePicture", true)
                    ->GetComponent<ProfilePicture>();
    }
};

TEST_F(ProfilePictureTest, TheStoredPictureIsFetchedOnceWhenTheElementFirstRuns) {
    Record()->PPURL = PictureFile("me.png", 4, 3);
    ProfilePicture& picture = ProfileWindowPicture();
    // This must come before the window opens, because the element fetches the stored address on
    // its first frame and would otherwise refuse the file.
    AllowFiles(picture);
    const Engine::SpritePtr avatar = Shown(picture);
    ASSERT_TRUE(Press("OpenPlayerInfoWnd"));
    runtime.Step(0.02f);
    EXPECT_TRUE(picture.DownloadRunning());
    ASSERT_TRUE(Idle({&picture}));
    ASSERT_NE(Shown(picture), avatar);
    EXPECT_EQ(Shown(picture)->width, 4);
    EXPECT_EQ(Shown(picture)->height, 3);
    for (int i = 0; i < 10; ++i) {
        runtime.Step(0.02f);
        EXPECT_FALSE(picture.DownloadRunning()) << "no second download without a new address";
    }
}

TEST_F(ProfilePictureTest, ANewAddressIsSavedAndEveryElementFollowingTheWatcherShowsIt) {
    ProfilePicture& window = ProfileWindowPicture();
    AllowFiles(window);
    ASSERT_TRUE(Press("OpenPlayerInfoWnd"));
    ProfilePicture& other = Element(window.watcher);
    // The first fetches are waited out, so that what follows is caused by the new address alone.
    ASSERT_TRUE(Idle({&window, &other}));
    const std::string address = PictureFile("new.png", 5, 2);
    auto* field =
        runtime.FindByPath("GameRoot/Canvas/PlayerInfoWnd/PictureBar/InputPicture")->GetComponent<Engine::InputField>();
    field->SetTextAndNotify(address);
    ASSERT_TRUE(Press("SetProfilePic"));
    EXPECT_EQ(field->GetText(), "");
    // Both elements share this watcher, and one press must count as one change. Each then fetches
    // the picture for itself, which the width of 5 confirms.
    EXPECT_EQ(window.watcher->changeCount, 1);
    ASSERT_TRUE(Idle({&window, &other}));
    for (const ProfilePicture* p : {&window, &other}) {
        ASSERT_TRUE(Shown(*p));
        EXPECT_EQ(Shown(*p)->width, 5);
    }
    Settle();
    EXPECT_EQ(Stored().PPURL, address);
}

TEST_F(ProfilePictureTest, AFailedFetchKeepsTheDefaultPictureAndLogsOneLine) {
    // The cases fail at different points: a file that is absent, content that is no picture, a
    // picture one pixel wider than the limit, and two schemes that are not among those allowed.
    const std::string cases[] = {
        "file://" + (folder / "missing.png").string(),
        TextFile("page.html"),
        PictureFile("wide.png", ProfilePicture::MaxSide + 1, 1),
        "ftp://pictures.example.com/me.png",
        "javascript:alert(1)",
    };
    for (const std::string& address : cases) {
        SCOPED_TRACE(address);
        // A new element for each address starts from the default sprite, so one case cannot hide
        // the result of another.
        ProfilePicture& picture = Element();
        const Engine::SpritePtr avatar = Shown(picture);
        const int before = Warnings("ProfilePicture");
        picture.SetImage(address);
        ASSERT_TRUE(Idle({&picture}));
        EXPECT_EQ(Shown(picture), avatar);
        EXPECT_EQ(Warnings("ProfilePicture"), before + 1);
    }
}

TEST_F(ProfilePictureTest, AnAddressGivenDuringADownloadIsFetchedWhenItEnds) {
    ProfilePicture& picture = Element();
    picture.SetImage(PictureFile("first.png", 3, 3));
    // One frame starts the first download. Without it the second address would arrive before
    // anything was running, and the test would miss the case it is about.
    runtime.Step(0.02f);
    ASSERT_TRUE(picture.DownloadRunning());
    picture.SetImage(PictureFile("second.png", 6, 1));
    ASSERT_TRUE(Idle({&picture}));
    ASSERT_TRUE(Shown(picture));
    // The first picture is 3 wide and the second 6, so 6 proves that the later address was
    // remembered. It also needs the element to stay busy between the two downloads, or Idle would
    // return too early.
    EXPECT_EQ(Shown(picture)->width, 6);
}

}  // namespace
}  // namespace RaidTests
