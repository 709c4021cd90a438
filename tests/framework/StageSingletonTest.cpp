// One scene-wide instance: found, warned about when doubled, or created and kept across loads.
#include <gmock/gmock.h>

#include "FrameworkTest.h"
#include "engine/Log.h"
#include "framework/StageSingleton.h"

namespace FrameworkTests {
namespace {

// Checks how a StageSingleton subclass finds, creates and forgets its instance, using a minimal
// subclass whose OnBeforeDestroy does nothing. The tests start from an empty scene, a bare node
// with the type's name, or nodes that already carry the component, and then ask
// SoloMgr::Instance() for the object. The captured log tells which way the lookup went.
class SoloMgr : public Lumenkit::StageSingleton<SoloMgr> {
protected:
    void OnBeforeDestroy() override {}
};

class StageSingletonTest : public FrameworkTest {};

TEST_F(StageSingletonTest, CreatesOneOnANodeNamedAfterTheTypeThatSurvivesLoads) {
    SoloMgr* made = SoloMgr::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetNode()->Name(), "SoloMgr");
    EXPECT_TRUE(made->GetNode()->SurvivesLoads());
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Info, "Add New Singleton SoloMgr in Game!"));
    EXPECT_EQ(SoloMgr::Instance(), made);
    // One line after two Instance() calls: the creation is logged, and the repeat call returns the
    // same pointer silently.
    EXPECT_EQ(capture.Lines().size(), 1u);

    runtime.RegisterScene("Next", [](Engine::Runtime&) {});
    runtime.LoadSceneImmediately("Next");
    EXPECT_EQ(SoloMgr::Instance(), made);
}

TEST_F(StageSingletonTest, UsesTheNodeNamedAfterTheTypeWhenThereIsOne) {
    Engine::Node* placed = runtime.CreateNode("SoloMgr");
    // The placed node has no component yet, so Instance() must add one there instead of making a
    // second node.
    EXPECT_EQ(SoloMgr::Instance()->GetNode(), placed);
}

TEST_F(StageSingletonTest, FindsAnInstanceInTheScene) {
    auto* placed = runtime.CreateNode("Managers")->AddComponent<SoloMgr>();
    EXPECT_EQ(SoloMgr::Instance(), placed);
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Info, "Already exist: Managers"));
}

TEST_F(StageSingletonTest, TwoInTheSceneWarnAndTheFirstIsUsed) {
    auto* first = runtime.CreateNode("First")->AddComponent<SoloMgr>();
    runtime.CreateNode("Second")->AddComponent<SoloMgr>();
    EXPECT_EQ(SoloMgr::Instance(), first);
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Warning, "More than 1"));
}

TEST_F(StageSingletonTest, DestroyedInstanceIsForgottenAndTheNextCallSearchesAgain) {
    SoloMgr* made = SoloMgr::Instance();
    runtime.Destroy(made->GetNode());
    // The frame lets the destruction go through before the next lookup.
    Run(1, 0.1f);
    SoloMgr* again = SoloMgr::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsAwake());
    EXPECT_EQ(runtime.FindObjectsOfType<SoloMgr>().size(), 1u);
}

}  // namespace
}  // namespace FrameworkTests
