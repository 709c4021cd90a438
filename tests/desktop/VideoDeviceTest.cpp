// Pictures from Video4Linux cameras: the YUYV conversion, and a machine without cameras.
#include <gtest/gtest.h>

#include "app/desktop/V4l2Camera.h"
#include "engine/Log.h"

namespace {

struct YuyvCase {
    const char* name;
    std::vector<uint8_t> bytes;  // one pixel pair: Y0 U Y1 V
    std::vector<uint8_t> rgba;
};

// Both pixels of a pair share U and V and differ in Y alone. In the clipping row the first red is
// 1.164 * (255 - 16) - 1.596 * 128, about 74, while its green and blue come out above 255 and are
// held there.
TEST(VideoDevice, YuyvPixelPairsBecomeTwoRgbaPixels) {
    for (const YuyvCase& c : std::vector<YuyvCase>{
             {"white and black", {235, 128, 16, 128}, {255, 255, 255, 255, 0, 0, 0, 255}},
             {"red", {81, 90, 81, 240}, {255, 0, 0, 255, 255, 0, 0, 255}},
             {"out of range clips", {255, 255, 0, 0}, {74, 255, 255, 255, 0, 36, 237, 255}},
         }) {
        SCOPED_TRACE(c.name);
        const Engine::Picture picture = Desktop::YuyvToRgba(c.bytes.data(), c.bytes.size(), 2, 1, 4);
        ASSERT_TRUE(picture.Valid());
        // A difference of 2 leaves room for rounding in the conversion.
        for (size_t i = 0; i < c.rgba.size(); ++i) EXPECT_NEAR(picture.rgba[i], c.rgba[i], 2) << "byte " << i;
    }
}

// The last line may lack its padding: 8 + 4 = 12 bytes are enough, 11 are not. A width of 3 is
// refused although its 6 bytes would fit the stride, since pixels come in pairs.
TEST(VideoDevice, LinesArePlacedByTheirStrideAndShortFramesAreRefused) {
    // Two lines of one pixel pair, each line padded to 8 bytes.
    const std::vector<uint8_t> frame = {235, 128, 235, 128, 0, 0, 0, 0, 16, 128, 16, 128};
    const Engine::Picture picture = Desktop::YuyvToRgba(frame.data(), frame.size(), 2, 2, 8);
    ASSERT_TRUE(picture.Valid());
    EXPECT_EQ(picture.rgba[0], 255);
    EXPECT_EQ(picture.rgba[8], 0);
    EXPECT_FALSE(Desktop::YuyvToRgba(frame.data(), frame.size() - 1, 2, 2, 8).Valid());
    EXPECT_FALSE(Desktop::YuyvToRgba(frame.data(), frame.size(), 3, 1, 8).Valid());
}

// With no camera attached the loop body does not run, and the test then shows only that the search
// returns.
TEST(VideoDevice, LookingForCamerasNeverFails) {
    Engine::Log log;
    for (const auto& device : Desktop::FindVideoDevices(log)) EXPECT_FALSE(device->Describe().name.empty());
}

}  // namespace
