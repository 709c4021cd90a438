#pragma once
// The background music: one controller for the whole run. The first one created keeps its
// node (and the music source on it) across scene loads and fades the music in from minVol
// to maxVol over musicVolLerpTime seconds; one created while another lives removes its own
// node, so the music of a newly loaded scene never starts a second time.
#include "engine/Behaviour.h"
#include "engine/Handles.h"

namespace Engine {
class AudioSource;
}

class SoundController : public Engine::Behaviour {
public:
    // The one live controller.
    static inline Engine::ComponentRef<SoundController> instance;

    // Scene setting; best on the controller's own node, which outlives the scenes.
    Engine::ComponentRef<Engine::AudioSource> music;
    float musicVolLerpTime = 1;
    float minVol = 0.2f;
    float maxVol = 1;
    bool isLerp = false;
    float lerpDt = 0;  // fade-in progress, 0 to 1

    // Starts the fade-in again from minVol.
    void musicLowToHighLerp();

protected:
    void Awake() override;
    void Update() override;

private:
    bool reportedNoMusic = false;
};
