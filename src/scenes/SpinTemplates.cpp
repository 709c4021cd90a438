/*
 * Supplies the builder functions that fill a template's root node, and registers each under its
 * path. The coin burst and the smoke run on their own and carry a DestroyAfter with their
 * lifetime. The shield break instead starts switched off with its parts hidden, and its
 * ShieldBreak component holds pointers to them.
 */
#include "scenes/SpinTemplates.h"

#include "engine/AudioSource.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Runtime.h"
#include "presentation/DestroyAfter.h"
#include "presentation/ShieldBreak.h"

namespace Scenes {

namespace {

constexpr float BurstSeconds = 1.2f;
constexpr float SmokeSeconds = 1.5f;

Engine::Image& Picture(Engine::Node& node, Engine::Vec2 size, const char* sprite) {
    Engine::RectTransform& rect = node.AddRect();
    rect.sizeDelta = size;
    auto* image = node.AddComponent<Engine::Image>();
    image->sprite = node.GetRuntime().LoadSprite(sprite);
    // Pictures of an effect take no raycasts, so they don't catch a press meant for what lies
    // beneath.
    image->raycastTarget = false;
    return *image;
}

Engine::AudioSource& Sound(Engine::Node& node, const char* clip) {
    auto* sound = node.AddComponent<Engine::AudioSource>();
    sound->clip = clip;
    sound->playOnAwake = true;
    return *sound;
}

void BuildCoinBurst(Engine::Node& root) {
    root.AddRect().sizeDelta = {360, 360};
    // The particles and the node share one duration; a shorter lifetime would cut the burst off.
    root.AddComponent<Engine::ParticleSystem>()->duration = BurstSeconds;
    Sound(root, "coin");
    root.AddComponent<DestroyAfter>()->time = BurstSeconds;
}

void BuildSmoke(Engine::Node& root) {
    Picture(root, {360, 300}, "ShieldBreak/smoke");
    root.AddComponent<DestroyAfter>()->time = SmokeSeconds;
}

void BuildShieldBreak(Engine::Node& root) {
    root.AddRect().sizeDelta = {320, 320};
    Engine::Node& intact = *root.CreateChild("Intact");
    Picture(intact, {300, 300}, "ShieldBreak/intact");
    Engine::Node& broken = *root.CreateChild("Broken");
    Picture(broken, {300, 300}, "ShieldBreak/broken");
    // The crack sits on the broken shield, not on the root, so it goes with that part being
    // switched on rather than with the whole copy.
    Sound(broken, "crack");
    Engine::Node& smoke = *root.CreateChild("Smoke");
    Picture(smoke, {360, 300}, "ShieldBreak/smoke");
    // Each part is off by itself, so switching the root on does not show all three at once.
    for (Engine::Node* part : {&intact, &broken, &smoke}) part->SetActive(false);
    auto* sequence = root.AddComponent<ShieldBreak>();
    // Order matters: the intact shield is index 0, the broken one index 1.
    sequence->img = {&intact, &broken};
    // The friend city hands each hit a fresh copy of ShieldSmokeTemplate; until then this one.
    sequence->explosion = &smoke;
    // Each absorbed hit switches the copy on.
    root.SetActive(false);
}

}  // namespace

void RegisterSpinTemplates(Engine::Runtime& runtime) {
    runtime.RegisterTemplate(CoinBurstTemplate, BuildCoinBurst);
    runtime.RegisterTemplate(ShieldBreakTemplate, BuildShieldBreak);
    runtime.RegisterTemplate(ShieldSmokeTemplate, BuildSmoke);
}

}  // namespace Scenes
