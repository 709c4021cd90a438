#pragma once
// The first-launch slide show of the login scene: a picture with a line of text under it.
// A tap on the picture shows the next slide; the close button, or a tap on the last slide,
// hides the show and rewinds it to the first slide. The pictures are those of the packaged
// folder "Tutorial Images", in the order the resource loader lists them.
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Sprite.h"

namespace Engine {
class Button;
class Image;
class Text;
}  // namespace Engine

struct Slide {
    Engine::SpritePtr image;
    std::string text;
};

class Tutorial : public Engine::Behaviour {
public:
    static constexpr const char* ImagesFolder = "Tutorial Images";
    static constexpr size_t MaxSlides = 7;

    // Set by the scene; the tutorial's own node is the one Close hides.
    Engine::Button* TutorialImageButton = nullptr;
    Engine::Button* CloseButton = nullptr;
    Engine::Image* CurrentImageHolder = nullptr;
    Engine::Text* Description = nullptr;

    std::vector<Slide> slides;
    int currentIndex = 0;
    std::vector<std::string> texts;

    // The seven slide texts, one caption for each picture of the packaged slides and two to spare.
    static std::vector<std::string> SlideTexts();

    void LoadSprites(const std::vector<std::string>& slideTexts);
    void NextImage();
    void Close();

protected:
    void Start() override;

private:
    void ShowSlide(int index);
};
