/*
 * Hands each shop entry its slot's rows and current level. OpenWnd drives both steps, rows before
 * levels, because an entry looks up its level in the rows it already holds.
 */
#include "village/ShopWnd.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "village/GameRoot.h"
#include "village/ResSvc.h"
#include "village/ShopPfb.h"

void ShopWnd::InitWnd() { gameRoot = GameRoot::instance(); }

void ShopWnd::OpenWnd() {
    GetNode()->SetActive(true);
    if (!gameRoot) gameRoot = GameRoot::instance();
    if (!gameRoot) {
        GetRuntime().GetLog().Error("ShopWnd: no game root; GameRoot::RefreshScene calls InitWnd first");
        return;
    }
    const int32_t a = gameRoot->GetNowArea();
    if (a != areaID) {
        // Set before the load, since InitShopWndByArea takes the area from this field.
        areaID = a;
        InitShopWndByArea();
    }
    RefreshWndByLevel();
}

void ShopWnd::InitShopWndByArea() {
    const ResSvc* svc = ResSvc::Instance();
    if (!svc) GetRuntime().GetLog().Warning("ShopWnd: no configuration service; the shop shows no prices");
    // i counts the children, not the entries: a child without a ShopPfb is skipped but still uses
    // up its slot number.
    for (int i = 0; shopCtt && i < shopCtt->ChildCount(); ++i)
        if (ShopPfb* entry = shopCtt->Child(i)->GetComponent<ShopPfb>())
            entry->cfgs = svc ? svc->GetBldCfgByPos(areaID, i) : std::vector<BuildingCfgPtr>{};
}

void ShopWnd::RefreshWndByLevel() {
    if (!gameRoot) return;
    for (int i = 0; shopCtt && i < shopCtt->ChildCount(); ++i)
        if (ShopPfb* entry = shopCtt->Child(i)->GetComponent<ShopPfb>())
            entry->RefreshPfb(gameRoot->GetBuildingLvlByPos(areaID, i));
}
