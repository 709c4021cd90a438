// Escape closes the window on top, whichever subsystem built it.
#include <gtest/gtest.h>

#include <string>

#include "engine/Button.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "framework/FrameworkTemplates.h"
#include "scenes/VillageSceneFixture.h"

namespace {

// Each parameter pair holds the operation name that an opener button is bound to, then the
// hierarchy path of the window it should open.
class WindowEscapeTest : public SceneTesting::VillageScene,
                         public testing::WithParamInterface<std::pair<const char*, const char*>> {
protected:
    void SetUp() override {
        // Registered ahead of the base SetUp, so the templates are already known to the runtime
        // while the scene is being set up.
        Lumenkit::RegisterFrameworkTemplates(runtime);
        VillageScene::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check
        // EnterVillage would run on a half-built scene.
        if (HasFatalFailure()) return;
        EnterVillage();
    }
    // Buttons that are bound but cannot be clicked are skipped; false means that none qualified or
    // that the click itself was refused.
    bool Press(const std::string& operation) {
        for (Engine::Button* b : runtime.FindObjectsOfType<Engine::Button>())
            if (b->onClick.IsBoundTo(operation) && b->CanClick()) return b->Click();
        return false;
    }
    bool Open(const std::string& path) {
        Engine::Node* node = runtime.FindByPath(path, true);
        return node && node->ActiveInHierarchy();
    }
    // Waiting for idle before each step lets pending work finish first; Frames(20) adds up to 20 *
    // 0.05 = 1.0 of stepped time.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            local->WaitForIdle();
            runtime.Step(0.05f);
        }
    }
};

TEST_P(WindowEscapeTest, EscapeClosesIt) {
    const auto [opener, path] = GetParam();
    ASSERT_TRUE(Press(opener)) << opener;
    Frames(20);
    // Open also returns false for a path that does not exist, so without this check a misspelled
    // path would pass the final expectation.
    ASSERT_TRUE(Open(path)) << path << " did not open";
    runtime.GetInput().PressKey(Engine::KeyCode::Escape);
    // The key stays down across one step, so that step can see it pressed before the release.
    Frames(1);
    runtime.GetInput().ReleaseKey(Engine::KeyCode::Escape);
    Frames(30);
    EXPECT_FALSE(Open(path)) << path << " is still open after Escape";
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowEscapeTest,
                         testing::Values(std::pair{"OpenShopWnd", "GameRoot/Canvas/ShopWnd"},
                                         std::pair{"OpenPlayerInfoWnd", "GameRoot/Canvas/PlayerInfoWnd"},
                                         std::pair{"OpenAddEnergyWnd", "GameRoot/Canvas/AddEnergyWnd"},
                                         std::pair{"OpenAttackerWnd", "GameRoot/Canvas/BeAttackFriendWnd"},
                                         std::pair{"OpenLstWnd", "GameRoot/Canvas/FriendListWnd"},
                                         std::pair{"OpenTaskWnd", "GameRoot/Canvas/TaskWnd"}),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
