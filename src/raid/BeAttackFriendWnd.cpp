/*
 * Builds the friend rows from the cached player record and starts a raid on a friend drawn from
 * the same list. InitWnd does the building: OpenWnd and AttackRandomFriend call it directly, and
 * Update repeats it once isInit is set, so a changed list reaches the rows without reopening the
 * window. A row gets its friend and this window through InitPfb.
 */
#include "raid/BeAttackFriendWnd.h"

#include "cloud/FirebaseController.h"
#include "engine/GameLog.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "raid/AttackerLstPfb.h"
#include "raid/ListRow.h"
#include "village/GameRoot.h"

void BeAttackFriendWnd::OpenWnd() {
    Show();
    isInit = true;
    InitWnd();
}

void BeAttackFriendWnd::ShowPage(bool revenge) {
    if (friendsPage) friendsPage->SetActive(!revenge);
    if (revengePage) revengePage->SetActive(revenge);
    const auto mark = [this](Engine::Node* tab, bool marked) {
        if (!tab) return;
        // The unmarked tab is drawn at nine tenths of its size as well as in the other colour.
        tab->SetLocalScale(marked ? Engine::Vec3::One() : Engine::Vec3{0.9f, 0.9f, 1});
        if (auto* image = tab->GetComponent<Engine::Image>()) image->color = marked ? markedTabColor : unmarkedTabColor;
    };
    mark(friendsTab, !revenge);
    mark(revengeTab, revenge);
}

void BeAttackFriendWnd::InitWnd() {
    const auto record = FirebaseController::instance().playerData();
    if (!record) {
        Engine::GameLog().Warning("BeAttackFriendWnd.InitWnd: no player record is cached yet; the list stays empty");
        return;
    }
    // The rows follow the friends of the player signed in now: one just added shows at
    // once, and the next account never sees the previous one's.
    std::vector<Friend> friends = record->friends.value_or(std::vector<Friend>{});
    // A record may hold the player among their own friends (added before that was refused).
    std::erase_if(friends, [&](const Friend& each) { return each.playerId && each.playerId == record->playerId; });
    // Update comes here again and again, so an unchanged list must end the work before any row is
    // touched. An unset friendLst differs from an empty list, so the first build still goes
    // through.
    if (friendLst && *friendLst == friends) return;
    friendLst = std::move(friends);
    if (listCtt) {
        for (int i = 0; i < listCtt->ChildCount(); ++i) {
            // Hidden first because a destroyed row stays in the tree until the frame ends and
            // would show beside the new ones.
            listCtt->Child(i)->SetActive(false);
            GetRuntime().Destroy(listCtt->Child(i));
        }
    }
    for (const Friend& each : *friendLst) {
        Engine::Node* row = TakeListRow(*this, RowTemplate, listCtt);
        if (!row) return;
        if (auto* pfb = row->GetComponent<AttackerLstPfb>()) pfb->InitPfb(each, this);
    }
}

void BeAttackFriendWnd::Update() {
    if (isInit) InitWnd();
}

void BeAttackFriendWnd::AttackRandomFriend() {
    GameRoot* root = GameRoot::instance();
    if (!root) return;
    // A charge won while a visit is under way must not start a second raid.
    if (root->VisitUnderWay()) {
        Engine::GameLog().Info("BeAttackFriendWnd.AttackRandomFriend: a visit is under way; no second raid");
        return;
    }
    // The window may never have been opened, so the list is brought up to date here before the
    // draw.
    isInit = true;
    InitWnd();
    const int32_t count = friendLst ? static_cast<int32_t>(friendLst->size()) : 0;
    if (count == 0) {
        Engine::GameLog().Info("BeAttackFriendWnd.AttackRandomFriend: no friend to raid; nothing is spent");
        Lumenkit::RFrameWork::Instance()->AddTips(NoFriendsTip);
        return;
    }
    root->HideDrowWndAttack();
    // Set before the friend's scene is loaded, and taken back below if the raid cannot start.
    root->IsRandomAttack = true;
    const Friend& chosen = (*friendLst)[static_cast<size_t>(GetRuntime().GetRandom().Range(0, count))];
    // InitWnd keeps entries without an id, so one of them can be drawn.
    if (!chosen.playerId) {
        root->IsRandomAttack = false;
        Engine::GameLog().Warning("BeAttackFriendWnd.AttackRandomFriend: the friend drawn has no player id");
        return;
    }
    Engine::GameLog().Info("BeAttackFriendWnd.AttackRandomFriend: raiding " + *chosen.playerId);
    root->LoadFriendScene(*chosen.playerId);
}
