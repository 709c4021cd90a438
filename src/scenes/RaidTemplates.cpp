/*
 * Fills empty root nodes with the components and children of the raid's five templates, and
 * registers these builders under the names from the header. The two row builders and the attack
 * target follow one pattern: the component that handles the raid goes on the root, its fields are
 * pointed at the children, and the button calls back into it. The smoke and debris take no input
 * and carry a DestroyAfter with their lifetime. BuildRaidWindows registers them all before it
 * loads the smoke and debris by name.
 */
#include "scenes/RaidTemplates.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Runtime.h"
#include "engine/SpriteRenderer.h"
#include "engine/Text.h"
#include "presentation/DestroyAfter.h"
#include "raid/AttackTarPfb.h"
#include "raid/AttackerLstPfb.h"
#include "raid/FriendLstPfb.h"
#include "raid/ProfilePicture.h"
#include "raid/RaidButtonGate.h"
#include "scenes/UiKit.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;

constexpr float SmokeSeconds = 1.5f;

// The picture element of a row: the default avatar until the friend's picture arrives.
ProfilePicture& RowPicture(Node& row, Engine::Vec2 centre) {
    Node& node = UiIcon(row, "Picture", centre, {120, 120}, "Raid/avatar");
    return *node.AddComponent<ProfilePicture>();
}

Node& RowText(Node& row, const char* name, Engine::Vec2 centre, Engine::Vec2 size, int fontSize, Color color) {
    Node& node = UiText(row, name, centre, size, "", fontSize, color);
    node.GetComponent<Engine::Text>()->alignment = Engine::TextAlignment::MiddleLeft;
    return node;
}

// Positions are centres within a row 880 wide, so its edges are at -440 and 440. The picture
// covers -420 to -300, the name -280 to 200 and the button 235 to 425. Widening one means moving
// its neighbour. A height of 150 against a RaidRowSpacing of 170 leaves 20 between rows.
void BuildAttackerRow(Node& root) {
    root.AddRect().sizeDelta = {880, 150};
    root.AddComponent<Engine::Image>()->color = RowColor;
    auto* pfb = root.AddComponent<AttackerLstPfb>();
    pfb->picture = &RowPicture(root, {-360, 0});
    pfb->txtName = &RowText(root, "TxtName", {-40, 0}, {480, 100}, 32, Ink);
    UiButton(root, "BtnAttack", {330, 0}, {190, 110}, Raid, "Raid", "BtnAttack", [pfb] { pfb->BtnAttack(); })
        .GetNode()
        ->AddComponent<RaidButtonGate>();
}

void BuildFriendRow(Node& root) {
    root.AddRect().sizeDelta = {880, 150};
    root.AddComponent<Engine::Image>()->color = RowColor;
    auto* pfb = root.AddComponent<FriendLstPfb>();
    pfb->picture = &RowPicture(root, {-360, 0});
    // FriendLstPfb takes the name as a Text component but the id as a node, so only the name goes
    // through GetComponent.
    pfb->txtName = RowText(root, "TxtName", {-40, 22}, {480, 60}, 32, Ink).GetComponent<Engine::Text>();
    pfb->txtId = &RowText(root, "TxtId", {-40, -32}, {480, 44}, 22, Muted);
    UiButton(root, "BtnAttack", {330, 0}, {190, 110}, Raid, "Raid", "BtnAttack", [pfb] { pfb->BtnAttack(); })
        .GetNode()
        ->AddComponent<RaidButtonGate>();
}

void BuildAttackTarget(Node& root) {
    root.AddRect().sizeDelta = {150, 150};
    root.AddComponent<Engine::Image>()->sprite = root.GetRuntime().LoadSprite("Raid/target");
    auto* pfb = root.AddComponent<AttackTarPfb>();
    root.AddComponent<Engine::Button>()->onClick.AddListener("BtnAttack", [pfb] { pfb->BtnAttack(); });
}

// Sized for the friend city's placement in front of the camera (scale 10, 2.2 up, 4 ahead):
// the puff sits a little lower, over the middle of the view.
void BuildSmoke(Node& root) {
    // The picture sits on a child so that the root's own position and scale stay free for whoever
    // places it. At scale 10 the offset of -0.2 becomes -2, which leaves the puff 0.2 up instead
    // of 2.2, and its scale of 0.06 becomes 0.6.
    Node& puff = *root.CreateChild("Puff");
    puff.SetLocalPosition({0, -0.2f, 0});
    puff.SetLocalScale(Engine::Vec3::One() * 0.06f);
    auto* picture = puff.AddComponent<Engine::SpriteRenderer>();
    picture->sprite = root.GetRuntime().LoadSprite("Raid/smoke");
    picture->sortingOrder = 10;
    root.AddComponent<DestroyAfter>()->time = SmokeSeconds;
}

void BuildDebris(Node& root) {
    root.SetLocalScale(Engine::Vec3::One() * 1.6f);
    root.AddComponent<Engine::ParticleSystem>()->duration = 1.2f;
    // Slightly longer than the particle system's 1.2 s, so the node outlasts the burst.
    root.AddComponent<DestroyAfter>()->time = 1.3f;
}

}  // namespace

void RegisterRaidTemplates(Engine::Runtime& runtime) {
    runtime.RegisterTemplate(AttackerRowTemplate, BuildAttackerRow);
    runtime.RegisterTemplate(FriendRowTemplate, BuildFriendRow);
    runtime.RegisterTemplate(AttackTargetTemplate, BuildAttackTarget);
    runtime.RegisterTemplate(RaidSmokeTemplate, BuildSmoke);
    runtime.RegisterTemplate(RaidDebrisTemplate, BuildDebris);
}

}  // namespace Scenes
