#pragma once
// The requirement text of a quest's detail window; the same for every quest.
#include <cstdint>

#include "engine/Behaviour.h"

namespace Engine {
class Text;
}

class TaskRequirements : public Engine::Behaviour {
public:
    static constexpr const char* Requirement = "Send us a picture or message of something healthy that you ate today.";

    Engine::Text* text = nullptr;

    void SetText(int32_t i);
};
