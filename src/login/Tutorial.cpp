#include "login/Tutorial.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Runtime.h"
#include "engine/Text.h"

std::vector<std::string> Tutorial::SlideTexts() {
    std::vector<std::string> all(MaxSlides);
    all[0] =
        "Sign up using the mail. You will receive a mail to verify your account. Click on the link to verify your "
        "account. Get back to the game and Login now.";
    return all;
}

void Tutorial::Start() {
    slides.clear();
    texts = SlideTexts();
    if (TutorialImageButton) TutorialImageButton->onClick.AddListener("NextImage", [this] { NextImage(); });
    if (CloseButton) CloseButton->onClick.AddListener("Close", [this] { Close(); });
    LoadSprites(texts);
}

void Tutorial::LoadSprites(const std::vector<std::string>& slideTexts) {
    std::vector<Engine::SpritePtr> pictures = GetRuntime().LoadAllSprites(ImagesFolder);
    if (pictures.size() > MaxSlides) pictures.resize(MaxSlides);
    for (size_t i = 0; i < pictures.size(); ++i)
        slides.push_back(Slide{pictures[i], i < slideTexts.size() ? slideTexts[i] : std::string()});
}

void Tutorial::NextImage() {
    if (currentIndex < static_cast<int>(slides.size()) - 1) {
        ++currentIndex;
        ShowSlide(currentIndex);
    } else {
        Close();
    }
}

void Tutorial::Close() {
    if (!slides.empty()) {
        currentIndex = 0;
        ShowSlide(0);
    }
    GetNode()->SetActive(false);
}

void Tutorial::ShowSlide(int index) {
    if (index < 0 || index >= static_cast<int>(slides.size())) return;
    const Slide& slide = slides[static_cast<size_t>(index)];
    if (CurrentImageHolder) CurrentImageHolder->sprite = slide.image;
    if (Description) Description->text = slide.text;
}
