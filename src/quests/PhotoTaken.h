#pragma once
// The preview of the photo just taken, shown in the node's own image at the picture's shape.
#include <string>

#include "engine/Behaviour.h"
#include "engine/Math.h"

class PhotoTaken : public Engine::Behaviour {
public:
    // Reads and decodes the file (PNG or JPEG); an unreadable file leaves the image as it was.
    void SetPhotoTaken(const std::string& filename);

protected:
    void Awake() override;

private:
    Engine::Vec2 box;
};
