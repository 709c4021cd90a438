// The village's street traffic, the game's sound banks, the music and the mute button, as
// the scenes build them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Model.h"
#include "engine/Resources.h"
#include "presentation/Car.h"
#include "presentation/CarSpawner.h"
#include "presentation/GameSounds.h"
#include "presentation/SoundController.h"
#include "presentation/SoundStuff.h"
#include "scenes/GameRootWindows.h"
#include "scenes/MainCityScene.h"
#include "scenes/SoundBanks.h"
#include "scenes/StreetTraffic.h"
#include "scenes/VillageSceneFixture.h"
#include "village/GameRoot.h"
#include "village/ResSvc.h"
#include "village/ShopPfb.h"

namespace {

using Engine::Vec3;

// A box along the world axes. The comparisons are strict, so boxes that merely touch don't
// overlap: an edge at x = 2 against another at x = 2 gives 2 < 2, which is false.
struct Box {
    Vec3 min, max;
    bool Overlaps(const Box& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y && min.z < o.max.z &&
               o.min.z < max.z;
    }
    // Grows this box to cover the other one too. The box must already lie around something real,
    // since a zero box would pull the origin in.
    void Add(const Box& o) {
        min = {std::min(min.x, o.min.x), std::min(min.y, o.min.y), std::min(min.z, o.min.z)};
        max = {std::max(max.x, o.max.x), std::max(max.y, o.max.y), std::max(max.z, o.max.z)};
    }
};

// A box around the model wherever it is turned: corners of its turned half size.
Box Bounds(const Engine::Model& model) {
    const Engine::Node& node = *model.GetNode();
    // Half the size after the scale of all parents, still along the model's own axes; the rotation
    // is applied to each corner below.
    const Vec3 half = Engine::Scale(model.size, node.LossyScale()) * 0.5f;
    const Engine::Quat rotation = node.Rotation();
    Box box{node.Position(), node.Position()};
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the corner number choose the signs: corner 5 is binary 101 and gives
        // +x, -y, +z.
        const Vec3 offset{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z};
        const Vec3 at = node.Position() + rotation.Rotate(offset);
        box.Add({at, at});
    }
    return box;
}

class SoundAndTrafficTest : public SceneTesting::VillageScene {
protected:
    // Null when the node is missing or hidden or has no button.
    Engine::Button* Button(const std::string& path) {
        Engine::Node* node = runtime.FindByPath(path);
        return node ? node->GetComponent<Engine::Button>() : nullptr;
    }
    void Click(const std::string& path) {
        Engine::Button* button = Button(path);
        // ADD_FAILURE() with its message yields void, so it can be returned here; the test goes on
        // after the failed click.
        if (!button) return ADD_FAILURE() << "no shown button at " << path;
        EXPECT_TRUE(button->Click()) << path;
    }
    SoundStuff& Bank() {
        SoundStuff* bank = GameSounds::Bank();
        EXPECT_NE(bank, nullptr);
        return *bank;
    }
    // The clips of the game bank that are playing.
    std::vector<std::string> Playing() {
        std::vector<std::string> clips;
        // Clips come out in the order of the bank's sources, not in the order they were started,
        // so expected lists must follow the bank.
        for (Engine::AudioSource* source : Bank().sources)
            if (source->IsPlaying()) clips.push_back(source->clip);
        return clips;
    }
};

TEST_F(SoundAndTrafficTest, CarsDriveEveryStreetOffTheGroundWithoutTouchingAnything) {
    EnterVillage();
    std::vector<Box> obstacles;
    for (const char* rootName : {"Empty", "DamageGroups"}) {
        Engine::Node* scenery = runtime.FindByPath(rootName, true);
        ASSERT_NE(scenery, nullptr);
        // Every level's look and damaged look, shown or not: the street must suit them all.
        for (const Engine::Model* model : scenery->GetComponentsInChildren<Engine::Model>(true))
            if (model->primitive != Engine::Primitive::Plane) obstacles.push_back(Bounds(*model));
    }
    // Makes sure the scenery was really collected: with an empty list no car could run into
    // anything.
    ASSERT_GT(obstacles.size(), 500u);
    // 100 units long in x and 44 deep in z, thin in height; used to check that cars start within
    // the village.
    const Box ground{{-50, -1, -13}, {50, 1, 31}};

    std::vector<CarSpawner*> spawners = runtime.FindObjectsOfType<CarSpawner>();
    ASSERT_EQ(spawners.size(), 3u);
    for (CarSpawner* spawner : spawners) {
        const std::string street = spawner->GetNode()->Name();
        ASSERT_EQ(spawner->Cars.size(), Scenes::CarTemplatePaths().size()) << street;
        EXPECT_GE(spawner->delayRange.x, 2) << street;
        // Each street is tried with each car, since the spawner may send any of its templates.
        for (const Engine::Template* original : spawner->Cars) {
            Engine::Node* car = runtime.Instantiate(original);
            ASSERT_NE(car, nullptr);
            car->SetPosition(spawner->GetNode()->Position());
            car->SetEulerAngles(spawner->startAddRrotation);
            const std::string what = street + " " + original->name;
            // The speed is divided by its length, so the product is the cosine of the angle
            // between nose and travel; 1 means the same direction.
            EXPECT_NEAR(Engine::Dot(car->Forward(), spawner->speed / Engine::Length(spawner->speed)), 1, 1e-4f)
                << what << " faces its way";
            Box start{car->Position(), car->Position()};
            for (const Engine::Model* model : car->GetComponentsInChildren<Engine::Model>()) start.Add(Bounds(*model));
            // The whole way across the ground, until the car has left it.
            Box path = start;
            // The time to cover 200 units, twice the length of the ground: at a speed of 10 that
            // is 20 s, which must be less than the car's life.
            const float seconds = 200 / Engine::Length(spawner->speed);
            // Joining the start box with the end box covers everything between them, so one
            // overlap test replaces stepping the car along the street.
            path.Add({start.min + spawner->speed * seconds, start.max + spawner->speed * seconds});
            EXPECT_LT(seconds, Car::LifeSeconds) << what << " lives until it has left the village";
            for (const Box& obstacle : obstacles) {
                if (!obstacle.Overlaps(path)) continue;
                ADD_FAILURE() << what << " runs into something at (" << obstacle.min.x << ", " << obstacle.min.z << ")";
                // One collision is enough to fail this car; going on would repeat the message for
                // every further obstacle.
                break;
            }
            EXPECT_TRUE(start.Overlaps(ground)) << what << " starts in the village";
            runtime.Destroy(car);
        }
    }
    // 120 frames of 0.1 s make 12 s, in which each spawner must have a car among its children.
    for (int frame = 0; frame < 12 * 10; ++frame) runtime.Step(0.1f);
    for (CarSpawner* spawner : spawners)
        EXPECT_GE(spawner->GetNode()->ChildCount(), 1) << spawner->GetNode()->Name() << " has sent a car in 12 s";
}

TEST_F(SoundAndTrafficTest, EveryClipOfTheBankAndTheMusicIsPackaged) {
    // A copy, so that adding the music, which has its own source, leaves the bank itself
    // unchanged.
    std::vector<std::string> clips = Bank().clips;
    clips.emplace_back("music");
    for (const std::string& clip : clips) {
        EXPECT_FALSE(clip.empty());
        EXPECT_TRUE(std::filesystem::is_regular_file(runtime.GetResources().Folder() / "Sounds" / (clip + ".wav")))
            << clip << ": run scripts/make-sounds";
    }
    // Sounds are looked up by name, and a negative index would mean the bank lacks the clip.
    for (const char* clip : {GameSounds::Click, GameSounds::Upgrade, GameSounds::Repair, GameSounds::Denied,
                             GameSounds::Reward, GameSounds::Coins, GameSounds::Spin, GameSounds::Hit,
                             GameSounds::Shield, GameSounds::Whoosh, GameSounds::Send})
        EXPECT_GE(Bank().IndexOf(clip), 0) << clip << " is in the game bank";
}

TEST_F(SoundAndTrafficTest, OneMusicFadesInAndPlaysOnThroughEveryLoad) {
    EnterVillage();
    SoundController* first = SoundController::instance.Get();
    ASSERT_NE(first, nullptr);
    // 60 frames of 0.05 s give the fade 3 s to finish, so the volume check below sees the full
    // level.
    for (int frame = 0; frame < 60; ++frame) runtime.Step(0.05f);
    EnterVillage();
    EnterVillage();
    // Inactive controllers count as well, so repeated loads must not leave a second one behind in
    // any state.
    ASSERT_EQ(runtime.FindObjectsOfType<SoundController>(true).size(), 1u);
    EXPECT_EQ(SoundController::instance.Get(), first);
    Engine::AudioSource* music = first->music.Get();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->clip, "music");
    EXPECT_TRUE(music->loop);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FLOAT_EQ(music->Volume(), Scenes::MusicVolume);
    int musics = 0;
    // The comparison adds 1 for each source that holds the music clip.
    for (Engine::AudioSource* source : runtime.FindObjectsOfType<Engine::AudioSource>())
        musics += source->clip == "music";
    EXPECT_EQ(musics, 1);
}

TEST_F(SoundAndTrafficTest, ButtonsUpgradesRepairsAndRewardsHaveTheirSounds) {
    EnterVillage();
    const std::string upgradeButton =
        std::string("GameRoot/Canvas/ShopWnd/Board/ShopCtt/0Farm/") + ShopPfb::AddLevelButtonName;
    // What to do and exactly which clips must be playing afterwards, listed in bank order.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> heard;
    };
    // The cases build on one another and must run in this order: the first opens the shop that
    // holds the second one's upgrade button, and the third leaves just 10 coins, which is why the
    // repair sets them anew.
    const Case cases[] = {
        {"a window opener", [&] { Click("GameRoot/Canvas/MainCity/BtnShop"); }, {GameSounds::Click}},
        {"an upgrade", [&] { Click(upgradeButton); }, {GameSounds::Click, GameSounds::Upgrade}},
        {"an upgrade without the coins",
         [&] {
             Record()->coin = 10;
             Click("GameRoot/Canvas/MainCity/BtnShop");
             // Silences the click of the shop opener, so that the click heard afterwards belongs
             // to the upgrade button.
             Bank().StopAllClips();
             Click(upgradeButton);
         },
         {GameSounds::Click, GameSounds::Denied}},
        {"a repair",
         [&] {
             Settle();  // the saves so far are back from the database
             Record()->coin = 5000;
             Building& farm = (*(*Record()->areas)[0].buildings)[0];
             farm.level = 2;
             farm.brokenness = 1;
             // One frame lets the scene pick up the damage and show the mark that is clicked next.
             runtime.Step(0.05f);
             Bank().StopAllClips();
             Click("Canvas/RepairMarks/Fix0");
         },
         {GameSounds::Click, GameSounds::Repair}},
        {"a reward", [&] { root->AddProp(1, 50); }, {GameSounds::Reward}},
    };
    for (const Case& c : cases) {
        Bank().StopAllClips();
        c.act();
        EXPECT_EQ(Playing(), c.heard) << c.what;
    }
}

TEST_F(SoundAndTrafficTest, MuteSilencesMusicAndEffectsAndTwiceRestoresFullVolume) {
    EnterVillage();
    Engine::Button* mute = Button("GameRoot/Canvas/MainCity/BtnMute");
    ASSERT_NE(mute, nullptr);
    Engine::Image* picture = mute->GetNode()->GetComponent<Engine::Image>();
    const Engine::SpritePtr soundOn = picture->sprite;
    ASSERT_NE(soundOn, nullptr);
    // 1.5 s for the music to fade in, so that the volume after unmuting can be compared with the
    // full level.
    for (int frame = 0; frame < 30; ++frame) runtime.Step(0.05f);
    Engine::AudioSource* music = SoundController::instance->music.Get();
    ASSERT_NE(music, nullptr);

    mute->Click();
    EXPECT_EQ(runtime.MasterVolume(), 0);
    EXPECT_NE(picture->sprite, soundOn);
    // Started while muted: the source is checked for an effective volume of 0, so new effects must
    // be silent too and not just those already playing.
    GameSounds::Play(GameSounds::Reward);
    EXPECT_EQ(music->EffectiveVolume(), 0);
    // The index of a clip is also the index of its source, since the two lists of the bank run in
    // parallel.
    EXPECT_EQ(Bank().sources[static_cast<size_t>(Bank().IndexOf(GameSounds::Reward))]->EffectiveVolume(), 0);

    mute->Click();
    EXPECT_EQ(runtime.MasterVolume(), 1);
    EXPECT_EQ(picture->sprite, soundOn);
    // Effective volume includes the master volume, so the music is back at its own level only if
    // the mute left that level alone.
    EXPECT_FLOAT_EQ(music->EffectiveVolume(), Scenes::MusicVolume);
}

}  // namespace
