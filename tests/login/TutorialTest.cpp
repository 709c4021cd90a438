/*
 * Runs the tutorial screen against real picture files and checks its slides, captions, buttons and
 * rewinding. Each test builds a TutorialFixture with a chosen number of pictures, which writes
 * them to a temporary folder, starts a runtime on it, assembles the screen and steps one frame.
 * The test then clicks buttons and reads the slide index, picture name and texts.
 */
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/ImageCodec.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "login/Tutorial.h"

namespace {

// An assets folder whose "Tutorial Images" holds `count` pictures named 01 … in order.
std::filesystem::path MakeAssets(int count) {
    // The process id keeps test processes running side by side out of each other's folders.
    // Fixtures of one process with the same count share a name, so the folder is emptied before it
    // is filled.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("mv-tutorial-" + std::to_string(count) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / Tutorial::ImagesFolder);
    // Four bytes for each of the 2 × 2 pixels make the 16.
    Engine::Picture picture{2, 2, std::vector<uint8_t>(16, 255)};
    for (int i = 1; i <= count; ++i) {
        // The leading zero makes order by name equal order by number: without it "10" would sort
        // before "2".
        const std::string name = (i < 10 ? "0" : "") + std::to_string(i) + ".png";
        EXPECT_TRUE(Engine::SavePng(picture, folder / Tutorial::ImagesFolder / name));
    }
    return folder;
}

struct TutorialFixture {
    // withNext: the labelled next button and the slide number too.
    explicit TutorialFixture(int pictures, bool withNext = false) : assets(MakeAssets(pictures)), runtime(Options()) {
        screen = runtime.CreateNode("Tutorial");
        tutorial = screen->AddComponent<Tutorial>();
        tutorial->TutorialImageButton = screen->CreateChild("Picture")->AddComponent<Engine::Button>();
        // The image sits on the same node as the button, so the picture itself is what gets
        // tapped.
        tutorial->CurrentImageHolder = screen->Find("Picture")->AddComponent<Engine::Image>();
        tutorial->CloseButton = screen->CreateChild("Close")->AddComponent<Engine::Button>();
        tutorial->Description = screen->CreateChild("Description")->AddComponent<Engine::Text>();
        // Without withNext these three members are left unassigned, so most tests also show that
        // the tutorial works without them.
        if (withNext) {
            tutorial->NextButton = screen->CreateChild("Next")->AddComponent<Engine::Button>();
            tutorial->NextLabel = tutorial->NextButton->GetNode()->AddComponent<Engine::Text>();
            tutorial->PageLabel = screen->CreateChild("Page")->AddComponent<Engine::Text>();
        }
        // The parts must be assigned before this step, because the first frame loads the slides
        // and binds the buttons.
        runtime.Step(0.02f);
    }
    ~TutorialFixture() { std::filesystem::remove_all(assets); }

    Engine::RuntimeOptions Options() const {
        Engine::RuntimeOptions options;
        options.assetsFolder = assets;
        return options;
    }
    // A failed assertion here returns from Tap only; the calling test carries on.
    void Tap() { ASSERT_TRUE(tutorial->TutorialImageButton->Click()); }
    std::string ShownPicture() const {
        return tutorial->CurrentImageHolder->sprite ? tutorial->CurrentImageHolder->sprite->name : "";
    }

    // Must stay declared before `runtime`: members are initialised in declaration order, and
    // Options() reads this path while `runtime` is being constructed.
    std::filesystem::path assets;
    Engine::Runtime runtime;
    Engine::Node* screen = nullptr;
    Tutorial* tutorial = nullptr;
};

TEST(TutorialTest, TheFirstFrameLoadsTheSlidesWithTheFirstTextAndBindsTheButtons) {
    TutorialFixture f(3);
    ASSERT_EQ(f.tutorial->slides.size(), 3u);
    EXPECT_EQ(f.tutorial->slides[0].text, Tutorial::SlideTexts()[0]);
    EXPECT_TRUE(f.tutorial->slides[0].text.starts_with("Sign up using the mail."));
    EXPECT_EQ(f.tutorial->slides[2].image->name, "03");
    EXPECT_TRUE(f.tutorial->TutorialImageButton->onClick.IsBoundTo("NextImage"));
    EXPECT_TRUE(f.tutorial->CloseButton->onClick.IsBoundTo("Close"));
}

TEST(TutorialTest, EverySlideHasACaptionOfItsOwn) {
    TutorialFixture f(7);
    ASSERT_EQ(f.tutorial->slides.size(), 7u);
    std::vector<std::string> shown{f.tutorial->slides[0].text};  // the screen is set up showing the first
    // Six taps reach the seventh slide; one more would close the screen and rewind it.
    for (int i = 1; i < 7; ++i) {
        f.Tap();
        shown.push_back(f.tutorial->Description->text);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_FALSE(shown[i].empty()) << "slide " << i + 1;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(shown[i], shown[j]) << "slides " << j + 1 << " and " << i + 1;
    }
}

TEST(TutorialTest, TapsWalkThroughTheSlidesAndTheLastTapClosesAndRewinds) {
    TutorialFixture f(3);
    f.Tap();
    EXPECT_EQ(f.ShownPicture(), "02");
    f.Tap();
    EXPECT_EQ(f.ShownPicture(), "03");
    EXPECT_TRUE(f.screen->ActiveSelf());
    f.Tap();
    EXPECT_FALSE(f.screen->ActiveSelf());

    // No frame is stepped after reactivation, so the rewind must already be complete when the
    // screen is shown again.
    f.screen->SetActive(true);
    EXPECT_EQ(f.tutorial->currentIndex, 0);
    EXPECT_EQ(f.ShownPicture(), "01");
    EXPECT_EQ(f.tutorial->Description->text, Tutorial::SlideTexts()[0]);
}

// The way on is labelled: "Next" with the slide's number, "Close" on the last slide.
TEST(TutorialTest, TheNextButtonSaysWhereItLeads) {
    TutorialFixture f(3, true);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Next", "1 / 3"}, {"Next", "2 / 3"}, {"Close", "3 / 3"}};
    // The labels are read before each click: the first two clicks move to slides 2 and 3, and the
    // third closes the screen.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(f.tutorial->NextLabel->text, expected[i].first) << "slide " << i + 1;
        EXPECT_EQ(f.tutorial->PageLabel->text, expected[i].second) << "slide " << i + 1;
        ASSERT_TRUE(f.tutorial->NextButton->Click());
    }
    EXPECT_FALSE(f.screen->ActiveSelf()) << "the last slide's button closes";
    EXPECT_EQ(f.tutorial->NextLabel->text, "Next") << "rewound for the next showing";
}

TEST(TutorialTest, CloseOnAnySlideHidesAndRewinds) {
    TutorialFixture f(3);
    // Moves off the first slide, since otherwise an index of 0 after closing would not prove a
    // rewind.
    f.Tap();
    ASSERT_TRUE(f.tutorial->CloseButton->Click());
    EXPECT_FALSE(f.screen->ActiveSelf());
    EXPECT_EQ(f.tutorial->currentIndex, 0);
    EXPECT_EQ(f.ShownPicture(), "01");
}

TEST(TutorialTest, WithoutPicturesATapOnlyHides) {
    TutorialFixture f(0);
    EXPECT_TRUE(f.tutorial->slides.empty());
    f.Tap();
    EXPECT_FALSE(f.screen->ActiveSelf());
    EXPECT_EQ(f.ShownPicture(), "");
}

TEST(TutorialTest, NinePicturesMakeSevenSlides) {
    TutorialFixture f(9);
    ASSERT_EQ(f.tutorial->slides.size(), 7u);
    // The surplus is dropped from the end: 08 and 09 get no slide.
    EXPECT_EQ(f.tutorial->slides.back().image->name, "07");
}

}  // namespace
