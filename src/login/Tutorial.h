#pragma once
// The first-launch slide show of the login scene: a picture with a line of text under it.
// A tap on the picture shows the next slide; the close button, or a tap on the last slide,
// hides the show and rewinds it to the first slide. The pictures are those of the packaged
// folder "Tutorial Images", in the order the resource loader lists them. A labelled button
// shows the way on: "Next", and "Close" on the last slide, beside the slide's number.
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
    // Optional: the button that goes on (as a tap on the picture does), its label, and the
    // slide's number ("2 / 5").
    Engine::Button* NextButton = nullptr;
    Engine::Text* NextLabel = nullptr;
    Engine::Text* PageLabel = nullptr;
    static constexpr const char* NextText = "Next";
    static constexpr const char* LastText = "Close";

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
    void ShowWayOn();
};
