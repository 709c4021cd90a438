// The raid rule, end to end: a player writes a friend's record, changed from the stored
// one in fuzzed ways. Whatever the write, what is stored afterwards differs from before only
// by lower coins (not below 0), shields lowered by at most one and still whole, and
// brokenness raised by at most one in all (whole numbers), and by the notice the core adds
// to the victim's menu for a hit: the raider first on the revenge list, one message more and
// one more unread; a refused write stores nothing. The hits the game itself makes are always
// accepted.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "FuzzCore.h"
#include "FuzzInput.h"

namespace {

using Json = nlohmann::json;

Json SomeNumber(FuzzInput& in, double around) {
    switch (in.Pick(9)) {
        case 0: return around - 1;
        case 1: return around + 1;
        case 2: return std::trunc(around - 25);
        case 3: return 0;
        case 4: return -1;
        case 5: return around - 0.5;
        case 6: return 1e12;
        case 7: return "1";
        default: return static_cast<int>(in.Byte()) - 20;
    }
}

Json Record(FuzzInput& in) {
    Json buildings = Json::array();
    const size_t count = 1 + in.Pick(3);
    for (size_t i = 0; i < count; ++i) {
        buildings.push_back({{"level", 1 + in.Pick(4)}, {"brokenness", in.Pick(3)}});
    }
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
        case 0: record["coin"] = SomeNumber(in, Num(record, "coin")); break;
        case 1: record["shield"] = SomeNumber(in, Num(record, "shield")); break;
        case 2: building["brokenness"] = SomeNumber(in, Num(building, "brokenness")); break;
        case 3: building["level"] = SomeNumber(in, Num(building, "level")); break;
        case 4: record.erase(in.Flip() ? "coin" : "shield"); break;
        case 5: buildings.erase(buildings.size() - 1); break;  // may leave none
        case 6: record[in.Flip() ? "areaLevel" : "charge"] = 7; break;
        case 7: record["friends"] = Json::array({{{"playerId", "r"}}}); break;
        case 8: record.erase(in.Flip() ? "menu" : "friends"); break;
        case 9: record["playerName"] = "r@example.com"; break;
        case 10: record["PPURL"] = "https://p/r.png"; break;
        default: building.erase("brokenness"); break;
    }
}

double NumberIn(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found == record.end() ? 0.0 : found->get<double>();
}

bool Whole(double value) { return std::trunc(value) == value && std::abs(value) <= 2147483647.0; }

// Takes coin, shield, the menu and every brokenness out, so the rest compares whole.
Json Rest(Json record) {
    record.erase("coin");
    record.erase("shield");
    record.erase("menu");
    for (Json& area : record["areas"]) {
        for (Json& building : area["buildings"]) building.erase("brokenness");
    }
    return record;
}

std::vector<double> Brokenness(const Json& record) {
    std::vector<double> values;
    for (const Json& area : record.at("areas")) {
        for (const Json& building : area.at("buildings")) values.push_back(building.value("brokenness", 0.0));
    }
    return values;
}

void OnlyAHitChanged(const Json& before, const Json& after) {
    FUZZ_CHECK(after.contains("coin") ? after["coin"].is_number() : true);
    const double coinBefore = NumberIn(before, "coin");
    const double coinAfter = NumberIn(after, "coin");
    FUZZ_CHECK(coinAfter <= coinBefore && coinAfter >= 0);
    FUZZ_CHECK(!after.contains("shield") || after["shield"].is_number());
    const double shieldBefore = NumberIn(before, "shield");
    const double shieldAfter = NumberIn(after, "shield");
    const bool oneShieldUsed =
        Whole(shieldAfter) && shieldAfter < shieldBefore && shieldAfter >= shieldBefore - 1 && shieldAfter >= 0;
    FUZZ_CHECK(shieldAfter == shieldBefore || oneShieldUsed);
    const std::vector<double> was = Brokenness(before);
    const std::vector<double> now = Brokenness(after);
    FUZZ_CHECK(was.size() == now.size());
    double raised = 0;
    for (size_t i = 0; i < was.size(); ++i) {
        if (now[i] == was[i]) continue;
        FUZZ_CHECK(Whole(now[i]) && now[i] > was[i]);
        raised += now[i] - was[i];
    }
    FUZZ_CHECK(raised <= 1);
    FUZZ_CHECK(Rest(before) == Rest(after));
    // The notice: there exactly when the hit changed something, and only these changes.
    const bool hit = coinAfter < std::trunc(coinBefore) || shieldAfter < shieldBefore || raised > 0;
    const Json menuBefore = before.value("menu", Json::object());
    const Json menuAfter = after.value("menu", Json::object());
    if (!hit) {
        FUZZ_CHECK(menuBefore == menuAfter);
        return;
    }
    const Json revenge = menuAfter.value("revenge", Json::array());
    FUZZ_CHECK(revenge.size() == 1 && revenge[0].value("playerId", "") == "r");
    const Json inbox = menuAfter.value("inbox", Json::object());
    const Json messages = inbox.value("unreadMessages", Json::array());
    FUZZ_CHECK(messages.size() == menuBefore.value("inbox", Json::object()).value("unreadMessages", Json::array()).size() + 1);
    FUZZ_CHECK(messages[0].value("message", "").find(" raided your village and ") != std::string::npos);
    FUZZ_CHECK(inbox.value("unreadCount", 0) == std::min<int64_t>(3, static_cast<int64_t>(messages.size())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const std::unique_ptr<Core::BackendCore> opened = OpenFuzzCore();
    Core::BackendCore& core = *opened;
    const Core::Identity admin = Core::Identity::Admin();
    const Core::Identity raider = Core::Identity::User("r");
    FUZZ_CHECK(core.Set(admin, "PlayerData/r", R"({"friends":[{"playerId":"v"}]})").Ok());

    const Json original = Record(in);
    FUZZ_CHECK(core.Set(admin, "PlayerData/v", original.dump()).Ok());
    const Json before = Json::parse(*core.Get(admin, "PlayerData/v").value);

    // The game's own hit: a shield used, or one building damaged and coins taken.
    Json hit = before;
    if (NumberIn(before, "shield") >= 1) {
        hit["shield"] = NumberIn(before, "shield") - 1;
    } else {
        Json& buildings = hit["areas"][0]["buildings"];
        Json& building = buildings[in.Pick(buildings.size())];
        building["brokenness"] = building.value("brokenness", 0) + 1;
        hit["coin"] = std::max(0.0, std::trunc(NumberIn(before, "coin") - 25));
    }
    const bool gameHit = in.Pick(4) == 0;
    Json written = gameHit ? hit : before;
    if (!gameHit) {
        for (size_t changes = 1 + in.Pick(3); changes > 0; --changes) Mutate(in, written);
    }

    const Core::Status status = core.Set(raider, "PlayerData/v", written.dump());
    const Json after = Json::parse(*core.Get(admin, "PlayerData/v").value);
    if (gameHit) FUZZ_CHECK(status.Ok());
    if (status.Ok()) {
        OnlyAHitChanged(before, after);
    } else {
        FUZZ_CHECK(after == before);
    }
    return 0;
}
