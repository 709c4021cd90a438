/*
 * Pages through slides whose pictures and captions are paired by position. Start builds the list
 * and binds the buttons; NextImage moves currentIndex on and has ShowSlide draw it, while Close
 * rewinds and hides the node. ShowWayOn reads currentIndex, not the index given to ShowSlide, so
 * currentIndex has to be set before ShowSlide is called.
 */
#include "login/Tutorial.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Runtime.h"
#include "engine/Text.h"

std::vector<std::string> Tutorial::SlideTexts() {
    return {
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one slide's text, written over two lines
        "Sign up using the mail. You will receive a mail to verify your account. Click on the link to verify your "
        "account. Get back to the game and Login now.",
        "Spend coins in the shop to upgrade your six buildings. Every level makes your village grander.",
        "Spin the wheel with energy to win coins, energy, shields and attack charges.",
        "Snap a photo of a healthy breakfast, lunch or dinner, or write a short note. A reviewer answers with energy "
        "and gifts.",
        "Raid your friends' villages to take their coins. A shield keeps your village safe from one raid.",
        "Raiders damage buildings: tap the mark over a damaged building to repair it.",
        "Come back every day: energy refills over time, and weekly challenges bring new rewards.",
    };
}

void Tutorial::Start() {
    slides.clear();
    texts = SlideTexts();
    if (TutorialImageButton) TutorialImageButton->onClick.AddListener("NextImage", [this] { NextImage(); });
    if (CloseButton) CloseButton->onClick.AddListener("Close", [this] { Close(); });
    if (NextButton) NextButton->onClick.AddListener("NextImage", [this] { NextImage(); });
    LoadSprites(texts);
    ShowWayOn();
}

void Tutorial::LoadSprites(const std::vector<std::string>& slideTexts) {
    std::vector<Engine::SpritePtr> pictures = GetRuntime().LoadAllSprites(ImagesFolder);
    if (pictures.size() > MaxSlides) pictures.resize(MaxSlides);
    // Five pictures take the first five of the seven texts and leave the rest unused; a picture
    // beyond the last text gets an empty caption.
    for (size_t i = 0; i < pictures.size(); ++i)
        slides.push_back(Slide{pictures[i], i < slideTexts.size() ? slideTexts[i] : std::string()});
}

void Tutorial::NextImage() {
    // The cast comes before the subtraction: with no slides the limit is -1 and a tap closes the
    // show, where an unsigned 0 - 1 would wrap to a huge number. With five slides, index 3 moves
    // on to 4 and index 4 closes.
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
    ShowWayOn();
}

void Tutorial::ShowWayOn() {
    // With five slides, index 4 gives 5 >= 5, so the label reads LastText and the page "5 / 5".
    // With none, 1 >= 0 also counts as last and the page label is blank.
    const bool last = currentIndex + 1 >= static_cast<int>(slides.size());
    if (NextLabel) NextLabel->text = last ? LastText : NextText;
    if (PageLabel)
        PageLabel->text =
            slides.empty() ? "" : std::to_string(currentIndex + 1) + " / " + std::to_string(slides.size());
}
