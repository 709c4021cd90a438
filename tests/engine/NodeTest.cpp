// Hierarchy, transforms and canvas rects of nodes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LifecycleProbe.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Text.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;

// Compares each axis on its own, with a tolerance because rotation and scaling leave small float
// errors.
void ExpectNear(Engine::Vec3 actual, Engine::Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Looser than ExpectNear, since neighbouring floats near 1920 are already about 0.00012 apart.
void ExpectRect(Engine::Rect actual, Engine::Rect expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

// A new runtime for each test keeps root counts and name lookups free of nodes from other tests.
class NodeTest : public ::testing::Test {
protected:
    Engine::Runtime runtime{TestOptions()};
};

TEST_F(NodeTest, ChildrenKeepTheirOrderAndAreFoundByNameAndPath) {
    auto* root = runtime.CreateNode("Empty");
    auto* slots = root->CreateChild("BuildingRoot");
    for (const char* name : {"Slot0", "Slot1", "Slot2"}) slots->CreateChild(name);
    EXPECT_EQ(slots->ChildCount(), 3);
    EXPECT_EQ(slots->Child(1)->Name(), "Slot1");
    EXPECT_EQ(slots->Child(3), nullptr);
    EXPECT_EQ(slots->Child(-1), nullptr);
    // The path given to Find starts below the node searched, while Path begins with the root's own
    // name.
    EXPECT_EQ(root->Find("BuildingRoot/Slot2"), slots->Child(2));
    EXPECT_EQ(root->Find("BuildingRoot/Nope"), nullptr);
    EXPECT_EQ(slots->Child(2)->Path(), "Empty/BuildingRoot/Slot2");

    // Slot2 moves to the front, giving Slot2, Slot0, Slot1. Child(1) on the next line is therefore
    // Slot0, and index 99 is cut to 2, which leaves Slot2, Slot1, Slot0.
    slots->Child(2)->SetSiblingIndex(0);
    slots->Child(1)->SetSiblingIndex(99);  // clamped
    std::vector<std::string> order;
    for (int i = 0; i < slots->ChildCount(); ++i) order.push_back(slots->Child(i)->Name());
    EXPECT_THAT(order, ElementsAre("Slot2", "Slot1", "Slot0"));
    EXPECT_EQ(slots->FindChild("Slot0")->SiblingIndex(), 2);
}

// A refused move returns false, logs an error and leaves both parents as they were. Moving B to a
// null parent is allowed and makes it the second root.
TEST_F(NodeTest, SetParentRefusesCycles) {
    Engine::LogCapture capture(runtime.GetLog());
    auto* a = runtime.CreateNode("A");
    auto* b = a->CreateChild("B");
    EXPECT_FALSE(a->SetParent(b));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "SetParent refused"));
    EXPECT_TRUE(b->SetParent(nullptr));
    EXPECT_EQ(runtime.RootCount(), 2);
}

TEST_F(NodeTest, WorldPositionComesFromTheParentsPositionRotationAndScale) {
    auto* parent = runtime.CreateNode("Parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 2});
    auto* child = parent->CreateChild("Child");
    child->SetLocalPosition({1, 1, 0});
    // Scale applies before the parent's position: 10 + 2 * 1 = 12 and 0 + 2 * 1 = 2.
    ExpectNear(child->Position(), {12, 2, 0});

    // The child's (0, 0, 1) turns to (1, 0, 0) and doubles, so x is 10 + 2 = 12.
    parent->SetLocalEulerAngles({0, 90, 0});  // forward turns to +x
    child->SetLocalPosition({0, 0, 1});
    ExpectNear(child->Position(), {12, 0, 0});
    // The inverse path: the offset from the parent is (0, 0, -4), turning it back gives (4, 0, 0),
    // and halving for the scale gives (2, 0, 0).
    child->SetPosition({10, 0, -4});
    ExpectNear(child->LocalPosition(), {2, 0, 0});
}

TEST_F(NodeTest, SetParentKeepsLocalValuesUnlessAskedToKeepTheWorld) {
    auto* holder = runtime.CreateNode("Holder");
    holder->SetLocalPosition({5, 5, 5});
    holder->SetLocalScale({2, 2, 2});
    auto* kept = runtime.CreateNode("Kept");
    kept->SetLocalPosition({1, 2, 3});
    // Keeping the world place rewrites the local values: x becomes (1 - 5) / 2 = -2 and the scale
    // 0.5, which the parent's 2 cancels.
    kept->SetParent(holder, true);
    ExpectNear(kept->Position(), {1, 2, 3});
    ExpectNear(kept->LossyScale(), {1, 1, 1});

    auto* moved = runtime.CreateNode("Moved");
    moved->SetLocalPosition({1, 2, 3});
    // Local values stay, so the node jumps: 5 + 2 * 1 = 7, 5 + 2 * 2 = 9, 5 + 2 * 3 = 11.
    moved->SetParent(holder);
    ExpectNear(moved->LocalPosition(), {1, 2, 3});
    ExpectNear(moved->Position(), {7, 9, 11});
}

TEST_F(NodeTest, EulerAnglesSurviveAWorldRoundTrip) {
    for (Engine::Vec3 angles : {Engine::Vec3{30, 0, 0}, Engine::Vec3{0, 270, 0}, Engine::Vec3{10, 20, 30},
                                Engine::Vec3{45, 180, 350}, Engine::Vec3{90, 0, 0}}) {
        auto* node = runtime.CreateNode("N");
        node->SetEulerAngles(angles);
        // Different angle triples can describe one rotation, so the angles read back are not
        // compared directly; both sides become quaternions and must turn the same vector alike.
        Engine::Quat back = Engine::Quat::FromEuler(node->EulerAngles());
        Engine::Quat want = Engine::Quat::FromEuler(angles);
        // The same rotation, whatever angles name it.
        ExpectNear(back.Rotate({1, 2, 3}), want.Rotate({1, 2, 3}));
    }
}

// The own flag of C stays true throughout; only its ancestors change the answer. Late is created
// before B is hidden and Later after it, and both must come out inactive.
TEST_F(NodeTest, ActiveInHierarchyFollowsEveryAncestor) {
    auto* a = runtime.CreateNode("A");
    auto* b = a->CreateChild("B");
    auto* c = b->CreateChild("C");
    b->SetActive(false);
    EXPECT_TRUE(c->ActiveSelf());
    EXPECT_FALSE(c->ActiveInHierarchy());
    a->SetActive(false);
    b->SetActive(true);
    EXPECT_FALSE(c->ActiveInHierarchy());
    a->SetActive(true);
    EXPECT_TRUE(c->ActiveInHierarchy());
    auto* late = b->CreateChild("Late");
    b->SetActive(false);
    EXPECT_FALSE(late->ActiveInHierarchy());
    EXPECT_FALSE(b->CreateChild("Later")->ActiveInHierarchy());
}

TEST_F(NodeTest, ComponentLookupsInChildrenSkipInactiveNodesUnlessAsked) {
    auto* root = runtime.CreateNode("Root");
    auto* shown = root->CreateChild("Shown")->AddComponent<Engine::Text>();
    auto* hiddenNode = root->CreateChild("Hidden");
    auto* hidden = hiddenNode->AddComponent<Engine::Image>();
    hiddenNode->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Engine::Text>(), shown);
    EXPECT_EQ(root->GetComponentInChildren<Engine::Image>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Engine::Image>(true), hidden);
    // The result follows the order of the children. The parent search further down finds nothing
    // because the Text sits on a sibling, not on an ancestor.
    EXPECT_THAT(root->GetComponentsInChildren<Engine::Component>(true), ElementsAre(shown, hidden));
    EXPECT_EQ(hidden->GetComponent<Engine::Image>(), hidden);
    EXPECT_EQ(hiddenNode->GetComponentInParent<Engine::Text>(), nullptr);
}

// Destroy marks the node but leaves the handles working; they turn null only once the step has
// removed the node.
TEST_F(NodeTest, HandlesGoNullWhenTheNodeLeaves) {
    auto* node = runtime.CreateNode("N");
    auto* text = node->AddComponent<Engine::Text>();
    Engine::NodeRef nodeRef = node->Ref();
    Engine::ComponentRef<Engine::Text> textRef(text);
    runtime.Destroy(node);
    EXPECT_EQ(nodeRef.Get(), node) << "marked, still there until phase 6";
    EXPECT_TRUE(node->IsDestroyed());
    runtime.Step(0.1f);
    EXPECT_EQ(nodeRef.Get(), nullptr);
    EXPECT_EQ(textRef.Get(), nullptr);
    EXPECT_FALSE(Engine::ComponentRef<Engine::Text>(nullptr));
}

class RectTest : public NodeTest {
protected:
    // The canvas member is initialised before this body runs, and the runtime it needs belongs to
    // the base class, so it exists even earlier.
    RectTest() { canvas->AddRect().Stretch(); }
    Engine::Node* canvas = runtime.CreateNode("Canvas");
};

// The expected numbers rest on a screen of 1080 by 1920, whose centre is 540, 960.
TEST_F(RectTest, RootCanvasCoversTheScreenWithItsPivotAtTheCentre) {
    ExpectRect(canvas->ScreenRect(), {0, 0, 1080, 1920});
    ExpectNear(canvas->Position(), {540, 960, 0});
}

TEST_F(RectTest, ScreenCanvasUnderAPlainNodeCoversTheScreen) {
    auto* holder = runtime.CreateNode("GameRoot");
    auto* kept = holder->CreateChild("Canvas");
    kept->AddRect().Stretch();
    auto* bar = kept->CreateChild("TopBar");
    auto& barRect = bar->AddRect();
    // Both anchors lie on the top edge and span its width, so a size delta of 0 means full width
    // and 200 is the height. With the pivot at the top the bar hangs down from 1920, and its lower
    // edge is at 1720.
    barRect.anchorMin = {0, 1};
    barRect.anchorMax = {1, 1};
    barRect.sizeDelta = {0, 200};
    barRect.pivot = {0.5f, 1};
    ExpectRect(kept->ScreenRect(), {0, 0, 0, 0});  // a plain node gives it nothing to fill

    // From here the rect takes the screen as its area instead of its parent, and the bar below it
    // follows.
    kept->GetRect()->screenSpace = true;
    ExpectRect(kept->ScreenRect(), {0, 0, 1080, 1920});
    ExpectRect(bar->ScreenRect(), {0, 1720, 1080, 200});
}

TEST_F(RectTest, StretchedChildKeepsItsOffsetsFromTheParentsEdges) {
    auto* panel = canvas->CreateChild("Panel");
    auto& rect = panel->AddRect();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    // Offsets run from the matching parent corners: x goes from 10 to 1080 - 30 = 1050, width
    // 1040, and y from 20 to 1920 - 40 = 1880, height 1860.
    rect.SetOffsetMin({10, 20});
    rect.SetOffsetMax({-30, -40});
    ExpectRect(panel->ScreenRect(), {10, 20, 1040, 1860});
    EXPECT_EQ(rect.OffsetMin(), (Engine::Vec2{10, 20}));
    EXPECT_EQ(rect.OffsetMax(), (Engine::Vec2{-30, -40}));

    auto* inner = panel->CreateChild("Inner");
    inner->AddRect().Stretch();
    ExpectRect(inner->ScreenRect(), {10, 20, 1040, 1860});
}

TEST_F(RectTest, AnchoredChildSitsAtItsAnchoredPosition) {
    auto* button = canvas->CreateChild("Button");
    auto& rect = button->AddRect();
    rect.sizeDelta = {200, 100};
    // Measured from the parent's centre, where the anchors are by default: the middle is at 540 +
    // 50 = 590, so the left edge is at 590 - 100 = 490.
    rect.anchoredPosition = {50, 0};
    ExpectRect(button->ScreenRect(), {490, 910, 200, 100});
    // Scaling keeps the pivot at 590, 960 in place, so a width of 400 puts the left edge at 390
    // and a height of 200 the lower edge at 860.
    button->SetLocalScale({2, 2, 1});
    ExpectRect(button->ScreenRect(), {390, 860, 400, 200});

    rect.anchorMin = rect.anchorMax = {1, 1};  // top-right corner, pivot in the middle
    // The middle lands at 1080 - 100 = 980 and 1920 - 50 = 1870; taking off half the size gives
    // 880 and 1820.
    rect.anchoredPosition = {-100, -50};
    button->SetLocalScale({1, 1, 1});
    ExpectRect(button->ScreenRect(), {880, 1820, 200, 100});
}

TEST_F(RectTest, LocalPositionUnderTheCanvasIsMeasuredFromItsCentre) {
    auto* hammer = canvas->CreateChild("HammerEff (Clone)");
    hammer->AddRect();
    // Turns the screen point 700, 300 into an offset from the canvas centre, which is 160, -660.
    // With centred anchors the same numbers appear as the anchored position.
    hammer->SetLocalPosition({700 - 540.0f, 300 - 960.0f, 0});
    ExpectNear(hammer->Position(), {700, 300, 0});
    EXPECT_EQ(hammer->GetRect()->anchoredPosition, (Engine::Vec2{160, -660}));

    auto* plain = canvas->CreateChild("Plain");  // no rect of its own
    // A node without a rect is placed from the canvas pivot too, so zero means the screen centre.
    plain->SetLocalPosition({0, 0, 0});
    ExpectNear(plain->Position(), {540, 960, 0});
}

TEST_F(RectTest, KeepingTheWorldWhenMovingUnderAContainerKeepsTheScreenPlace) {
    auto* container = canvas->CreateChild("TipsCtt");
    auto& box = container->AddRect();
    box.sizeDelta = {400, 400};
    box.anchoredPosition = {100, 200};
    auto* tip = runtime.CreateNode("Tips (Clone)");
    tip->AddRect();
    tip->SetLocalPosition({300, 400, 0});
    // The container's middle is at 640, 1160, so the tip needs a local offset of -340, -760 to
    // stay at 300, 400.
    tip->SetParent(container, true);
    ExpectNear(tip->Position(), {300, 400, 0});
}

}  // namespace
}  // namespace EngineTests
