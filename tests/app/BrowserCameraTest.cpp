#include "app/web/BrowserCamera.h"

#include <gtest/gtest.h>

namespace Web {
namespace {

TEST(BrowserCameraTest, FramesAreScaledToTheirLongSide) {
    struct Case {
        int width, height, maxSide;
        FrameSize expected;
    };
    const Case cases[] = {
        {400, 300, 1280, {400, 300}},     // small enough as it is
        {1280, 720, 1280, {1280, 720}},   // exactly the limit
        {4032, 3024, 1280, {1280, 960}},  // a phone's landscape photo
        {3024, 4032, 1280, {960, 1280}},  // and its portrait one
        {5000, 3, 1280, {1280, 1}},       // a sliver keeps a row
        {0, 300, 1280, {}},               // no frame
        {400, -1, 1280, {}},
    };
    for (const Case& c : cases) {
        const FrameSize got = FitLongSide(c.width, c.height, c.maxSide);
        EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace Web
