/*
 * Drives a WebCamera through its public calls and checks which device it picks, when it opens and
 * closes sources, and what CurrentFrame gives back. Sources are handed over with AddSource, Play
 * starts one by name, and frames are then pulled by number; before Play and after Stop a frame has
 * no pixels. ProbeSource stands in for hardware and is watched through raw pointers kept after its
 * ownership has moved to the camera. PictureFiles writes real PNG files, so the still-picture
 * device set by SetImageFile or UseDroppedPicture is decoded from disk.
 */
#include "engine/WebCamera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Engine {
namespace {

namespace fs = std::filesystem;

// A device that counts how it is opened and closed, and gives a frame only once asked to.
class ProbeSource : public CameraSource {
public:
    // Inside the initializer, std::move(name) takes from the parameter, which hides the member of
    // the same name.
    explicit ProbeSource(std::string name) : name(std::move(name)) {}
    std::string name;
    int opened = 0;
    int closed = 0;
    bool refuse = false;
    // Has no pixels until a test assigns it, which is how a device that is open but has not
    // delivered yet is played.
    Picture next;
    WebCamDevice Describe() const override { return {name, true}; }
    // A refusal leaves the opened count alone and passes its reason out through error; the last
    // device test looks for that word in LastError.
    bool Open(int, int, int, std::string& error) override {
        if (refuse) {
            error = "busy";
            return false;
        }
        ++opened;
        return true;
    }
    void Close() override { ++closed; }
    Picture Frame(int) override { return next; }
};

struct PictureFiles : testing::Test {
    fs::path folder;
    // Width, height, then four bytes per pixel: 2 x 1 x 4 = 8 bytes. The tests compare these bytes
    // exactly after a trip through PNG.
    Picture meal{2, 1, {10, 20, 30, 255, 40, 50, 60, 255}};
    Picture other{1, 1, {1, 2, 3, 255}};
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, which
        // afterwards holds the real folder path.
        std::string pattern = (fs::temp_directory_path() / "mv-camera-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_TRUE(SavePng(meal, folder / "meal.png"));
        ASSERT_TRUE(SavePng(other, folder / "other.png"));
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a test tries to decode it.
        std::ofstream(folder / "broken.png") << "not a picture";
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST(WebCameraTest, NoDeviceWithoutSourcesOrPicture) {
    WebCamera camera;
    EXPECT_TRUE(camera.Devices().empty());
    EXPECT_FALSE(camera.Play(""));
    EXPECT_FALSE(camera.IsPlaying());
    EXPECT_NE(camera.LastError().find("there is no camera"), std::string::npos) << camera.LastError();
    EXPECT_TRUE(camera.CurrentFrame(0).rgba.empty());
}

TEST(WebCameraTest, GeneratedFramesMoveWithTheFrameNumber) {
    WebCamera camera;
    camera.AddSource(std::make_unique<TestPatternSource>());
    EXPECT_EQ(camera.Width(), 0);
    EXPECT_TRUE(camera.CurrentFrame(0).rgba.empty());
    ASSERT_TRUE(camera.Play(TestPatternSource::DeviceName));
    auto first = camera.CurrentFrame(0);
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
    EXPECT_TRUE(first.Valid());
    EXPECT_EQ(camera.Width(), 640);
    EXPECT_EQ(camera.Height(), 480);
    // The same number must give the same pixels, the next number different ones, and a negative
    // number still a valid picture.
    EXPECT_EQ(camera.CurrentFrame(0).rgba, first.rgba);
    EXPECT_NE(camera.CurrentFrame(1).rgba, first.rgba);
    EXPECT_TRUE(camera.CurrentFrame(-3).Valid());
    camera.Stop();
    EXPECT_FALSE(camera.IsPlaying());
    EXPECT_TRUE(camera.CurrentFrame(2).rgba.empty());
    EXPECT_EQ(camera.Width(), 0);
}

TEST(WebCameraTest, DevicesAreOpenedByNameAndClosedOnce) {
    WebCamera camera;
    auto front = std::make_unique<ProbeSource>("Front");
    auto back = std::make_unique<ProbeSource>("Back");
    // Taken before the move, since the unique_ptr is empty afterwards; the probe itself stays at
    // the same address inside the camera.
    ProbeSource* frontProbe = front.get();
    ProbeSource* backProbe = back.get();
    camera.AddSource(std::move(front));
    camera.AddSource(std::move(back));
    ASSERT_EQ(camera.Devices().size(), 2u);
    EXPECT_EQ(camera.Devices()[0].name, "Front");
    EXPECT_TRUE(camera.Devices()[0].isFrontFacing);

    EXPECT_FALSE(camera.Play("Side"));
    EXPECT_NE(camera.LastError().find("no camera named \"Side\""), std::string::npos) << camera.LastError();
    // An empty name means the first device in the list, here Front.
    ASSERT_TRUE(camera.Play(""));
    EXPECT_EQ(camera.PlayingDevice(), "Front");
    ASSERT_TRUE(camera.Play(""));  // already playing: not opened again
    EXPECT_EQ(frontProbe->opened, 1);
    EXPECT_TRUE(camera.CurrentFrame(0).rgba.empty());  // no frame has arrived yet
    EXPECT_EQ(camera.Width(), 0);

    ASSERT_TRUE(camera.Play("Back"));  // switching closes the other
    EXPECT_EQ(frontProbe->closed, 1);
    backProbe->next = Picture{1, 1, {9, 9, 9, 255}};
    EXPECT_EQ(camera.CurrentFrame(0).rgba, backProbe->next.rgba);
    EXPECT_EQ(camera.Width(), 1);

    camera.Stop();
    // The second Stop must not reach the device again, so the closed count stays at 1.
    camera.Stop();
    EXPECT_EQ(backProbe->closed, 1);
    frontProbe->refuse = true;
    EXPECT_FALSE(camera.Play("Front"));
    EXPECT_FALSE(camera.IsPlaying());
    EXPECT_NE(camera.LastError().find("busy"), std::string::npos) << camera.LastError();
}

TEST_F(PictureFiles, TheStartPictureComesAfterTheCamerasAndIsDecodedOnce) {
    WebCamera camera;
    camera.AddSource(std::make_unique<ProbeSource>("Webcam"));
    ASSERT_TRUE(camera.SetImageFile(folder / "meal.png"));
    ASSERT_EQ(camera.Devices().size(), 2u);
    EXPECT_EQ(camera.Devices()[0].name, "Webcam");
    EXPECT_EQ(camera.Devices()[1].name, WebCamera::PictureDeviceName);
    ASSERT_TRUE(camera.Play(WebCamera::PictureDeviceName));
    EXPECT_EQ(camera.CurrentFrame(5).rgba, meal.rgba);
    EXPECT_EQ(camera.Width(), 2);
    EXPECT_EQ(camera.Height(), 1);
    fs::remove(folder / "meal.png");  // decoded once: still shown
    EXPECT_EQ(camera.CurrentFrame(6).rgba, meal.rgba);

    EXPECT_FALSE(camera.SetImageFile(folder / "broken.png"));  // the good one stays
    EXPECT_NE(camera.LastError().find("broken.png"), std::string::npos) << camera.LastError();
    EXPECT_EQ(camera.CurrentFrame(7).rgba, meal.rgba);

    // Withdrawing the picture while it plays moves the feed to the remaining camera without
    // another Play call.
    ASSERT_TRUE(camera.SetImageFile(std::nullopt));
    EXPECT_EQ(camera.Devices().size(), 1u);
    EXPECT_EQ(camera.PlayingDevice(), "Webcam");  // the picture it played went away
}

TEST_F(PictureFiles, ADroppedPictureComesFirstAndAPlayingFeedShowsIt) {
    WebCamera camera;
    camera.AddSource(std::make_unique<ProbeSource>("Webcam"));
    ASSERT_TRUE(camera.SetImageFile(folder / "meal.png"));
    ASSERT_TRUE(camera.Play(""));
    EXPECT_EQ(camera.PlayingDevice(), "Webcam");

    EXPECT_FALSE(camera.UseDroppedPicture(folder / "broken.png"));
    EXPECT_EQ(camera.PlayingDevice(), "Webcam");
    // No Play call follows: a running feed switches to the dropped picture by itself, while the
    // undecodable file above left the webcam playing.
    ASSERT_TRUE(camera.UseDroppedPicture(folder / "other.png"));
    EXPECT_EQ(camera.PlayingDevice(), WebCamera::PictureDeviceName);
    EXPECT_EQ(camera.CurrentFrame(0).rgba, other.rgba);
    // One picture device: the dropped one stands in for the start picture.
    ASSERT_EQ(camera.Devices().size(), 2u);
    EXPECT_EQ(camera.Devices()[0].name, WebCamera::PictureDeviceName);

    camera.Stop();
    ASSERT_TRUE(camera.UseDroppedPicture(folder / "meal.png"));  // not playing: it stays stopped
    EXPECT_FALSE(camera.IsPlaying());
    // The picture dropped while stopped now heads the list, so an empty name picks it ahead of the
    // webcam.
    ASSERT_TRUE(camera.Play(""));
    EXPECT_EQ(camera.CurrentFrame(0).rgba, meal.rgba);
}

}  // namespace
}  // namespace Engine
