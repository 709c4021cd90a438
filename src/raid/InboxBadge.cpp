/*
 * Copies the cached record's unread count to the badge every frame.
 */
#include "raid/InboxBadge.h"

#include <string>

#include "cloud/FirebaseController.h"
#include "engine/Node.h"
#include "framework/StageActorSimplify.h"

int InboxBadge::UnreadCount() {
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    if (!record || !record->menu || !record->menu->inbox) return 0;
    // A negative stored count reads as 0.
    return std::max(0, record->menu->inbox->unreadCount);
}

void InboxBadge::Update() {
    const int unread = UnreadCount();
    if (bubble) bubble->SetActive(unread > 0);
    // 99 shows as 99, 100 as 99+; at 0 the old text stays.
    if (unread > 0 && count)
        Lumenkit::StageActorSimplify::SetString(count, unread > 99 ? std::string("99+") : std::to_string(unread));
}
