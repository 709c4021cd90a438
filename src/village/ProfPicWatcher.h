#pragma once
// The change counter the profile pictures follow: raised by one for every new address the
// player enters.
#include <cstdint>

#include "engine/Behaviour.h"

class ProfPicWatcher : public Engine::Behaviour {
public:
    int32_t changeCount = 0;
};
