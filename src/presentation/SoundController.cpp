#include "presentation/SoundController.h"

#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

void SoundController::Awake() {
    // One already being removed does not count: of two made together, one stays.
    int live = 0;
    for (const SoundController* controller : GetRuntime().FindObjectsOfType<SoundController>(true))
        if (!controller->GetNode()->IsLeaving()) ++live;
    if (live > 1) {
        GetNode()->Destroy();
        return;
    }
    GetNode()->DontDestroyOnLoad();
    instance = this;
    isLerp = true;
    lerpDt = 0;
}

void SoundController::musicLowToHighLerp() {
    isLerp = true;
    lerpDt = 0;
}

void SoundController::Update() {
    if (!isLerp) return;
    Engine::AudioSource* source = music.Get();
    if (!source) {
        if (!reportedNoMusic)
            GetRuntime().GetLog().Error("SoundController: no music source; set music in the scene builder");
        reportedNoMusic = true;
        isLerp = false;
        return;
    }
    // A fade of no length is at full volume at once (its division would not be a number).
    lerpDt = musicVolLerpTime > 0 ? lerpDt + GetRuntime().GetTime().deltaTime / musicVolLerpTime : 1;
    if (lerpDt >= 1) {
        source->SetVolume(maxVol);
        isLerp = false;
    } else {
        source->SetVolume(Engine::Lerp(minVol, maxVol, lerpDt));
    }
}
