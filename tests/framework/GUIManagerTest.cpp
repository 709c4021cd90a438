// Panels in the layers of the UI root.
#include <gmock/gmock.h>

#include "FrameworkTest.h"
#include "engine/Log.h"
#include "framework/CanvasScaler.h"
#include "framework/GUIManager.h"

namespace FrameworkTests {
namespace {

using Lumenkit::GUIManager;
using Lumenkit::UILayer;

class GUIManagerTest : public FrameworkTest {
protected:
    GUIManagerTest() {
        // A panel laid out off-centre and scaled, so that stretching it shows.
        runtime.RegisterTemplate("UI/ShopPanel", [](Engine::Node& root) {
            Engine::RectTransform& rect = root.AddRect();
            rect.anchoredPosition = {30, 40};
            rect.sizeDelta = {200, 100};
            root.SetLocalScale({2, 2, 2});
        });
    }
};

TEST_F(GUIManagerTest, RootIsMadeOnceWithItsLayersAndRemadeAfterItIsGone) {
    Engine::Node* root = GUIManager::UIRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "UIRoot");
    // The layers are looked up by these names, so renaming one in the framework breaks this and
    // the parent checks below.
    for (const char* layer : {"Bg", "Common", "Top"}) EXPECT_NE(root->FindChild(layer), nullptr) << layer;
    EXPECT_EQ(GUIManager::UIRoot(), root);

    // The reference turns false once its node is destroyed, so it can be tested after the step
    // where the raw pointer could not.
    Engine::NodeRef first = root->Ref();
    runtime.Destroy(root);
    Run(1, 0.1f);
    EXPECT_FALSE(first);
    Engine::Node* again = GUIManager::UIRoot();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Name(), "UIRoot");
    // Exactly one scaler shows that the old root is really gone and that asking again built a
    // single new one.
    EXPECT_EQ(runtime.FindObjectsOfType<Lumenkit::CanvasScaler>().size(), 1u);
}

TEST_F(GUIManagerTest, SetResolutionSetsTheScalingRule) {
    // Called before anything has asked for the root; the root fetched on the next line must
    // already carry the rule.
    GUIManager::SetResolution(720, 1280, 1);
    auto* scaler = GUIManager::UIRoot()->GetComponent<Lumenkit::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->referenceResolution, (Engine::Vec2{720, 1280}));
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);
}

TEST_F(GUIManagerTest, PanelOnTopIsStretchedOverTheTopLayer) {
    Engine::Node* panel = GUIManager::LoadPanel("UI/ShopPanel", UILayer::Top);
    ASSERT_NE(panel, nullptr);
    Engine::Node* top = GUIManager::UIRoot()->FindChild("Top");
    EXPECT_EQ(panel->Parent(), top);
    // The panel keeps the full template path as its name, without the "(Clone)" ending that copies
    // from the node pool get.
    EXPECT_EQ(panel->Name(), "UI/ShopPanel");
    const Engine::RectTransform& rect = *panel->GetRect();
    // Anchors from 0 to 1 with zero offsets cover the parent exactly. The template's position of
    // 30, 40, its size of 200 x 100 and its scale of 2 must all have been overwritten; any of them
    // left over would fail one of the checks below.
    EXPECT_EQ(rect.anchorMin, (Engine::Vec2{0, 0}));
    EXPECT_EQ(rect.anchorMax, (Engine::Vec2{1, 1}));
    EXPECT_EQ(rect.anchoredPosition, (Engine::Vec2{0, 0}));
    EXPECT_EQ(rect.OffsetMin(), (Engine::Vec2{0, 0}));
    EXPECT_EQ(rect.OffsetMax(), (Engine::Vec2{0, 0}));
    EXPECT_EQ(panel->LocalScale(), Engine::Vec3::One());
    EXPECT_EQ(panel->ScreenRect(), top->ScreenRect());
    EXPECT_EQ(panel->ScreenRect(), (Engine::Rect{0, 0, 1080, 1920}));
}

TEST_F(GUIManagerTest, UnloadDestroysThePanelAndTheNameCanBeLoadedAgain) {
    Engine::NodeRef first = GUIManager::LoadPanel("UI/ShopPanel", UILayer::Common)->Ref();
    GUIManager::UnLoadPanel("UI/ShopPanel");
    // The name is free at once, before the frame step after which the node is gone.
    EXPECT_FALSE(GUIManager::IsLoaded("UI/ShopPanel"));
    Run(1, 0.1f);
    EXPECT_FALSE(first);

    Engine::Node* second = GUIManager::LoadPanel("UI/ShopPanel", UILayer::Bg);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Parent(), GUIManager::UIRoot()->FindChild("Bg"));
}

TEST_F(GUIManagerTest, UnloadOfANameNeverLoadedDoesNothing) {
    // Makes the root up front, so that its creation cannot change the root count between the two
    // readings.
    GUIManager::UIRoot();
    const int roots = runtime.RootCount();
    GUIManager::UnLoadPanel("UI/Never");
    Run(1, 0.1f);
    EXPECT_EQ(runtime.RootCount(), roots);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(GUIManagerTest, LayerOutsideTheThreeLeavesThePanelAtTheSceneRoot) {
    // 7 matches no layer. The panel is still created and returned, just without a parent.
    Engine::Node* panel = GUIManager::LoadPanel("UI/ShopPanel", static_cast<UILayer>(7));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Parent(), nullptr);
}

TEST_F(GUIManagerTest, LoadingALoadedNameIsRefusedAndGivesTheLoadedPanel) {
    Engine::Node* first = GUIManager::LoadPanel("UI/ShopPanel", UILayer::Top);
    // Counted after the first load: the refused one must return the same node, add no child to the
    // layer and log an error.
    const int panels = GUIManager::UIRoot()->FindChild("Top")->ChildCount();
    EXPECT_EQ(GUIManager::LoadPanel("UI/ShopPanel", UILayer::Top), first);
    EXPECT_EQ(GUIManager::UIRoot()->FindChild("Top")->ChildCount(), panels);
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "loaded already; UnLoadPanel it"));
}

TEST_F(GUIManagerTest, PanelThatWentWithItsSceneCanBeLoadedAgain) {
    GUIManager::LoadPanel("UI/ShopPanel", UILayer::Top);
    // The new scene is empty. Loading it takes the panel away without UnLoadPanel, so IsLoaded has
    // to notice that the node itself is gone rather than rely on the name having been recorded.
    runtime.RegisterScene("Next", [](Engine::Runtime&) {});
    runtime.LoadSceneImmediately("Next");
    EXPECT_FALSE(GUIManager::IsLoaded("UI/ShopPanel"));
    Engine::Node* again = GUIManager::LoadPanel("UI/ShopPanel", UILayer::Top);
    ASSERT_NE(again, nullptr);
    // Two steps up: from the panel to its layer, and from the layer to the root, which had to be
    // available again after the scene change.
    EXPECT_EQ(again->Parent()->Parent()->Name(), "UIRoot");
}

}  // namespace
}  // namespace FrameworkTests
