/*
 * InitFX shrinks the sword and its background and makes the particle; Update then grows them in
 * stages. At 70 percent of the sword's target the particle shows, and at 95 percent the callback
 * runs once and the background starts growing. When that reaches half its target, the sword's node
 * is switched off. Progress is read from the x scales themselves, so InitFX must run first to
 * start from small.
 */
#include "presentation/swordShineFX.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

void swordShineFX::InitFX(std::function<void()> callback) {
    callBack = std::move(callback);
    Engine::Runtime& runtime = GetRuntime();
    Engine::Node* particle = runtime.Instantiate(MagicParticleTemplate);
    MagicParticle = particle ? particle->Ref() : Engine::NodeRef();
    if (particle) {
        particle->SetLocalPosition({});
        particle->SetLocalEulerAngles({});
        if (Engine::Node* parent = runtime.FindByName(ParticleParentName, true)) particle->SetParent(parent);
        // Set after the parent is chosen, so that the parent's own place does not shift the
        // particle.
        particle->SetPosition(ParticlePosition);
    } else {
        runtime.GetLog().Warning("swordShineFX: no MagicParticleTemplate; set it in the scene builder");
    }
    if (swordBKG) swordBKG->SetLocalScale(Engine::Vec3::One() * 0.03f);
    GetNode()->SetLocalScale(Engine::Vec3::One() * 0.1f);
}

void swordShineFX::Update() {
    const float frameTime = GetRuntime().GetTime().deltaTime;
    Engine::Node& sword = *GetNode();
    // Covers a share of the remaining distance each frame, so growth slows near the target: with a
    // share of 0.1, a scale of 0.1 on its way to 1 becomes 0.19. The thresholds below therefore
    // lie under the full size.
    const Engine::Vec3 s = Engine::Lerp(sword.LocalScale(), newSwordScale, speed * frameTime);
    sword.SetLocalScale(s);
    if (static_cast<double>(s.x) < 0.7 * static_cast<double>(newSwordScale.x)) return;
    if (Engine::Node* particle = MagicParticle.Get()) particle->SetActive(true);
    if (static_cast<double>(s.x) < 0.95 * static_cast<double>(newSwordScale.x)) return;
    if (callBack) {
        // Cleared first: the callback may start a new transition with a callback of its own.
        std::function<void()> once = std::move(callBack);
        callBack = nullptr;
        once();
    }
    if (!swordBKG) return;
    const Engine::Vec3 b = Engine::Lerp(swordBKG->LocalScale(), newBKGScale, BKGspeed * frameTime);
    swordBKG->SetLocalScale(b);
    // The particle is switched on again above in each of these frames, so switching it off has to
    // come later.
    if (static_cast<double>(b.x) >= 0.1 * static_cast<double>(newBKGScale.x))
        if (Engine::Node* particle = MagicParticle.Get()) particle->SetActive(false);
    if (static_cast<double>(b.x) >= 0.5 * static_cast<double>(newBKGScale.x)) sword.SetActive(false);
}
