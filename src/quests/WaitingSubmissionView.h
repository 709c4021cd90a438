#pragma once
// What a meal's page shows while no reply is there: the meal last sent and still waiting for
// a reviewer (the note's text, or a thumbnail of the photo), or that nothing waits.
#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "records/Records.h"

namespace Engine {
class Node;
}
class GameRoot;

class WaitingSubmissionView : public Engine::Behaviour {
public:
    static constexpr const char* NothingWaits = "No reply yet. A reviewer answers every meal you send.";
    static constexpr size_t NoteShown = 90;  // characters of a long note shown, then "…"

    int32_t quest = 1;              // quest number 1..3
    GameRoot* gameRoot = nullptr;   // none: the game root alive now
    Engine::Node* text = nullptr;   // a text element
    Engine::Node* photo = nullptr;  // an image element; shown with the photo waiting

    // The text for a meal whose latest waiting submission is `latest` (none: nothing waits).
    static std::string Describe(const QuestSubmission* latest, int32_t waiting);

protected:
    void Awake() override;
    void Update() override;

private:
    void ShowPhoto(const std::string& address);

    std::string photoShown;   // address of the picture in `photo`
    std::string photoWanted;  // address being fetched
    std::string photoFailed;  // address that could not be fetched
    Engine::Vec2 box;
};
