/*
 * Effect components are attached to nodes of an Engine::Runtime, and the tests step that runtime
 * by fixed frame lengths and look at which nodes exist, where they are and whether they are
 * active. Templates are small functions registered under a name and loaded by the same name, so
 * registering comes before loading. Timing is checked by counting frames, which works because game
 * time moves only by what is passed to Step.
 */
#include "presentation/BuildingFX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Runtime.h"
#include "presentation/DestroyAfter.h"
#include "presentation/ParticleSummoner.h"
#include "presentation/swordShineFX.h"

namespace {

// A fixed seed makes whatever the runtime draws at random come out the same in each run.
Engine::RuntimeOptions Seeded() {
    Engine::RuntimeOptions options;
    options.seed = 11;
    return options;
}

// The copies are found by their name prefix, so nodes such as GameRoot and the template's own name
// do not count.
std::vector<Engine::Node*> Bursts(const Engine::Runtime& runtime) {
    std::vector<Engine::Node*> found;
    runtime.ForEachNode([&](Engine::Node& n) {
        if (n.Name().starts_with(BuildingFX::CopyPrefix)) found.push_back(&n);
    });
    return found;
}

class BuildingFXTest : public testing::Test {
protected:
    Engine::Runtime runtime{Seeded()};
    BuildingFX* fx = nullptr;

    void SetUp() override {
        // The 45 degree turn has no meaning of its own; it lets the test see that a copy keeps the
        // rotation its template sets.
        runtime.RegisterTemplate("Effects/Burst", [](Engine::Node& n) { n.SetLocalEulerAngles({0, 45, 0}); });
        fx = runtime.CreateNode("GameRoot")->AddComponent<BuildingFX>();
        fx->ParticleEffectTemplates = {runtime.LoadTemplate("Effects/Burst")};
    }
};

TEST_F(BuildingFXTest, SixBurstsHalfASecondApartEachLivingTwoSeconds) {
    const Engine::Vec3 p{10, 2, -4};
    // The handle is kept in cor so that the end of the sequence can be observed through IsRunning.
    fx->cor = fx->StartSequence(fx->SpawnBuildingFX(p));
    std::vector<Engine::NodeRef> made;
    std::vector<Engine::Vec3> places;
    auto collect = [&] {
        for (Engine::Node* n : Bursts(runtime)) {
            bool known = false;
            // Refs are kept instead of pointers because the copies are destroyed while the test
            // still asks about them.
            for (auto& r : made) known |= r.Get() == n;
            if (!known) {
                made.push_back(n->Ref());
                places.push_back(n->Position());
                EXPECT_EQ(n->Name(), "PE_Burst (Template)");
                EXPECT_FLOAT_EQ(n->LocalEulerAngles().y, 45);
            }
        }
    };
    collect();
    EXPECT_EQ(made.size(), 1u) << "the first burst falls at the start";
    // Frames of 1/8 s keep game time exact.
    for (int frame = 1; frame <= 20; ++frame) {
        runtime.Step(0.125f);
        collect();
        // Four frames of 0.125 s make half a second, so frame 3 expects 1 + 0 bursts, frame 4
        // expects 2 and frame 20 expects 6.
        EXPECT_EQ(made.size(), static_cast<size_t>(1 + frame / 4)) << "frame " << frame;
        // The first copy goes at 2.0 s; the sixth appears at 2.5 s.
        if (frame == 15) { EXPECT_TRUE(made[0]); }
        if (frame == 16) { EXPECT_FALSE(made[0]); }
    }
    ASSERT_EQ(made.size(), 6u);
    // 20 + 3 frames are 2.875 s, just short of the end; the next frame reaches 3.0 s.
    for (int frame = 0; frame < 3; ++frame) runtime.Step(0.125f);
    EXPECT_TRUE(fx->cor.IsRunning());
    runtime.Step(0.125f);
    EXPECT_FALSE(fx->cor.IsRunning()) << "ends 3 s after the start";
    for (size_t i = 0; i < 6; ++i) {
        // The first three bursts fall within 5 units of the point at its own height, the last
        // three within 10 units and one unit higher.
        const float spread = i < 3 ? 5.0f : 10.0f;
        EXPECT_LE(std::fabs(places[i].x - p.x), spread) << i;
        EXPECT_LE(std::fabs(places[i].z - p.z), spread) << i;
        EXPECT_FLOAT_EQ(places[i].y, p.y + (i < 3 ? 0.0f : 1.0f)) << i;
    }
    // The sixth copy appears at 2.5 s and lives until 4.5 s; these frames run on to 5.5 s.
    for (int frame = 0; frame < 20; ++frame) runtime.Step(0.125f);
    EXPECT_TRUE(Bursts(runtime).empty());
}

TEST_F(BuildingFXTest, MissingTemplateMakesNoCopy) {
    // The list holds one template, so neither 4 nor 2 is a valid index into it. The position is
    // still recorded although no copy is made.
    EXPECT_EQ(fx->SpawnParticleEffect({1, 2, 3}, 4, 2), nullptr);
    EXPECT_EQ(fx->spawnPosition, (Engine::Vec3{1, 2, 3}));
}

TEST(ParticleSummoner, DropsACopyAtTheWorldPoint) {
    Engine::Runtime runtime;
    runtime.RegisterTemplate("Boom", [](Engine::Node&) {});
    auto* summoner = runtime.CreateNode("view")->AddComponent<ParticleSummoner>();
    summoner->Particles = {runtime.LoadTemplate("Boom")};
    Engine::Node* copy = summoner->SummonParticles(0, {4, 5, 6});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Position(), (Engine::Vec3{4, 5, 6}));
    // Index 1 is just past the end of the one-entry list and gives null.
    EXPECT_EQ(summoner->SummonParticles(1, {}), nullptr);
}

TEST(DestroyAfter, RemovesOnTheFrameFiveSecondsAccumulate) {
    Engine::Runtime runtime;
    Engine::Node* node = runtime.CreateNode("smoke");
    node->AddComponent<DestroyAfter>();
    Engine::NodeRef ref = node->Ref();
    // Nine frames of 0.5 s add up to 4.5 s, so the node must still be there; the tenth makes
    // exactly 5.0 s.
    for (int i = 0; i < 9; ++i) runtime.Step(0.5f);
    EXPECT_TRUE(ref);
    runtime.Step(0.5f);
    EXPECT_FALSE(ref);
}

class SwordTest : public testing::Test {
protected:
    Engine::Runtime runtime;
    swordShineFX* sword = nullptr;
    Engine::Node* flare = nullptr;

    void SetUp() override {
        runtime.RegisterTemplate("Magic", [](Engine::Node& n) { n.SetActive(false); });
        // InitFX is expected to put the particle under the node of this name, so it has to exist
        // first.
        runtime.CreateNode("Empty");
        Engine::Node* overlay = runtime.CreateNode("overlay");
        flare = overlay->CreateChild("flare");
        sword = overlay->CreateChild("sword")->AddComponent<swordShineFX>();
        sword->swordBKG = flare;
        sword->MagicParticleTemplate = runtime.LoadTemplate("Magic");
    }
};

TEST_F(SwordTest, CallbackRunsOnceAndTheParticleFollowsTheThresholds) {
    int calls = 0;
    sword->InitFX([&] { ++calls; });
    Engine::Node* particle = sword->MagicParticle.Get();
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->Parent()->Name(), "Empty");
    EXPECT_NEAR(particle->Position().x, 51.83f, 1e-4f);
    EXPECT_EQ(sword->GetNode()->LocalScale(), (Engine::Vec3{0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(flare->LocalScale(), (Engine::Vec3{0.03f, 0.03f, 0.03f}));

    bool sawParticle = false;
    // The 400 frames (20 s) only bound the loop if the sword fails to switch itself off, which is
    // its normal end.
    for (int frame = 0; frame < 400 && sword->GetNode()->ActiveSelf(); ++frame) {
        runtime.Step(0.05f);
        const float s = sword->GetNode()->LocalScale().x;
        if (sword->GetNode()->ActiveSelf() && flare->LocalScale().x < 60) {
            // The scale is widened to double before comparing: 0.7f is about 0.69999999 as a
            // double, so a scale of exactly 0.7f still counts as below the threshold.
            EXPECT_EQ(particle->ActiveSelf(), static_cast<double>(s) >= 0.7) << "frame " << frame;
        }
        sawParticle |= particle->ActiveSelf();
        if (flare->LocalScale().x >= 60) { EXPECT_FALSE(particle->ActiveSelf()); }
    }
    EXPECT_TRUE(sawParticle);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sword->GetNode()->ActiveSelf());
    EXPECT_GE(flare->LocalScale().x, 300);
}

}  // namespace
