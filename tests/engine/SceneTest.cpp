// Scene loads, survivors, look-ups and template copies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LifecycleProbe.h"
#include "engine/Log.h"
#include "engine/Text.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        runtime.RegisterScene("LoadScene", [this](Engine::Runtime& rt) {
            auto* login = rt.CreateNode("Login");
            login->AddComponent<LifecycleProbe>(journal, "Login");
            auto* root = rt.CreateNode("GameRoot");
            root->AddComponent<LifecycleProbe>(journal, "GameRoot");
            root->DontDestroyOnLoad();
            root->CreateChild("Canvas")->CreateChild("TipsCtt");
        });
        runtime.RegisterScene("MainCity", [this](Engine::Runtime& rt) {
            rt.CreateNode("City")->AddComponent<LifecycleProbe>(journal, "City");
        });
    }
    Journal journal;  // outlives the runtime, whose end still reports hooks
    Engine::Runtime runtime{TestOptions()};
};

TEST_F(SceneTest, LoadTakesEffectAfterTheFrameAndKeepsTheSurvivors) {
    ASSERT_TRUE(runtime.LoadSceneImmediately("LoadScene"));
    EXPECT_EQ(runtime.ActiveSceneName(), "LoadScene");
    runtime.Step(0.1f);
    journal.clear();

    ASSERT_TRUE(runtime.LoadScene("MainCity"));
    EXPECT_NE(runtime.FindByName("Login"), nullptr) << "nothing changes at the request";
    runtime.Step(0.1f);
    EXPECT_THAT(journal, ElementsAre("Login.Update", "GameRoot.Update", "Login.OnDisable", "Login.OnDestroy",
                                     "City.Awake", "City.OnEnable"));
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    EXPECT_EQ(runtime.FindByName("Login", true), nullptr);
    EXPECT_NE(runtime.FindByPath("GameRoot/Canvas/TipsCtt"), nullptr);

    journal.clear();
    runtime.Step(0.1f);
    EXPECT_THAT(journal, ElementsAre("City.Start", "GameRoot.Update", "City.Update"));
}

TEST_F(SceneTest, UnknownSceneIsRefused) {
    Engine::LogCapture capture(runtime.GetLog());
    EXPECT_FALSE(runtime.LoadScene("Nowhere"));
    EXPECT_FALSE(runtime.LoadSceneImmediately("Nowhere"));
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "LoadScene(\"Nowhere\"): no such scene"));
}

TEST_F(SceneTest, LoadSceneImmediatelyIsRefusedInsideAFrame) {
    auto* probe = runtime.CreateNode("N")->AddComponent<LifecycleProbe>(journal, "A");
    bool accepted = true;
    probe->onUpdate = [&] { accepted = runtime.LoadSceneImmediately("MainCity"); };
    runtime.Step(0.1f);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(runtime.FindByName("City"), nullptr);
}

TEST_F(SceneTest, SurvivingAChildKeepsItsWholeTree) {
    auto* root = runtime.CreateNode("Holder");
    root->CreateChild("Inner")->DontDestroyOnLoad();
    runtime.CreateNode("Leaves");
    runtime.LoadSceneImmediately("MainCity");
    EXPECT_NE(runtime.FindByPath("Holder/Inner"), nullptr);
    EXPECT_EQ(runtime.FindByName("Leaves", true), nullptr);
}

TEST_F(SceneTest, LookupsSkipInactiveNodesUnlessAsked) {
    auto* root = runtime.CreateNode("GameRoot");
    auto* canvas = root->CreateChild("Canvas");
    auto* tips = canvas->CreateChild("TipsCtt");
    tips->AddComponent<Engine::Text>();
    canvas->SetActive(false);
    EXPECT_EQ(runtime.FindByPath("GameRoot/Canvas/TipsCtt"), nullptr);
    EXPECT_EQ(runtime.FindByPath("GameRoot/Canvas/TipsCtt", true), tips);
    EXPECT_EQ(runtime.FindByName("TipsCtt"), nullptr);
    EXPECT_EQ(runtime.FindByName("TipsCtt", true), tips);
    EXPECT_THAT(runtime.FindObjectsOfType<Engine::Text>(), IsEmpty());
    EXPECT_EQ(root->Find("Canvas/TipsCtt"), tips) << "relative look-up sees inactive children";
    canvas->SetActive(true);
    EXPECT_THAT(runtime.FindObjectsOfType<Engine::Text>(), ElementsAre(tips->GetComponent<Engine::Text>()));
}

TEST_F(SceneTest, PathLookupTriesEverySiblingOfTheName) {
    runtime.CreateNode("Empty");
    auto* second = runtime.CreateNode("Empty");
    auto* slot = second->CreateChild("BuildingRoot");
    EXPECT_EQ(runtime.FindByPath("Empty/BuildingRoot"), slot);
    EXPECT_EQ(runtime.FindByPath("/Empty/BuildingRoot/"), slot);
    EXPECT_EQ(runtime.FindByPath("Empty/Missing"), nullptr);
    EXPECT_EQ(runtime.FindByPath(""), nullptr);
}

class TemplateTest : public SceneTest {
protected:
    TemplateTest() {
        runtime.RegisterTemplate("Prefabs/Tips", [this](Engine::Node& root) {
            root.AddComponent<Engine::Text>()->text = "tip";
            root.AddComponent<LifecycleProbe>(journal, "Tip");
        });
        runtime.RegisterTemplate("HammerEff", [this](Engine::Node& root) {
            root.AddComponent<LifecycleProbe>(journal, "Hammer");
            root.SetActive(false);  // stored inactive
        });
    }
};

TEST_F(TemplateTest, CopyIsNamedCloneAndWakesAtOnce) {
    auto* container = runtime.CreateNode("TipsCtt");
    Engine::Node* copy = runtime.Instantiate("Prefabs/Tips", container);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Tips (Clone)");
    EXPECT_EQ(copy->Parent(), container);
    EXPECT_EQ(copy->GetComponent<Engine::Text>()->text, "tip");
    EXPECT_THAT(journal, ElementsAre("Tip.Awake", "Tip.OnEnable"));

    Engine::Node* second = runtime.Instantiate("resources://Prefabs/Tips");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, copy);
    EXPECT_EQ(second->Parent(), nullptr);
}

TEST_F(TemplateTest, CopyKeepsTheTemplatesInactiveStateAndSleeps) {
    Engine::Node* hammer = runtime.Instantiate("HammerEff");
    ASSERT_NE(hammer, nullptr);
    EXPECT_FALSE(hammer->ActiveSelf());
    EXPECT_THAT(journal, IsEmpty());
    hammer->SetActive(true);
    EXPECT_THAT(journal, ElementsAre("Hammer.Awake", "Hammer.OnEnable"));
}

TEST_F(TemplateTest, CopiesMadeByASceneBuilderWakeWithTheScene) {
    runtime.RegisterScene("WithTips", [this](Engine::Runtime& rt) {
        auto* first = rt.CreateNode("First");
        first->AddComponent<LifecycleProbe>(journal, "First");
        rt.Instantiate("Prefabs/Tips", first);
        journal.push_back("builder done");
    });
    runtime.LoadSceneImmediately("WithTips");
    EXPECT_THAT(journal, ElementsAre("builder done", "First.Awake", "First.OnEnable", "Tip.Awake", "Tip.OnEnable"));
}

TEST_F(TemplateTest, MissingTemplateGivesNullAndAWarning) {
    Engine::LogCapture capture(runtime.GetLog());
    EXPECT_EQ(runtime.LoadTemplate("Nope"), nullptr);
    EXPECT_EQ(runtime.Instantiate("Nope"), nullptr);
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Warning, "Template \"Nope\" not found"));
    EXPECT_EQ(runtime.RootCount(), 0);
}

TEST_F(TemplateTest, FailingBuilderLeavesNoHalfCopy) {
    Engine::LogCapture capture(runtime.GetLog());
    runtime.RegisterTemplate("Broken", [this](Engine::Node& root) {
        root.AddComponent<LifecycleProbe>(journal, "Broken");
        throw std::runtime_error("missing art");
    });
    EXPECT_EQ(runtime.Instantiate("Broken"), nullptr);
    EXPECT_EQ(runtime.RootCount(), 0);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "the builder of template \"Broken\": missing art"));
}

}  // namespace
}  // namespace EngineTests
