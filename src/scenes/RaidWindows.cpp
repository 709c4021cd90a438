#include "scenes/RaidWindows.h"

#include "engine/Node.h"
#include "raid/BeAttackFriendWnd.h"
#include "scenes/UiKit.h"

namespace Scenes {

BeAttackFriendWnd& BuildRaidWindows(Engine::Node& canvas) {
    Engine::Node& window = UiFill(canvas, "BeAttackFriendWnd");
    auto* attack = window.AddComponent<BeAttackFriendWnd>();
    window.SetActive(false);
    return *attack;
}

}  // namespace Scenes
