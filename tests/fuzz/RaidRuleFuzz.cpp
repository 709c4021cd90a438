// The raid rule, end to end: a player writes a friend's record, changed from the stored
// one in fuzzed ways, holding no charge, one or two. A write is stored only when the raider
// held a charge and it leaves the friend's record with exactly one hit as the game makes it
// (one shield used while there is one; otherwise one building damaged and the coins its
// configuration row prices taken), with the notice the core adds to the victim's menu for
// it: the raider first on the revenge list, one message more and one more unread. The hit
// costs the raider one charge; a refused write stores nothing and costs nothing. The hits
// the game itself makes are always accepted while the raider holds a charge.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "FuzzCore.h"
#include "FuzzInput.h"
#include "common/BuildingConfig.h"
#include "common/DataFolder.h"

namespace {

using Json = nlohmann::json;

Json SomeNumber(FuzzInput& in, double around) {
    switch (in.Pick(9)) {
        case 0:
            return around - 1;
        case 1:
            return around + 1;
        case 2:
            return std::trunc(around - 25);
        case 3:
            return 0;
        case 4:
            return -1;
        case 5:
            return around - 0.5;
        case 6:
            return 1e12;
        case 7:
            return "1";
        default:
            return static_cast<int>(in.Byte()) - 20;
    }
}

Json Record(FuzzInput& in) {
    Json buildings = Json::array();
    const size_t count = 1 + in.Pick(3);
    for (size_t i = 0; i < count; ++i) { buildings.push_back({{"level", 1 + in.Pick(4)}, {"brokenness", in.Pick(3)}}); }
    Json record = {{"areas", Json::array({{{"buildings", buildings}}})},
                   {"coin", in.Flip() ? Json(in.Pick(200)) : Json(in.Pick(200) + 0.5)},
                   {"playerName", "v@example.com"},
                   {"playerId", "v"},
                   {"areaLevel", 0},
                   {"charge", 1},
                   {"shield", in.Pick(3)},
                   {"energy", 30},
                   {"menu", {{"inbox", {{"unreadCount", 2}}}}},
                   {"friends", Json::array({{{"playerName", "w@example.com"}, {"playerId", "w"}}})}};
    if (in.Flip()) record.erase("shield");
    return record;
}

// A number field, or `otherwise` when it is missing or no number (after a mutation).
double Num(const Json& object, const char* key, double otherwise = 0) {
    if (!object.is_object()) return otherwise;
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : otherwise;
}

// One change of the kinds a raid could try.
void Mutate(FuzzInput& in, Json& record) {
    Json& buildings = record["areas"][0]["buildings"];
    if (buildings.empty()) buildings.push_back(Json::object());
    Json& building = buildings[in.Pick(buildings.size())];
    switch (in.Pick(12)) {
        case 0:
            record["coin"] = SomeNumber(in, Num(record, "coin"));
            break;
        case 1:
            record["shield"] = SomeNumber(in, Num(record, "shield"));
            break;
        case 2:
            building["brokenness"] = SomeNumber(in, Num(building, "brokenness"));
            break;
        case 3:
            building["level"] = SomeNumber(in, Num(building, "level"));
            break;
        case 4:
            record.erase(in.Flip() ? "coin" : "shield");
            break;
        case 5:
            buildings.erase(buildings.size() - 1);
            break;  // may leave none
        case 6:
            record[in.Flip() ? "areaLevel" : "charge"] = 7;
            break;
        case 7:
            record["friends"] = Json::array({{{"playerId", "r"}}});
            break;
        case 8:
            record.erase(in.Flip() ? "menu" : "friends");
            break;
        case 9:
            record["playerName"] = "r@example.com";
            break;
        case 10:
            record["PPURL"] = "https://p/r.png";
            break;
        default:
            building.erase("brokenness");
            break;
    }
}

double NumberIn(const Json& record, const char* key, double otherwise = 0) {
    const auto found = record.find(key);
    return found == record.end() ? otherwise : found->get<double>();
}

// The rows the core prices hits with: the game's own configuration, as the core finds it.
const std::vector<Common::BuildingRow>& Prices() {
    static const std::vector<Common::BuildingRow> rows = [] {
        const Common::BuildingRowsRead read =
            Common::ReadBuildingConfigFile(Common::FindDataFolder("assets").folder / Common::BuildingConfigFile);
        FUZZ_CHECK(read.Ok());
        return read.rows;
    }();
    return rows;
}

// Every record one hit can leave of `before`: the shield's, or one per building.
std::vector<Json> Hits(const Json& before) {
    if (NumberIn(before, "shield") >= 1) {
        Json hit = before;
        hit["shield"] = NumberIn(before, "shield") - 1;
        return {hit};
    }
    std::vector<Json> hits;
    const Json& buildings = before["areas"][0]["buildings"];
    for (size_t p = 0; p < buildings.size(); ++p) {
        Json hit = before;
        Json& building = hit["areas"][0]["buildings"][p];
        const int brokenness = building.value("brokenness", 0) + 1;
        building["brokenness"] = brokenness;
        const int32_t coins = Common::RaidHitCoins(Prices(), 0, static_cast<int32_t>(p), brokenness).value_or(0);
        hit["coin"] = std::max(0.0, std::trunc(NumberIn(before, "coin") - coins));
        hits.push_back(hit);
    }
    return hits;
}

// A record as the game reads it, the menu aside: a missing coin, shield or brokenness is 0.
Json AsRead(Json record) {
    record.erase("menu");
    for (const char* key : {"coin", "shield"})
        if (!record.contains(key)) record[key] = 0;
    for (Json& building : record["areas"][0]["buildings"])
        if (building.is_object() && !building.contains("brokenness")) building["brokenness"] = 0;
    return record;
}

void OneHitAndItsNotice(const Json& before, const Json& after) {
    bool oneOfThem = false;
    for (const Json& hit : Hits(before)) oneOfThem = oneOfThem || AsRead(hit) == AsRead(after);
    FUZZ_CHECK(oneOfThem);
    const Json menuBefore = before.value("menu", Json::object());
    const Json menuAfter = after.value("menu", Json::object());
    const Json revenge = menuAfter.value("revenge", Json::array());
    FUZZ_CHECK(revenge.size() == 1 && revenge[0].value("playerId", "") == "r");
    const Json inbox = menuAfter.value("inbox", Json::object());
    const Json messages = inbox.value("unreadMessages", Json::array());
    FUZZ_CHECK(messages.size() ==
               menuBefore.value("inbox", Json::object()).value("unreadMessages", Json::array()).size() + 1);
    const std::string message = messages[0].value("message", "");
    FUZZ_CHECK(message.find(" raided your village and ") != std::string::npos);
    FUZZ_CHECK(message.find("took 0 coins") == std::string::npos);
    FUZZ_CHECK(inbox.value("unreadCount", 0) == std::min<int64_t>(3, static_cast<int64_t>(messages.size())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const std::unique_ptr<Core::BackendCore> opened = OpenFuzzCore();
    Core::BackendCore& core = *opened;
    const Core::Identity admin = Core::Identity::Admin();
    const Core::Identity raider = Core::Identity::User("r");
    Json raiderRecord = {{"friends", Json::array({{{"playerId", "v"}}})}};
    // No field: the one charge a record without it holds.
    if (const size_t charges = in.Pick(4); charges < 3) raiderRecord["charge"] = charges;
    FUZZ_CHECK(core.Set(admin, "PlayerData/r", raiderRecord.dump()).Ok());
    const double chargesBefore = NumberIn(raiderRecord, "charge", 1);

    const Json original = Record(in);
    FUZZ_CHECK(core.Set(admin, "PlayerData/v", original.dump()).Ok());
    const Json before = Json::parse(*core.Get(admin, "PlayerData/v").value);

    const std::vector<Json> hits = Hits(before);
    const bool gameHit = in.Pick(4) == 0;
    Json written = gameHit ? hits[in.Pick(hits.size())] : before;
    if (!gameHit) {
        if (in.Flip()) written = hits[in.Pick(hits.size())];
        for (size_t changes = 1 + in.Pick(3); changes > 0; --changes) Mutate(in, written);
    }

    const Core::Status status = core.Set(raider, "PlayerData/v", written.dump());
    const Json after = Json::parse(*core.Get(admin, "PlayerData/v").value);
    const double chargesAfter = NumberIn(Json::parse(*core.Get(admin, "PlayerData/r").value), "charge", 1);
    if (gameHit && chargesBefore >= 1) FUZZ_CHECK(status.Ok());
    if (status.Ok()) {
        FUZZ_CHECK(chargesBefore >= 1 && chargesAfter == chargesBefore - 1);
        OneHitAndItsNotice(before, after);
    } else {
        FUZZ_CHECK(after == before);
        FUZZ_CHECK(chargesAfter == chargesBefore);
    }
    return 0;
}
