#include "engine/WebCamera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Engine {
namespace {

namespace fs = std::filesystem;

TEST(WebCameraTest, OneVirtualDevice) {
    WebCamera camera;
    auto devices = camera.Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Virtual Camera");
    EXPECT_FALSE(devices[0].isFrontFacing);
    EXPECT_FALSE(camera.Play("Front Camera"));
    EXPECT_FALSE(camera.IsPlaying());
}

TEST(WebCameraTest, GeneratedFramesMoveWithTheFrameNumber) {
    WebCamera camera;
    EXPECT_EQ(camera.Width(), 0);
    EXPECT_TRUE(camera.CurrentFrame(0).rgba.empty());
    ASSERT_TRUE(camera.Play("Virtual Camera"));
    auto first = camera.CurrentFrame(0);
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
    EXPECT_TRUE(first.Valid());
    EXPECT_EQ(camera.Width(), 640);
    EXPECT_EQ(camera.Height(), 480);
    EXPECT_EQ(camera.CurrentFrame(0).rgba, first.rgba);
    EXPECT_NE(camera.CurrentFrame(1).rgba, first.rgba);
    EXPECT_TRUE(camera.CurrentFrame(-3).Valid());
    camera.Stop();
    EXPECT_FALSE(camera.IsPlaying());
    EXPECT_TRUE(camera.CurrentFrame(2).rgba.empty());
}

TEST(WebCameraTest, PictureFileReplacesTheGeneratedFrames) {
    std::string pattern = (fs::temp_directory_path() / "mv-camera-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path folder = pattern;
    Picture meal{2, 1, {10, 20, 30, 255, 40, 50, 60, 255}};
    ASSERT_TRUE(SavePng(meal, folder / "meal.png"));
    std::ofstream(folder / "broken.png") << "not a picture";

    WebCamera camera;
    camera.SetImageFile(folder / "meal.png");
    ASSERT_TRUE(camera.Play(""));
    EXPECT_EQ(camera.CurrentFrame(5).rgba, meal.rgba);
    EXPECT_EQ(camera.Width(), 2);
    EXPECT_EQ(camera.Height(), 1);
    fs::remove(folder / "meal.png");  // decoded once: still shown
    EXPECT_EQ(camera.CurrentFrame(6).rgba, meal.rgba);

    camera.Stop();
    camera.SetImageFile(folder / "broken.png");
    EXPECT_FALSE(camera.Play("Virtual Camera"));
    EXPECT_NE(camera.LastError().find("broken.png"), std::string::npos) << camera.LastError();

    camera.SetImageFile(std::nullopt);
    ASSERT_TRUE(camera.Play("Virtual Camera"));
    EXPECT_EQ(camera.Width(), 640);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace Engine
