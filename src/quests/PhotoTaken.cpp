/*
 * Loads a photo file into the node's image and resizes the node to the photo's shape. Awake must
 * run first, since it records the box that SetPhotoTaken passes to FitPicture.
 */
#include "quests/PhotoTaken.h"

#include <filesystem>
#include <optional>

#include "engine/Image.h"
#include "engine/ImageCodec.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Sprite.h"
#include "quests/PictureFit.h"

void PhotoTaken::Awake() {
    // Kept from the start because FitPicture overwrites sizeDelta; fitting into the last photo's
    // size would shrink later ones.
    if (const Engine::RectTransform* rect = GetNode()->GetRect()) box = rect->sizeDelta;
}

void PhotoTaken::SetPhotoTaken(const std::string& filename) {
    auto* image = GetNode()->GetComponent<Engine::Image>();
    if (!image) {
        GetRuntime().GetLog().Error("PhotoTaken: its node has no image element to show the photo in");
        return;
    }
    std::string error;
    std::optional<Engine::Picture> picture = Engine::LoadImageFile(std::filesystem::path(filename), &error);
    if (!picture) {
        GetRuntime().GetLog().Error("PhotoTaken: cannot show " + filename + ": " + error);
        return;
    }
    // Read before the picture is moved into the sprite below.
    const int width = picture->width;
    const int height = picture->height;
    image->sprite = Engine::Sprite::FromPicture(std::filesystem::path(filename).stem().string(), std::move(*picture));
    image->color = Engine::Color::White();
    Quests::FitPicture(*GetNode(), box, width, height);
}
