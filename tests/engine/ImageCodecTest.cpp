/*
 * Feeds pictures through the PNG and JPEG encoders and back through the one decoder, then through
 * the file functions, comparing sizes and pixel bytes. PNG is held to exact equality, JPEG to a
 * tolerance. Bad input must yield an empty or false result and also fill the error string the
 * caller passed in.
 */
#include "engine/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace Engine {
namespace {

namespace fs = std::filesystem;

Picture SmallPicture() {
    Picture picture{3, 2, {}};
    // Distinct pixels, half-transparent ones included, so that a swapped channel or row shows.
    for (uint8_t i = 0; i < 6; ++i) {
        // Pixel 1 becomes 40, 225, 7, 128 and pixel 5 becomes 200, 105, 35, 128. Even pixels are
        // opaque and odd ones half-transparent, and six pixels of four bytes fill the 3 by 2
        // picture.
        uint8_t pixel[] = {static_cast<uint8_t>(i * 40), static_cast<uint8_t>(255 - i * 30),
                           static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i % 2 ? 128 : 255)};
        picture.rgba.insert(picture.rgba.end(), std::begin(pixel), std::end(pixel));
    }
    return picture;
}

TEST(ImageCodecTest, PngRoundTripIsExact) {
    auto picture = SmallPicture();
    std::string error;
    auto png = EncodePng(picture, &error);
    ASSERT_FALSE(png.empty()) << error;
    auto decoded = DecodeImage(png, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width, 3);
    EXPECT_EQ(decoded->height, 2);
    EXPECT_EQ(decoded->rgba, picture.rgba);
}

TEST(ImageCodecTest, JpegRoundTripKeepsSizeAndDropsAlpha) {
    // One flat colour keeps JPEG loss small, so a tolerance of 6 per channel is enough. Alpha goes
    // in as 10 and must come back as 255, because JPEG stores no alpha.
    Picture picture{16, 8, std::vector<uint8_t>(16 * 8 * 4)};
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        picture.rgba[i] = 200;
        picture.rgba[i + 1] = 100;
        picture.rgba[i + 2] = 50;
        picture.rgba[i + 3] = 10;
    }
    auto jpeg = EncodeJpeg(picture, 95);
    ASSERT_FALSE(jpeg.empty());
    auto decoded = DecodeImage(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 16);
    EXPECT_EQ(decoded->height, 8);
    EXPECT_NEAR(decoded->rgba[0], 200, 6);
    EXPECT_NEAR(decoded->rgba[1], 100, 6);
    EXPECT_NEAR(decoded->rgba[2], 50, 6);
    EXPECT_EQ(decoded->rgba[3], 255);
}

TEST(ImageCodecTest, UndecodableBytesGiveAnError) {
    auto png = EncodePng(SmallPicture());
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes still announce a
    // valid size but hold no pixel data.
    std::vector<uint8_t> truncated(png.begin(), png.begin() + 40);
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    std::vector<uint8_t> text(std::begin("hello, not a picture"), std::end("hello, not a picture"));
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}}, {"text", text}, {"truncated png", truncated}, {"gif", gif}};
    for (const auto& [name, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(DecodeImage(bytes, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST(ImageCodecTest, InvalidPicturesAreNotEncoded) {
    // A 2 by 2 picture needs 2 * 2 * 4 = 16 bytes, so 15 is one short. The other two have a zero
    // size and a negative width.
    const Picture invalid[] = {{0, 0, {}}, {2, 2, std::vector<uint8_t>(15)}, {-1, 4, {}}};
    for (const auto& picture : invalid) {
        std::string png, jpeg;
        EXPECT_TRUE(EncodePng(picture, &png).empty());
        EXPECT_TRUE(EncodeJpeg(picture, 90, &jpeg).empty());
        EXPECT_FALSE(png.empty());
        EXPECT_FALSE(jpeg.empty());
    }
}

TEST(ImageCodecTest, SaveAndLoadFile) {
    // mkdtemp writes the unique name over the six X characters, so the pattern must be a mutable
    // string, which then holds the folder's real path.
    std::string pattern = (fs::temp_directory_path() / "mv-codec-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path folder = pattern;
    auto file = folder / "photo.png";
    std::string error;
    ASSERT_TRUE(SavePng(SmallPicture(), file, &error)) << error;
    ASSERT_TRUE(SavePng(SmallPicture(), file, &error)) << error;  // replaces
    auto loaded = LoadImageFile(file, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->rgba, SmallPicture().rgba);

    EXPECT_FALSE(LoadImageFile(folder / "missing.png", &error));
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
    // Saving does not create parent folders: a path inside a folder that does not exist has to
    // fail.
    EXPECT_FALSE(SavePng(SmallPicture(), folder / "no-such-folder" / "x.png", &error));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace Engine
