/*
 * Builds a new player's records in memory and returns them by value; storing them is left to the
 * caller. Fields not set here keep their defaults from Records.h, such as charge 1.
 */
#include "records/NewPlayerRecords.h"

#include "records/Village.h"

PlayerData GetInitializedPlayerData(const std::string& playerId, const std::string& userEmail) {
    PlayerData record;
    record.playerName = userEmail;
    record.playerId = playerId;
    record.coin = 2000;
    record.shield = 0;
    record.energy = 30;

    Area area;
    area.buildings.emplace();
    for (int position = 0; position < Village::SlotCount; ++position) {
        Building building;
        building.level = 1;
        building.brokenness = 0;
        area.buildings->push_back(building);
    }
    record.areas = std::vector<Area>{area};

    // Set but empty, so code can append without creating the list first.
    record.friends.emplace();
    Menu menu;
    menu.revenge.emplace();
    record.menu = menu;
    return record;
}

PlayerQuestData GetInitializedQuestData() {
    PlayerQuestData record;
    // The meals are set so that they can be filled directly; streak and reminders stay unset and
    // are left out of the JSON.
    record.breakfast = ChildQuest{};
    record.lunch = ChildQuest{};
    record.dinner = ChildQuest{};
    record.firebase_anchor = std::string();
    return record;
}
