/*
 * Fills a row from one revenge entry and passes its button press on to the list.
 */
#include "raid/RevengeLstPfb.h"

#include "engine/GameLog.h"
#include "raid/RevengeLst.h"

namespace {

// Adds the plural s for every count but 1: "1 minute ago", "2 minutes ago".
std::string Count(int64_t n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago"; }

}  // namespace

void RevengeLstPfb::InitPfb(const Revenge& entry, RevengeLst* list, int64_t nowSeconds) {
    raider = entry;
    revengeLst = list;
    SetString(txtName, entry.playerName && !entry.playerName->empty() ? *entry.playerName : std::string("A friend"));
    SetString(txtWhen, "raided you " + Ago(entry.attackTime, nowSeconds));
}

void RevengeLstPfb::BtnRevenge() {
    if (!raider || !raider->playerId || raider->playerId->empty()) {
        Engine::GameLog().Warning("RevengeLstPfb.BtnRevenge: the row holds no raider; nothing to visit");
        return;
    }
    if (revengeLst) revengeLst->StrikeBack(*raider);
}

// Division drops the remainder: 7199 seconds give "1 hour ago", 86400 give "1 day ago". An attack
// time ahead of now gives a negative difference and reads "just now".
std::string RevengeLstPfb::Ago(int64_t attackTime, int64_t nowSeconds) {
    const int64_t seconds = nowSeconds - attackTime;
    if (seconds < 60) return "just now";
    if (seconds < 3600) return Count(seconds / 60, "minute");
    if (seconds < 86400) return Count(seconds / 3600, "hour");
    return Count(seconds / 86400, "day");
}
