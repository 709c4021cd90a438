/*
 * Defines how three effect templates are filled and registers a builder for each under its name. A
 * builder receives the template's root node and adds pictures, models and particles to it, loading
 * sprites through that node's own runtime. Registration must come before code that loads a
 * template by name.
 */
#include "scenes/GameTemplates.h"

#include "engine/Image.h"
#include "engine/Model.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Runtime.h"
#include "engine/SpriteRenderer.h"
#include "engine/Text.h"
#include "presentation/DestroyAfter.h"
#include "village/HammerEff.h"

namespace Scenes {

namespace {

void BuildHammer(Engine::Node& root) {
    Engine::RectTransform& rect = root.AddRect();
    rect.sizeDelta = {170, 170};
    auto* image = root.AddComponent<Engine::Image>();
    image->sprite = root.GetRuntime().LoadSprite(HammerSprite);
    image->raycastTarget = false;
    // The particles share HammerEff's lifetime constant, so a change to it keeps both in step.
    root.AddComponent<Engine::ParticleSystem>()->duration = HammerEff::LifeSeconds;
    root.AddComponent<HammerEff>();
    // GetHammerEff activates the copy once it is placed.
    root.SetActive(false);
}

// The friend city scales the copy by 8 at the building's foot: the fireball and its sparks
// are sized for that, a building high.
void BuildExplosion(Engine::Node& root) {
    Engine::Node& fire = *root.CreateChild("Fire");
    fire.SetLocalPosition({0, 0.3f, 0});
    // At the friend city's scale of 8 this becomes 1.76, and the offset of 0.3 becomes 2.4 above
    // the foot.
    fire.SetLocalScale(Engine::Vec3::One() * 0.22f);
    auto* picture = fire.AddComponent<Engine::SpriteRenderer>();
    picture->sprite = root.GetRuntime().LoadSprite("Raid/explosion");
    picture->sortingOrder = 5;
    // The fire goes after 0.9, while the root stays until 2 and so outlasts the sparks' 1.5.
    fire.AddComponent<DestroyAfter>()->time = 0.9f;
    Engine::Node& sparks = *root.CreateChild("Sparks");
    sparks.SetLocalPosition({0, 0.3f, 0});
    sparks.SetLocalScale(Engine::Vec3::One() * 0.3f);
    auto* burst = sparks.AddComponent<Engine::ParticleSystem>();
    burst->duration = 1.5f;
    burst->playOnAwake = false;
    root.AddComponent<DestroyAfter>()->time = 2;
}

// Sets no DestroyAfter, unlike the explosion: a copy's removal is left to the code that makes it.
void BuildBurst(Engine::Node& root) {
    root.AddComponent<Engine::Model>(Engine::Primitive::Sphere, Engine::Color{1, 0.9f, 0.3f, 0.8f},
                                     Engine::Vec3{0.8f, 0.8f, 0.8f});
    root.AddComponent<Engine::ParticleSystem>()->duration = 2;
}

}  // namespace

void RegisterGameTemplates(Engine::Runtime& runtime) {
    runtime.RegisterTemplate(HammerTemplate, BuildHammer);
    runtime.RegisterTemplate(ExplosionTemplate, BuildExplosion);
    runtime.RegisterTemplate(BuildingBurstTemplate, BuildBurst);
}

}  // namespace Scenes
