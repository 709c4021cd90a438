// Buttons, input fields, images, animators, particles and audio as game code drives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LifecycleProbe.h"
#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ControlsTest : public ::testing::Test {
protected:
    Engine::Runtime runtime{TestOptions()};
    // Initialised from runtime, so it must stay declared after it.
    Engine::Node* node = runtime.CreateNode("Control");
    std::vector<std::string> calls;
};

// Click reports whether the button accepted the click. The two refused clicks, one not
// interactable and one on a hidden node, add nothing to calls. The last click runs only "guest",
// because "PlaySound" has been removed by then.
TEST_F(ControlsTest, ButtonRunsItsNamedListenersOnlyWhenItCanBeClicked) {
    auto* button = node->AddComponent<Engine::Button>();
    button->onClick.AddListener("GuestLogin", [&] { calls.push_back("guest"); });
    button->onClick.AddListener("PlaySound", [&] { calls.push_back("sound"); });
    EXPECT_THAT(button->onClick.Bindings(), ElementsAre("GuestLogin", "PlaySound"));
    EXPECT_TRUE(button->onClick.IsBoundTo("GuestLogin"));

    EXPECT_TRUE(button->Click());
    button->interactable = false;
    EXPECT_FALSE(button->Click());
    button->interactable = true;
    node->SetActive(false);
    EXPECT_FALSE(button->Click());
    node->SetActive(true);
    button->onClick.RemoveListener("PlaySound");
    EXPECT_TRUE(button->Click());
    EXPECT_THAT(calls, ElementsAre("guest", "sound", "guest"));
}

// Each listener's exception is caught separately. The log line carries the name given to
// AddListener and the exception's text, so the name is what identifies the faulty listener.
TEST_F(ControlsTest, ThrowingListenerIsLoggedAndTheNextStillRuns) {
    Engine::LogCapture capture(runtime.GetLog());
    auto* button = node->AddComponent<Engine::Button>();
    button->onClick.AddListener("Broken", [] { throw std::runtime_error("no window"); });
    button->onClick.AddListener("Fine", [&] { calls.push_back("fine"); });
    button->Click();
    EXPECT_THAT(calls, ElementsAre("fine"));
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "listener \"Broken\": no window"));
}

TEST_F(ControlsTest, InputFieldNotifiesChangesAndTheEndOfEditing) {
    auto* field = node->AddComponent<Engine::InputField>();
    field->contentType = Engine::InputContentType::Password;
    field->onValueChanged.AddListener("OnPasswordTyped",
                                      [&](const std::string& t) { calls.push_back("changed " + t); });
    field->onEndEdit.AddListener("InputBoxChangeEnd", [&](const std::string& t) { calls.push_back("end " + t); });
    field->SetTextAndNotify("abc");
    field->SetTextAndNotify("abc");  // unchanged: no notice
    // Replaces the text without a "changed" call, yet EndEdit below passes on this text, because
    // it reports the current contents and not the last value notified.
    field->SetTextWithoutNotify("quiet");
    field->EndEdit();
    EXPECT_TRUE(field->IsPassword());
    EXPECT_THAT(calls, ElementsAre("changed abc", "end quiet"));
}

TEST_F(ControlsTest, InputFieldLimitCutsAtWholeCharacters) {
    auto* field = node->AddComponent<Engine::InputField>();
    field->characterLimit = 3;
    // Five characters in six bytes. A limit of three keeps "h\xC3\xA9l", which is four bytes;
    // counting bytes would stop one letter earlier. The letter after \xA9 must not be a hex digit,
    // or the compiler would read it as part of the escape.
    field->SetTextWithoutNotify("h\xC3\xA9llo");  // héllo
    EXPECT_EQ(field->GetText(), "h\xC3\xA9l");
}

TEST_F(ControlsTest, ImageFillAmountStaysWithinZeroAndOne) {
    auto* image = node->AddComponent<Engine::Image>();
    // NaN needs its own case because every comparison with it is false, so an ordinary clamp would
    // let it through.
    for (auto [given, kept] : std::vector<std::pair<float, float>>{
             {0.25f, 0.25f}, {1.5f, 1}, {-2, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}}) {
        image->SetFillAmount(given);
        EXPECT_EQ(image->FillAmount(), kept) << given;
    }
}

TEST_F(ControlsTest, AnimatorTakesTransitionsOnParametersAndConsumesTriggers) {
    auto* animator = node->AddComponent<Engine::Animator>();
    animator->SetState("Idle");
    // The first transition needs the integer "state" to equal 1; the second needs the trigger "T".
    // The second names no source state and is taken here from "Reveal".
    animator->transitions = {{"Idle", "Reveal", "state", false, 1}, {"", "Open", "T", true, 0}};
    animator->SetInteger("state", 1);
    EXPECT_EQ(animator->GetInteger("state"), 1);
    // A parameter that was never set reads as 0.
    EXPECT_EQ(animator->GetInteger("never"), 0);
    EXPECT_EQ(animator->CurrentState(), "Idle") << "transitions are taken in the frame step";
    runtime.Step(0.1f);
    EXPECT_EQ(animator->CurrentState(), "Reveal");
    animator->SetTrigger("T");
    runtime.Step(0.1f);
    EXPECT_EQ(animator->CurrentState(), "Open");
    // Taking the transition clears the trigger, so it cannot fire again in a later frame, while
    // TriggerCount still remembers that it was set once.
    EXPECT_FALSE(animator->IsTriggerSet("T"));
    EXPECT_EQ(animator->TriggerCount("T"), 1);
}

TEST_F(ControlsTest, ParticleEffectPlaysForItsDurationOfGameTime) {
    node->SetActive(false);
    auto* effect = node->AddComponent<Engine::ParticleSystem>();
    effect->duration = 1;
    // Has no lasting effect on a hidden node. It is the activation below that starts the effect,
    // with no second Play.
    effect->Play();
    EXPECT_FALSE(effect->IsPlaying()) << "hidden effects do not play";
    node->SetActive(true);
    EXPECT_TRUE(effect->IsPlaying()) << "play on awake";
    runtime.Step(0.5f);
    EXPECT_TRUE(effect->IsPlaying());
    // The two steps add up to exactly the duration of 1, and reaching it already ends the effect.
    runtime.Step(0.5f);
    EXPECT_FALSE(effect->IsPlaying());
}

TEST_F(ControlsTest, AudioVolumeIsScaledByTheMasterVolume) {
    auto* source = node->AddComponent<Engine::AudioSource>();
    source->SetVolume(0.5f);
    runtime.SetMasterVolume(0.5f);
    // 0.5 of the source times 0.5 of the master gives 0.25.
    EXPECT_FLOAT_EQ(source->EffectiveVolume(), 0.25f);
    // Out of range on purpose: the master volume is capped at 1.
    runtime.SetMasterVolume(3);
    EXPECT_FLOAT_EQ(runtime.MasterVolume(), 1);

    source->Play();
    EXPECT_FALSE(source->IsPlaying()) << "no clip, nothing to play";
    source->clip = "coin";
    source->clipLength = 1;
    source->Play();
    // Game time stands still from here, so only the unscaled second of the next step can use up
    // the clip's length of 1.
    runtime.SetTimeScale(0);
    runtime.Step(1);
    EXPECT_FALSE(source->IsPlaying()) << "audio runs on real time";
}

}  // namespace
}  // namespace EngineTests
