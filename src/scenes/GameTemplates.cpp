#include "scenes/GameTemplates.h"

#include "engine/Image.h"
#include "engine/Model.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Runtime.h"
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
    root.AddComponent<Engine::ParticleSystem>()->duration = HammerEff::LifeSeconds;
    root.AddComponent<HammerEff>();
    // GetHammerEff activates the copy once it is placed.
    root.SetActive(false);
}

void BuildExplosion(Engine::Node& root) {
    root.AddComponent<Engine::Model>(Engine::Primitive::Sphere, Engine::Color{1, 0.45f, 0.1f, 0.85f},
                                     Engine::Vec3{3, 3, 3});
    root.AddComponent<Engine::ParticleSystem>()->duration = 1.5f;
    root.AddComponent<DestroyAfter>()->time = 2;
}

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
