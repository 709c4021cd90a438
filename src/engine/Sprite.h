#pragma once
// A picture as the UI and sprite renderers use it; shared, never changed once made, but for
// one whose file is still on its way (Resources::ExpectPicture): its picture is null until
// the file is in.
#include <memory>
#include <string>

#include "ImageCodec.h"

namespace Engine {

struct Sprite {
    std::string name;  // file name without extension, or the name it was made with
    int width = 0;
    int height = 0;
    std::shared_ptr<const Picture> picture;

    // Null when the picture is not valid.
    static std::shared_ptr<const Sprite> FromPicture(std::string name, Picture picture);
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace Engine
