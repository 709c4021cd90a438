#pragma once
// At start-up: clears every device preference on the first run of a newly installed version,
// then reads the database's "Version" and shows the update panel when that text differs
// from the stored one. Create it before anything that reads the preferences: its clearing
// runs when it wakes.
#include <string>

#include "engine/Behaviour.h"

namespace Engine {
class Node;
}

class VersionCheck : public Engine::Behaviour {
public:
    static constexpr const char* VersionKey = "Version";

    Engine::Node* updateApp = nullptr;  // hidden until a different version is announced
    std::string stringInput;            // the store page address last opened

    void LocalStorageClear();
    // Starts a fresh read of the database's version (forgetting any earlier answer);
    // CheckVersion runs once when it has arrived.
    void AppVersionCheck();
    // Exact text comparison of the stored version with the database's.
    void CheckVersion();
    // The update panel's button: opens the store page, then quits.
    void UpdateApplink();

protected:
    void Awake() override;
    void Update() override;

private:
    bool waitingForVersion = false;
};
