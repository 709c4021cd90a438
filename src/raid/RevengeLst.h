#pragma once
// The attack window's revenge page: a row for each player on the record's revenge list, the
// latest raider first, rebuilt whenever the list changes while it is shown. Striking back
// at someone who is not a friend makes them one first; the raid starts once their village
// has arrived (or a tip says it cannot be visited).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "framework/StageActorSimplify.h"
#include "records/Records.h"

namespace Engine {
class Node;
}
class BeAttackFriendWnd;

class RevengeLst : public Lumenkit::StageActorSimplify {
public:
    static constexpr const char* RowTemplate = "RevengeLstPfb";
    static constexpr const char* WaitTip =
        "They are on your friends list now: the raid starts as soon as their village arrives.";
    static constexpr const char* LostTip = "That village cannot be visited right now.";
    static constexpr float WaitSeconds = 10;

    Engine::Node* listCtt = nullptr;
    Engine::Node* emptyText = nullptr;  // shown while nobody has raided the player
    size_t maxRows = 0;                 // the latest this many, as the page has room; 0: all
    BeAttackFriendWnd* attackWnd = nullptr;

    // The raid back on `raider`, at once when their village is here.
    void StrikeBack(const Revenge& raider);

protected:
    void OnEnable() override;
    void Update() override;
    void OnBeforeDestroy() override {}

private:
    void Fill();
    void Raid(const std::string& playerId);
    static std::vector<Revenge> Raiders();

    std::optional<std::vector<Revenge>> shownRaiders;
    std::optional<std::string> waitingFor;
    float waited = 0;
};
