// Packaged text and pictures read from an assets folder by path without extension.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "LifecycleProbe.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ResourcesTest : public ::testing::Test {
protected:
    ResourcesTest() {
        Write("ResCfgs/buildingConfig.xml", "<root/>");
        Write("ResCfgs/buildingConfig.txt", "not this one");
        Write("Notes/readme.txt", "plain");
        Picture("drawGift/1.png", 2, 3);
        Picture("Tutorial Images/b.png", 1, 1);
        Picture("Tutorial Images/a.png", 1, 1);
        Picture("Tutorial Images/more/c.png", 1, 1);
        Write("Tutorial Images/notes.txt", "skipped");
        Write("broken.png", "not a picture");
    }
    ~ResourcesTest() override { std::filesystem::remove_all(folder); }

    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((folder / path).parent_path());
        std::ofstream(folder / path) << text;
    }
    void Picture(const std::string& path, int width, int height) {
        std::filesystem::create_directories((folder / path).parent_path());
        Engine::Picture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 4), 200)};
        ASSERT_TRUE(Engine::SavePng(picture, folder / path));
    }
    Engine::RuntimeOptions Options() {
        auto options = TestOptions();
        options.assetsFolder = folder;
        return options;
    }

    static std::filesystem::path MakeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mv-assets-XXXXXX").string();
        return mkdtemp(pattern.data());
    }

    std::filesystem::path folder = MakeFolder();
    std::unique_ptr<Engine::Runtime> runtime = std::make_unique<Engine::Runtime>(Options());
};

TEST_F(ResourcesTest, TextTriesXmlThenJsonThenTxt) {
    EXPECT_EQ(runtime->LoadText("ResCfgs/buildingConfig"), "<root/>");
    EXPECT_EQ(runtime->LoadText("resources://Notes/readme"), "plain");
}

TEST_F(ResourcesTest, SpriteCarriesItsNameSizeAndPixelsAndIsShared) {
    auto sprite = runtime->LoadSprite("drawGift/1");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->name, "1");
    EXPECT_EQ(sprite->width, 2);
    EXPECT_EQ(sprite->height, 3);
    ASSERT_NE(sprite->picture, nullptr);
    EXPECT_EQ(sprite->picture->rgba.size(), 24u);
    EXPECT_EQ(runtime->LoadSprite("drawGift/1"), sprite);
}

TEST_F(ResourcesTest, AllSpritesOfAFolderComeInPathOrder) {
    std::vector<std::string> names;
    for (const auto& sprite : runtime->LoadAllSprites("Tutorial Images")) names.push_back(sprite->name);
    EXPECT_THAT(names, ElementsAre("a", "b", "c"));
}

TEST_F(ResourcesTest, MissingOrBrokenResourcesGiveNothingAndALogLine) {
    Engine::LogCapture capture(runtime->GetLog());
    EXPECT_EQ(runtime->LoadText("ResCfgs/missing"), std::nullopt);
    EXPECT_EQ(runtime->LoadSprite("drawGift/9"), nullptr);
    EXPECT_EQ(runtime->LoadSprite("broken"), nullptr);
    EXPECT_THAT(runtime->LoadAllSprites("Nowhere"), IsEmpty());
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Warning, "Text resource \"ResCfgs/missing\" not found"));
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Warning, "Sprite \"drawGift/9\" not found"));
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "Cannot decode the picture"));
}

// A picture of the browser's second download: its size at once, its pixels once it is in,
// in the same sprite, alone or in its folder's list.
TEST_F(ResourcesTest, AnExpectedPictureIsSizedAtOnceAndFilledInOnArrival) {
    Engine::Resources& resources = runtime->GetResources();
    resources.ExpectPicture("Raid/sword.png", 4, 5);
    resources.ExpectPicture("Tutorial Images/d.png", 1, 1);
    Engine::LogCapture capture(runtime->GetLog());
    auto sword = runtime->LoadSprite("Raid/sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->name, "sword");
    EXPECT_EQ(sword->width, 4);
    EXPECT_EQ(sword->height, 5);
    EXPECT_EQ(sword->picture, nullptr);
    EXPECT_EQ(runtime->LoadSprite("Raid/sword"), sword);
    std::vector<std::string> names;
    auto tutorial = runtime->LoadAllSprites("Tutorial Images");
    for (const auto& sprite : tutorial) names.push_back(sprite->name);
    EXPECT_THAT(names, ElementsAre("a", "b", "d", "c"));
    EXPECT_TRUE(capture.Lines().empty());

    resources.PicturesArrived();  // nothing came yet
    EXPECT_EQ(sword->picture, nullptr);
    Picture("Raid/sword.png", 4, 5);
    Picture("Tutorial Images/d.png", 1, 1);
    resources.PicturesArrived();
    ASSERT_NE(sword->picture, nullptr);
    EXPECT_EQ(sword->picture->rgba.size(), 80u);
    EXPECT_NE(tutorial[2]->picture, nullptr);
    EXPECT_EQ(runtime->LoadSprite("Raid/sword"), sword);
}

TEST_F(ResourcesTest, PathsOutsideTheFolderAreRefused) {
    Engine::LogCapture capture(runtime->GetLog());
    EXPECT_EQ(runtime->LoadText("../outside"), std::nullopt);
    EXPECT_EQ(runtime->LoadText("/etc/hostname"), std::nullopt);
    EXPECT_EQ(runtime->LoadText(""), std::nullopt);
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "refused the resource path \"../outside\""));
}

}  // namespace
}  // namespace EngineTests
