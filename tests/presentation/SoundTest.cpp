// Sound banks and the music controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "presentation/GameSounds.h"
#include "presentation/SoundController.h"
#include "presentation/SoundStuff.h"

namespace {

// A fixed seed repeats the same random pitches on every run, so the spread checked below cannot
// pass one time and fail the next.
Engine::RuntimeOptions Seeded() {
    Engine::RuntimeOptions options;
    options.seed = 3;
    return options;
}

class SoundStuffTest : public testing::Test {
protected:
    Engine::Runtime runtime{Seeded()};
    SoundStuff* bank = nullptr;

    void SetUp() override {
        // Clip 3 is left empty on purpose.
        runtime.Build([&] {
            // The lists are filled inside the Build callback, and the sources made from them exist
            // once Build returns. Tests can therefore use Source right after SetUp.
            bank = runtime.CreateNode("Bank")->AddComponent<SoundStuff>();
            bank->clips = {"click", "coin", "reward", ""};
            bank->Volumes = {0.5f, 0.6f, 0.8f, 1};
        });
    }
    // Valid for 0 to 3 only; the index is not checked, and a negative one would become a huge
    // unsigned value.
    Engine::AudioSource& Source(int i) { return *bank->sources[static_cast<size_t>(i)]; }
    // Eight frames make one second, so the half-second fades below take four.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime.Step(0.125f);
    }
};

TEST_F(SoundStuffTest, CreationGivesEveryClipASilentSourceOnTheBanksNode) {
    ASSERT_EQ(bank->sources.size(), 4u);
    EXPECT_EQ(bank->GetNode()->GetComponents<Engine::AudioSource>().size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Source(i).clip, bank->clips[static_cast<size_t>(i)]);
        EXPECT_EQ(Source(i).Volume(), 0) << i;
        EXPECT_FALSE(Source(i).playOnAwake);
        EXPECT_EQ(bank->pitches[static_cast<size_t>(i)], 1);
    }
    EXPECT_TRUE(Source(3).clip.empty());
    EXPECT_FALSE(bank->playTimeActive[0]);
    EXPECT_EQ(bank->playTime[0].maxTime, 0);

    // PlayClip starts the source but leaves its volume alone, so the 0.5 in Volumes is not applied
    // here. PlayClipRandomPitch and PlayNamed do apply it.
    bank->PlayClip(0);
    EXPECT_TRUE(Source(0).IsPlaying());
    EXPECT_EQ(Source(0).Volume(), 0) << "no volume has been set yet";
    bank->PlayClip(3);
    EXPECT_FALSE(Source(3).IsPlaying()) << "an empty entry plays nothing";
}

TEST_F(SoundStuffTest, RandomPitchPlaysAtTheClipsVolumeWithinATenthOfItsPitch) {
    // Both start values lie outside the possible range on the far side, so the first pitch drawn
    // replaces them.
    float lowest = 2, highest = 0;
    for (int i = 0; i < 200; ++i) {
        bank->PlayClipRandomPitch(2);
        EXPECT_TRUE(Source(2).IsPlaying());
        EXPECT_FLOAT_EQ(Source(2).Volume(), 0.8f);
        lowest = std::min(lowest, Source(2).pitch);
        highest = std::max(highest, Source(2).pitch);
    }
    EXPECT_GE(lowest, 0.9f);
    EXPECT_LE(highest, 1.1f);
    // Staying within 0.9 to 1.1 is not enough, as a constant pitch would pass. With an even draw
    // each outer band of 0.02 holds a tenth of the range, so 200 draws practically always reach
    // both.
    EXPECT_LT(lowest, 0.92f);
    EXPECT_GT(highest, 1.08f);
}

TEST_F(SoundStuffTest, AClipThatCannotPlayIsOneDiagnosticLine) {
    Engine::LogCapture log(runtime.GetLog());
    // Clip 2 keeps its source but loses its volume. The three indexes then cover one below the
    // range, one without a volume and one past the last clip.
    bank->Volumes.resize(2);
    for (int i : {-1, 2, 4}) {
        log.Clear();
        bank->PlayClipRandomPitch(i);
        ASSERT_EQ(log.Lines().size(), 1u) << i;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "could not play sound")) << i;
    }
    EXPECT_FALSE(Source(2).IsPlaying());
}

TEST_F(SoundStuffTest, StopFadesToSilenceInHalfASecondThenStops) {
    bank->PlayClipRandomPitch(2);
    bank->StopClip(2);
    // The fade runs from 0.8 to 0 in four frames, so each frame takes off 0.2.
    const float expected[] = {0.6f, 0.4f, 0.2f};
    for (float volume : expected) {
        Frames(1);
        EXPECT_NEAR(Source(2).Volume(), volume, 1e-5f);
        EXPECT_TRUE(Source(2).IsPlaying());
    }
    Frames(1);
    EXPECT_FALSE(Source(2).IsPlaying());
    // A value at or below zero means that no fade is running.
    EXPECT_LE(bank->soundLerpsTime[2], 0);
}

TEST_F(SoundStuffTest, APlayDuringAFadeCancelsItAndPlaysOnAtTheVolumeReached) {
    bank->PlayClipRandomPitch(2);
    bank->StopClip(2);
    // Two of the four fade frames bring the volume from 0.8 down to 0.4.
    Frames(2);
    bank->PlayClip(2);
    EXPECT_EQ(bank->soundLerpsTime[2], -1);
    // A full second is more than the rest of the fade needed, so a fade that was not cancelled
    // would have stopped the source by now.
    Frames(8);
    EXPECT_TRUE(Source(2).IsPlaying());
    EXPECT_NEAR(Source(2).Volume(), 0.4f, 1e-5f);
}

TEST_F(SoundStuffTest, AFadeUpEndsAtItsVolumeAndKeepsPlaying) {
    bank->PlayClip(1);
    // The arguments are clip, seconds, start volume and end volume. Half of the second gives 0.3,
    // the whole gives 0.6. Unlike StopClip, a fade that ends above silence leaves the source
    // playing.
    bank->SoundLerp(1, 1, 0, 0.6f);
    Frames(4);
    EXPECT_NEAR(Source(1).Volume(), 0.3f, 1e-5f);
    Frames(4);
    EXPECT_NEAR(Source(1).Volume(), 0.6f, 1e-5f);
    EXPECT_TRUE(Source(1).IsPlaying());
}

TEST_F(SoundStuffTest, OfTwoFadesEndingInOneFrameTheSecondEndsAFrameLater) {
    bank->PlayClipRandomPitch(0);
    bank->PlayClipRandomPitch(1);
    bank->StopClip(0);
    bank->StopClip(1);
    // Both fades are due on this fourth frame, but only clip 0 is finished in it; clip 1 has to
    // wait for the fifth. Code that relies on several clips falling silent together must allow for
    // that.
    Frames(4);
    EXPECT_FALSE(Source(0).IsPlaying());
    EXPECT_TRUE(Source(1).IsPlaying());
    Frames(1);
    EXPECT_FALSE(Source(1).IsPlaying());
}

TEST_F(SoundStuffTest, AFadeOfNoLengthEndsAtOnce) {
    for (float time : {0.0f, -1.0f}) {
        bank->PlayClipRandomPitch(0);
        bank->SoundLerp(0, time, 0.5f, 0.25f);
        // No frame is stepped here: with a zero or negative time the end volume is set within the
        // call itself, and StopClip below likewise stops the source at once.
        EXPECT_EQ(Source(0).Volume(), 0.25f) << time;
        bank->StopClip(0, time);
        EXPECT_FALSE(Source(0).IsPlaying()) << time;
    }
}

TEST_F(SoundStuffTest, TimedPlayRunsItsTimeThenFadesOutInHalfASecond) {
    bank->SetVolume(1, 0.5f);
    bank->PlayForTime(1, 3);
    EXPECT_TRUE(bank->playTimeActive[1]);
    EXPECT_EQ(bank->playTime[1].maxTime, 3);
    // 23 frames are 2.875 s, one frame short of the 3 s asked for.
    Frames(23);
    EXPECT_TRUE(bank->playTimeActive[1]);
    EXPECT_EQ(bank->soundLerpsTime[1], -1) << "no fade before its time";
    Frames(1);
    EXPECT_FALSE(bank->playTimeActive[1]);
    // A fade counts down from 1, so this value shows one that has just begun and has not advanced
    // in the same frame.
    EXPECT_EQ(bank->soundLerpsTime[1], 1) << "the fade-out starts at 3 s";
    EXPECT_TRUE(Source(1).IsPlaying());
    // Three frames into the fade the source still plays; the fourth completes the half second.
    Frames(3);
    EXPECT_TRUE(Source(1).IsPlaying());
    Frames(1);
    EXPECT_FALSE(Source(1).IsPlaying());
}

TEST_F(SoundStuffTest, StopAllLoopVolumeAndTheLastMusic) {
    bank->SetLoop(2);
    EXPECT_TRUE(Source(2).loop);
    bank->SetVolume(2, 0.3f);
    EXPECT_EQ(bank->Volumes[2], 0.3f);
    EXPECT_EQ(Source(2).Volume(), 0) << "a source's volume is not touched";
    bank->PlayClipRandomPitch(1);
    bank->PlayClipRandomPitch(2);
    // Checked without a step in between: this stops the sources directly and does not fade them.
    bank->StopAllClips();
    EXPECT_FALSE(Source(1).IsPlaying());
    EXPECT_FALSE(Source(2).IsPlaying());

    // Clip 0 is now the latest one started, which makes it the one StopLastMusic picks.
    bank->PlayClipRandomPitch(0);
    bank->StopLastMusic();
    EXPECT_EQ(bank->soundLerpsTime[0], 1) << "clip 0 fades out";
}

TEST_F(SoundStuffTest, ClipsByName) {
    EXPECT_EQ(bank->IndexOf("coin"), 1);
    // Names must match in case, and an empty name finds nothing although entry 3 is itself an
    // empty string.
    EXPECT_EQ(bank->IndexOf("Coin"), -1);
    EXPECT_EQ(bank->IndexOf(""), -1);
    EXPECT_TRUE(bank->PlayNamed("reward"));
    EXPECT_FLOAT_EQ(Source(2).Volume(), 0.8f);
    EXPECT_FALSE(bank->PlayNamed("fanfare"));
}

TEST_F(SoundStuffTest, OperationsOnAClipThatDoesNotExistAreErrorLines) {
    Engine::LogCapture log(runtime.GetLog());
    // Each call uses an index outside 0 to 3 and logs one line at Error level, whereas
    // PlayClipRandomPitch reports the same mistake at Info level.
    bank->PlayClip(7);
    bank->StopClip(-1);
    bank->SetLoop(4);
    bank->PlayForTime(9, 1);
    EXPECT_EQ(log.Lines().size(), 4u);
    for (const auto& line : log.Lines()) EXPECT_EQ(line.level, Engine::LogLevel::Error);
}

TEST(GameSounds, PlayTheGameBankByNameAndGiveButtonsTheirClick) {
    Engine::Runtime runtime;
    EXPECT_FALSE(GameSounds::Play(GameSounds::Click)) << "no bank: silence, no failure";
    Engine::Node* root = runtime.CreateNode("GameRoot");
    SoundStuff* bank = nullptr;
    runtime.Build([&] {
        bank = root->CreateChild("GameSounds")->AddComponent<SoundStuff>();
        bank->clips = {GameSounds::Click, GameSounds::Reward};
        bank->Volumes = {0.5f, 1};
    });
    EXPECT_EQ(GameSounds::Bank(), bank);
    EXPECT_TRUE(GameSounds::Play(GameSounds::Reward));
    EXPECT_TRUE(bank->sources[1]->IsPlaying());
    // The bank exists but has no clip of this name, which gives the same false as having no bank.
    EXPECT_FALSE(GameSounds::Play(GameSounds::Hit));

    Engine::Node* window = runtime.CreateNode("Window");
    auto* shown = window->AddComponent<Engine::Button>();
    Engine::Node* hidden = window->CreateChild("Hidden");
    auto* later = hidden->AddComponent<Engine::Button>();
    // The second button sits on an inactive node, so the listener count below also shows that
    // hidden parts of a window get their click.
    hidden->SetActive(false);
    GameSounds::AddClickSounds(*window);
    GameSounds::AddClickSounds(*window);
    EXPECT_EQ(shown->onClick.ListenerCount(), 1u) << "one click each, however often added";
    EXPECT_EQ(later->onClick.ListenerCount(), 1u);
    shown->Click();
    EXPECT_TRUE(bank->sources[0]->IsPlaying());
}

class SoundControllerTest : public testing::Test {
protected:
    Engine::Runtime runtime;

    void SetUp() override {
        // Both scenes make a controller of their own, so every load after the first brings in a
        // duplicate that has to go.
        runtime.RegisterScene("First", [](Engine::Runtime& r) { MakeController(r); });
        runtime.RegisterScene("Second", [](Engine::Runtime& r) { MakeController(r); });
    }
    // The controller is added before its audio source exists and is given the source by hand, all
    // within the scene's builder.
    static void MakeController(Engine::Runtime& r) {
        Engine::Node* node = r.CreateNode("Music");
        auto* controller = node->AddComponent<SoundController>();
        auto* music = node->AddComponent<Engine::AudioSource>();
        music->clip = "music";
        music->loop = true;
        music->playOnAwake = true;
        controller->music = music;
    }
    std::vector<SoundController*> Controllers() const { return runtime.FindObjectsOfType<SoundController>(true); }
    // Usable only while a controller is registered as the instance; nothing here checks for null.
    Engine::AudioSource* Music() const { return SoundController::instance->music.Get(); }
};

TEST_F(SoundControllerTest, MusicRisesFromTheLowToTheFullVolumeOverASecond) {
    ASSERT_TRUE(runtime.LoadSceneImmediately("First"));
    ASSERT_NE(SoundController::instance.Get(), nullptr);
    EXPECT_TRUE(SoundController::instance->isLerp);
    // The fade starts at 0.2 and gains 0.1 a frame, reaching 1 on the eighth. That last value is
    // compared exactly, so the end of the fade must set the full volume and not a rounded sum.
    const float expected[] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    for (float volume : expected) {
        runtime.Step(0.125f);
        EXPECT_NEAR(Music()->Volume(), volume, 1e-5f);
    }
    runtime.Step(0.125f);
    EXPECT_EQ(Music()->Volume(), 1);
    EXPECT_FALSE(SoundController::instance->isLerp);

    // The volume set by hand must be ignored: half a second from 0.2 gives 0.2 + 0.8 * 0.5 = 0.6,
    // while a fade starting from 0.5 would give 0.75.
    Music()->SetVolume(0.5f);
    SoundController::instance->musicLowToHighLerp();
    runtime.Step(0.5f);
    EXPECT_NEAR(Music()->Volume(), 0.6f, 1e-5f) << "the fade-in starts again from its low volume";
}

TEST_F(SoundControllerTest, TheFirstMusicSurvivesSceneLoadsAndLaterCopiesRemoveThemselves) {
    ASSERT_TRUE(runtime.LoadSceneImmediately("First"));
    // 1.25 s is past the one-second fade-in, so a later volume below 1 would mean that the fade
    // had started again.
    for (int i = 0; i < 10; ++i) runtime.Step(0.125f);
    SoundController* first = SoundController::instance.Get();
    Engine::AudioSource* music = Music();
    ASSERT_TRUE(music->IsPlaying());
    EXPECT_EQ(music->Volume(), 1);

    for (const char* scene : {"Second", "First"}) {
        ASSERT_TRUE(runtime.LoadScene(scene));
        // Two frames leave time for the requested load to take place and for the new scene's copy
        // to be removed.
        runtime.Step(0.125f);
        runtime.Step(0.125f);
        ASSERT_EQ(Controllers().size(), 1u) << scene;
        EXPECT_EQ(Controllers()[0], first);
        EXPECT_EQ(SoundController::instance.Get(), first);
        EXPECT_EQ(runtime.FindObjectsOfType<Engine::AudioSource>().size(), 1u) << "one music source";
        EXPECT_TRUE(music->IsPlaying());
        EXPECT_EQ(music->Volume(), 1) << "the music keeps its volume";
    }
}

TEST_F(SoundControllerTest, OfTwoMadeTogetherOneStays) {
    // Both are built in one go, so neither is already established when the other is made. Which of
    // them stays is left open.
    runtime.Build([&] {
        MakeController(runtime);
        MakeController(runtime);
    });
    runtime.Step(0.125f);
    EXPECT_EQ(Controllers().size(), 1u);
    EXPECT_NE(SoundController::instance.Get(), nullptr);
}

TEST_F(SoundControllerTest, WithoutAMusicSourceOneErrorLine) {
    Engine::LogCapture log(runtime.GetLog());
    runtime.CreateNode("Music")->AddComponent<SoundController>();
    // Several frames are run to show that the error is logged once and not on each frame.
    for (int i = 0; i < 3; ++i) runtime.Step(0.125f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Engine::LogLevel::Error);
}

}  // namespace
