#pragma once
// The village's game root and counters for a signed-in player (see GameRootFixture.h), with
// the framework's templates for the timed moves, and the game root set up.
#include <gtest/gtest.h>

#include "framework/FrameworkTemplates.h"
#include "village/GameRootFixture.h"

namespace SpinTests {

struct SpinScene : VillageTesting::GameRootScene {
    void SetUp() override {
        GameRootScene::SetUp();
        if (HasFatalFailure()) return;
        Lumenkit::RegisterFrameworkTemplates(runtime);
        root->hasInitialized = true;
    }

    void Frames(int count, float seconds = 0.02f) {
        for (int i = 0; i < count; ++i) runtime.Step(seconds);
    }
    // Steps whole frames of `frame` seconds until at least `seconds` have passed.
    void Run(float seconds, float frame = 0.02f) {
        for (float passed = 0; passed < seconds - 1e-4f; passed += frame) runtime.Step(frame);
    }
};

}  // namespace SpinTests
