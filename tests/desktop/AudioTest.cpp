// The mixer's voices and the sources' clips.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "TestScenes.h"
#include "app/desktop/AudioMixer.h"
#include "app/desktop/AudioOutput.h"
#include "engine/AudioSource.h"
#include "engine/Log.h"

namespace DesktopTests {
namespace {

// Samples are interleaved stereo, two floats a frame. A constant clip makes the output easy to
// predict: its value times the volume.
std::shared_ptr<const Desktop::SoundClip> Constant(float value, size_t frames) {
    auto clip = std::make_shared<Desktop::SoundClip>();
    clip->samples.assign(frames * 2, value);
    return clip;
}

// The buffer starts at 9, far outside full scale, so a sample the mixer fails to write shows up in
// the comparison.
std::vector<float> Mix(Desktop::AudioMixer& mixer, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 9.0f);
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(AudioMixerTest, VoicesPlayAtTheirVolumeUntilTheirClipEnds) {
    Desktop::AudioMixer mixer;
    auto clip = Constant(0.5f, 4);
    // The fields after the clip are volume, pitch, loop and restart, and the leading number
    // identifies the voice from one Sync to the next.
    mixer.Sync({{1, clip, 0.5f, 1, false, false}});
    // Four frames at 0.5 times volume 0.5 give eight samples of 0.25; the two frames past the
    // clip's end must be written as zeros.
    EXPECT_EQ(Mix(mixer, 6), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0, 0}));
    EXPECT_EQ(Mix(mixer, 1), (std::vector<float>{0, 0})) << "an ended clip starts again by itself";

    // Same voice, now with the restart flag, which is what lets a finished clip sound again.
    mixer.Sync({{1, clip, 0.5f, 1, false, true}});
    EXPECT_EQ(Mix(mixer, 1)[0], 0.25f) << "a restarted source is not heard";
}

TEST(AudioMixerTest, LoopPitchMixingAndStopping) {
    Desktop::AudioMixer mixer;
    auto clip = Constant(0.6f, 4);
    // Voice 1 loops at double pitch, while voice 2 plays its four frames once. Together they reach
    // 0.6 + 0.6 = 1.2, which is cut to 1.
    mixer.Sync({{1, clip, 1, 2, true, false}, {2, clip, 1, 1, false, false}});
    const auto out = Mix(mixer, 8);
    // Both together are clipped to full scale; at pitch 2 the looping one lasts past the other.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    // Frame 6 lies past voice 2's four frames, so only the loop's 0.6 is left. The index is
    // doubled because a frame holds two samples.
    EXPECT_FLOAT_EQ(out[2 * 6], 0.6f);
    // Sync takes the full list of voices: one that is left out stops, so voice 1 is gone and one
    // voice remains.
    mixer.Sync({{2, clip, 1, 1, false, false}});
    EXPECT_EQ(mixer.VoiceCount(), 1u);
    mixer.Sync({});
    EXPECT_EQ(Mix(mixer, 2), (std::vector<float>{0, 0, 0, 0}));
}

// Peak and rms are measured on the left channel alone; stereoEqual says whether they hold for the
// right one as well.
struct Level {
    float peak = 0;
    float rms = 0;
    bool stereoEqual = true;
};

// Needs at least one frame, since the sum of squares is divided by the count. The 9s serve as in
// Mix: an unwritten sample would drive the peak far above 1.
Level Render(Desktop::AudioOutput& audio, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 9.0f);
    audio.Render(out.data(), frames);
    Level level;
    double sum = 0;
    for (int f = 0; f < frames; ++f) {
        const float left = out[2 * static_cast<size_t>(f)], right = out[2 * static_cast<size_t>(f) + 1];
        level.peak = std::max(level.peak, std::fabs(left));
        sum += static_cast<double>(left) * left;
        // One differing frame turns this false for good.
        level.stereoEqual &= left == right;
    }
    level.rms = static_cast<float>(std::sqrt(sum / frames));
    return level;
}

// The packaged clips through the whole output path (source, clip file, conversion, mixer),
// into a buffer instead of a device.
class AudioRenderTest : public testing::Test {
protected:
    // Frames in one second of output, so Second / 10 renders 100 ms.
    static constexpr int Second = Desktop::AudioOutput::SampleRate;
    // Declared before audio because members are built in this order and audio takes the runtime in
    // its constructor; on teardown audio goes first.
    Engine::Runtime runtime{TestOptions()};
    Desktop::AudioOutput audio{runtime, Desktop::AudioOutput::Sink::Buffer};

    // The node is named after its clip, which is how a test finds it again by name. Nothing is
    // heard until the next audio.Sync passes the source on to the mixer.
    Engine::AudioSource* Source(const std::string& clip, float volume, bool loop = false) {
        auto* source = runtime.CreateNode(clip)->AddComponent<Engine::AudioSource>();
        source->clip = clip;
        source->loop = loop;
        source->SetVolume(volume);
        source->Play();
        return source;
    }
};

TEST_F(AudioRenderTest, AClipIsHeardAtItsLevelScaledByItsVolumeAndEndsWithIt) {
    EXPECT_FALSE(audio.Silent());
    Engine::AudioSource* click = Source("click", 1);
    audio.Sync();
    const Level full = Render(audio, Second / 10);
    // Sync fills in clipLength when it loads the clip, so this also catches a missing file before
    // the levels are judged.
    ASSERT_GT(click->clipLength, 0.05f) << "assets/Sounds/click.wav missing? run scripts/make-sounds";
    // The file peaks at 0.6; resampling to the device rate moves that a little.
    EXPECT_NEAR(full.peak, 0.6f, 0.05f);
    EXPECT_GT(full.rms, 0.02f);
    EXPECT_TRUE(full.stereoEqual) << "a mono clip is centred";
    EXPECT_EQ(Render(audio, Second / 10).peak, 0) << "silence after the clip's end";

    // Rendering does not move the game's clock. These ten steps of 0.02 s make 0.2 s, in which the
    // source itself notices that its clip is over.
    for (int i = 0; i < 10; ++i) runtime.Step(0.02f);
    audio.Sync();
    EXPECT_FALSE(click->IsPlaying());
    click->SetVolume(0.5f);
    click->Play();
    audio.Sync();
    const Level half = Render(audio, Second / 10);
    // Compared with the peak measured before, not with 0.6, so the resampling error is the same on
    // both sides and the tolerance can be tight.
    EXPECT_NEAR(half.peak, full.peak / 2, 1e-4f);
}

TEST_F(AudioRenderTest, MusicLoopsMutingSilencesEverythingAndALeavingSourceIsNotHeard) {
    Source("music", 1, true);
    Source("coin", 0.8f);
    audio.Sync();
    const Level both = Render(audio, Second / 2);
    EXPECT_GT(both.rms, 0.03f);
    EXPECT_LE(both.peak, 1);

    // The master volume reaches the mixer through Sync, so each change needs one before rendering.
    runtime.SetMasterVolume(0);
    audio.Sync();
    EXPECT_EQ(Render(audio, Second / 2).peak, 0);
    runtime.SetMasterVolume(1);
    audio.Sync();
    for (int i = 0; i < 60; ++i) Render(audio, Second);  // a minute: the loop never runs out
    EXPECT_GT(Render(audio, Second / 2).rms, 0.03f);

    // Destroyed sources drop out of the list at the next Sync, even the looping one.
    runtime.FindByName("music")->Destroy();
    runtime.FindByName("coin")->Destroy();
    audio.Sync();
    EXPECT_EQ(Render(audio, Second / 10).peak, 0);
}

// A clip name must be a bare file name: separators of either kind are refused, so a name cannot
// lead out of the folder.
TEST(AudioOutputTest, ClipNamesStayInTheSoundFolder) {
    const std::filesystem::path folder = "/assets/Sounds";
    EXPECT_EQ(Desktop::AudioOutput::ClipFile(folder, "coin"), folder / "coin.wav");
    for (const char* bad : {"", "../secret", "a/b", "/etc/passwd", "x\\y"})
        EXPECT_FALSE(Desktop::AudioOutput::ClipFile(folder, bad)) << bad;
}

TEST(AudioOutputTest, SourceLearnsItsClipsLengthSoThatItEndsAndCanPlayAgain) {
    Engine::Runtime runtime{TestOptions()};
    // Opened without a device, the output is silent but still loads clips in Sync. The source
    // needs that length to know when to end.
    Desktop::AudioOutput audio(runtime, false);
    auto* source = runtime.CreateNode("Sound")->AddComponent<Engine::AudioSource>();
    source->clip = "click";
    source->Play();
    audio.Sync();
    ASSERT_GT(source->clipLength, 0) << "assets/Sounds/click.wav missing? run scripts/make-sounds";
    EXPECT_LT(source->clipLength, 1);
    // At most 60 steps of 1/60 s, one second in all, which is enough because the length was just
    // checked to be under 1.
    for (int i = 0; i < 60 && source->IsPlaying(); ++i) runtime.Step(1.0f / 60);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(audio.Silent());
}

TEST(AudioOutputTest, MissingClipIsOneWarning) {
    Engine::Runtime runtime{TestOptions()};
    Engine::LogCapture log(runtime.GetLog());
    Desktop::AudioOutput audio(runtime, false);
    auto* source = runtime.CreateNode("Sound")->AddComponent<Engine::AudioSource>();
    source->clip = "no-such-clip";
    source->Play();
    audio.Sync();
    // The second Sync meets the same missing clip and must not warn again.
    audio.Sync();
    int warnings = 0;
    for (const auto& line : log.Lines()) warnings += line.level == Engine::LogLevel::Warning;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Warning, "no-such-clip"));
}

// The browser's second download: its clips are silent without a warning until they are in.
TEST(AudioOutputTest, AnAwaitedClipIsSilentUntilItArrives) {
    Engine::Runtime runtime{TestOptions()};
    Engine::LogCapture log(runtime.GetLog());
    Desktop::AudioOutput audio(runtime, false);
    // Called before the first Sync, which would otherwise load the clip at once. The length stays
    // 0 until ClipsArrived and one more Sync.
    audio.AwaitClips({"click"});
    auto* source = runtime.CreateNode("Sound")->AddComponent<Engine::AudioSource>();
    source->clip = "click";
    source->Play();
    audio.Sync();
    EXPECT_EQ(source->clipLength, 0);
    EXPECT_TRUE(log.Lines().empty());
    audio.ClipsArrived();
    audio.Sync();
    EXPECT_GT(source->clipLength, 0);
}

TEST(AudioOutputTest, NoAudioDeviceIsOneInformationLineAndSilence) {
    Engine::Runtime runtime{TestOptions()};
    // SDL picks its driver from this variable when audio starts, so it is set before the output is
    // built and put to dummy afterwards for later tests in the process. The log capture also comes
    // first, to catch what the constructor logs.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Engine::LogCapture log(runtime.GetLog());
    Desktop::AudioOutput audio(runtime, true);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(audio.Silent());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Engine::LogLevel::Info);
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Info, "runs silent"));
    auto* source = runtime.CreateNode("Sound")->AddComponent<Engine::AudioSource>();
    source->clip = "coin";
    source->Play();
    audio.Sync();  // nothing to hear, nothing to fail
}

TEST(AudioOutputTest, DummyDeviceOpensAndPlays) {
    Engine::Runtime runtime{TestOptions()};
    Desktop::AudioOutput audio(runtime, true);
    EXPECT_FALSE(audio.Silent());
    auto* source = runtime.CreateNode("Music")->AddComponent<Engine::AudioSource>();
    source->clip = "music";
    source->loop = true;
    source->Play();
    audio.Sync();
    EXPECT_TRUE(source->IsPlaying());
}

// The 16-bit samples SDL's WAV loader makes of a file.
std::vector<int16_t> Samples(const std::filesystem::path& file, SDL_AudioSpec& spec) {
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // SDL allocates the buffer and it must go back through SDL_FreeWAV, so the samples are copied
    // out. The length counts bytes, two to a sample.
    if (!SDL_LoadWAV(file.c_str(), &spec, &buffer, &length)) {
        ADD_FAILURE() << file << ": " << SDL_GetError();
        return {};
    }
    std::vector<int16_t> samples(length / 2);
    std::memcpy(samples.data(), buffer, samples.size() * 2);
    SDL_FreeWAV(buffer);
    return samples;
}

// The web build packages the music as IMA ADPCM (scripts/web-sounds): SDL must read it back as
// the same music, to within the encoding's noise, no shorter and hardly longer.
TEST(WebSoundsTest, TheWebBuildsMusicReadsAsItsPcmDoes) {
    const std::filesystem::path assets = TestOptions().assetsFolder;
    const std::filesystem::path out = std::filesystem::path(testing::TempDir()) / "web-sounds";
    // The paths are in single quotes so that the shell keeps one with spaces whole.
    const std::string command = "python3 '" + (assets.parent_path() / "scripts" / "web-sounds").string() + "' --out '" +
                                out.string() + "' '" + (assets / "Sounds" / "music.wav").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Three times the packed size must still be below the original: the music shrinks to less than
    // a third.
    ASSERT_LT(std::filesystem::file_size(out / "music.wav") * 3,
              std::filesystem::file_size(assets / "Sounds" / "music.wav"));

    SDL_AudioSpec pcmSpec{}, adpcmSpec{};
    const std::vector<int16_t> pcm = Samples(assets / "Sounds" / "music.wav", pcmSpec);
    const std::vector<int16_t> adpcm = Samples(out / "music.wav", adpcmSpec);
    ASSERT_FALSE(pcm.empty());
    EXPECT_EQ(adpcmSpec.format, pcmSpec.format);
    EXPECT_EQ(adpcmSpec.freq, pcmSpec.freq);
    EXPECT_EQ(adpcmSpec.channels, pcmSpec.channels);
    // Guards both the unsigned subtraction below, which would wrap, and the loop, which reads
    // adpcm up to the length of pcm.
    ASSERT_GE(adpcm.size(), pcm.size());
    EXPECT_LT(adpcm.size() - pcm.size(), 1024u) << "at most one block's padding";
    double signal = 0, noise = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        signal += static_cast<double>(pcm[i]) * pcm[i];
        // The cast comes before the product because a difference of up to 65535 squared would
        // overflow an int.
        noise += static_cast<double>(pcm[i] - adpcm[i]) * (pcm[i] - adpcm[i]);
    }
    // 30 dB means the noise has less than a thousandth of the signal's power. The floor of 1
    // avoids dividing by zero if both files decode alike.
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 30) << "signal to noise, dB";
    std::filesystem::remove_all(out);
}

}  // namespace
}  // namespace DesktopTests
