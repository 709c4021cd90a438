/*
 * Shows one slot's level, picture and upgrade price, and buys the next level. RefreshPfb looks in
 * cfgs for the row of the current level and keeps it in bcg. That row then sets the button's
 * colour in ShowAffordable and is the price BtnAddLevel charges, so cfgs must be filled before
 * RefreshPfb runs.
 */
#include "village/ShopPfb.h"

#include <string>

#include "cloud/FirebaseController.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "framework/NumberText.h"
#include "framework/RFrameWork.h"
#include "presentation/GameSounds.h"
#include "village/GameRoot.h"

namespace {
constexpr const char* IconFolder = "BuildingUI/";
}

void ShopPfb::RefreshPfb(int32_t level) {
    this->level = level;
    // With five rows, levels 0 to 4 can still rise and level 5 is the top.
    const bool upgradeExists = static_cast<size_t>(level) < cfgs.size() && level >= 0;
    Engine::Node* buttonNode = UpgradeButton();
    auto* button = buttonNode ? buttonNode->GetComponent<Engine::Button>() : nullptr;
    for (const BuildingCfgPtr& r : cfgs) {
        if (!r || r->level != level) continue;
        if (txtLevel) SetString(txtLevel, "Level " + std::to_string(level));
        if (upgradeExists) {
            bcg = r;
            LoadSetImage(imageIcon, IconFolder + r->picture);
            SetString(txtCostNum, Lumenkit::NumberText(r->coinCost) + "coins");
            // The entries outlive sign-out: a level the previous player had at the top may
            // be the next player's to buy.
            if (button) button->interactable = true;
            if (buttonNode) buttonNode->SetActive(true);
        } else {
            LoadSetImage(imageIcon, IconFolder + r->picture);
            LogInfo("*******" + r->picture);
            if (button) button->interactable = false;
            // At the top there is nothing to upgrade: no button, "Max" says it all.
            if (buttonNode) buttonNode->SetActive(false);
            SetString(txtCostNum, "Max");
        }
    }
    ShowAffordable();
}

// Runs on each Update, so the colour follows the coins whatever changed them. It leaves
// interactable alone: a dimmed button must still take the press that brings the "Not enough coins"
// tip. Without a signed-in record the price counts as unaffordable.
void ShopPfb::ShowAffordable() {
    Engine::Node* buttonNode = UpgradeButton();
    if (!buttonNode || !bcg) return;
    auto* image = buttonNode->GetComponent<Engine::Image>();
    if (!image) return;
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    const bool affordable = record && record->coin >= bcg->coinCost;
    image->color = affordable ? affordableColor : unaffordableColor;
}

Engine::Node* ShopPfb::UpgradeButton() const { return GetNode()->FindChild(AddLevelButtonName); }

void ShopPfb::BtnAddLevel() {
    if (!bcg) return;
    // A cost of -1 marks a row without a usable price. Let through, it would pass the coin check
    // below, since a balance of 0 is not less than -1.
    if (bcg->coinCost == -1) {
        LogInfo("****建筑升级价格异常");
        return;
    }
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    GameRoot* root = GameRoot::instance();
    if (!record || !root) {
        GetRuntime().GetLog().Warning("ShopPfb: no signed-in record or game root; sign in before buying");
        return;
    }
    if (record->coin < bcg->coinCost) {
        Lumenkit::RFrameWork::Instance()->AddTips("Not enough coins");
        GameSounds::Play(GameSounds::Denied);
        return;
    }
    // Checked before paying: the rows may have been reloaded since the price was shown.
    const BuildingCfgPtr first = cfgs.empty() ? nullptr : cfgs.front();
    if (!first) return;
    // Payment comes before the level, and a refused payment ends here, so no level is given
    // unpaid.
    if (!root->UseCoin(bcg->coinCost)) return;
    const std::string& name = GetNode()->Name();
    // 48 is the character code of '0', so a name starting with "3" gives 3; an empty name gives
    // -1.
    const int32_t buildInd = name.empty() ? -1 : static_cast<int32_t>(name[0]) - 48;
    // The rows of cfgs share one slot, so the first one names area and position for the purchase.
    root->AddBuildingLevel(first->islandId, first->posIndex, 1, buildInd);
    GameSounds::Play(GameSounds::Upgrade);
}
