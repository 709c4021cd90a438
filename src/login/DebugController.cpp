/*
 * Turns key presses into debug actions, polled once per frame. Update handles the mode switch
 * first, then the object toggles, then Actions, so a press already counts in the frame that turns
 * the mode on. The toggles and Actions read the same keypad, so one press of keypad 0 to 6 can
 * switch an object and also run its action.
 */
#include "login/DebugController.h"

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "engine/GameLog.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "village/DevicePrefsController.h"
#include "village/GameRoot.h"
#include "village/RaidScreens.h"

namespace {

using Engine::KeyCode;

// The position in this table is the index into toggleObjects: keypad 3 switches toggleObjects[3].
constexpr KeyCode Keypad[] = {KeyCode::Keypad0, KeyCode::Keypad1, KeyCode::Keypad2, KeyCode::Keypad3, KeyCode::Keypad4,
                              KeyCode::Keypad5, KeyCode::Keypad6, KeyCode::Keypad7, KeyCode::Keypad8, KeyCode::Keypad9};

}  // namespace

void DebugController::Awake() { _instance = this; }

void DebugController::Update() {
    if (!keysEnabled) return;
    const Engine::Input& input = GetRuntime().GetInput();
    if (input.GetKeyDown(KeyCode::BackQuote)) {
        IsDebugMode = !IsDebugMode;
        Lumenkit::RFrameWork::Instance()->AddTips(std::string(ModeTipPrefix) + (IsDebugMode ? "True" : "False"));
    }
    if (!IsDebugMode) return;
    for (size_t k = 0; k < std::size(Keypad); ++k) {
        // A list shorter than ten leaves the higher digits without an object; the size test keeps
        // the indexing below in range.
        if (!input.GetKeyDown(Keypad[k]) || k >= toggleObjects.size()) continue;
        if (Engine::Node* object = toggleObjects[k].Get()) object->SetActive(!object->ActiveSelf());
    }
    Actions();
}

void DebugController::Actions() {
    const Engine::Input& input = GetRuntime().GetInput();
    GameRoot* root = GameRoot::instance();
    auto pressed = [&](KeyCode key) { return input.GetKeyDown(key); };
    if (root) {
        if (pressed(KeyCode::Keypad0)) root->AddEnergy(5);
        if (pressed(KeyCode::Keypad1)) {
            root->AddCharge(1);
            if (root->attackFriendWnd) root->attackFriendWnd->AttackRandomFriend();
        }
        if (pressed(KeyCode::Keypad2)) root->SetDamaged();
        if (pressed(KeyCode::Keypad3)) root->SetFixed();
        if (pressed(KeyCode::Keypad4)) root->AddCoins(10000);
        if (pressed(KeyCode::Keypad5)) {
            // The difference is added, so that the sum comes to 501: a record with 200 coins gives
            // AddCoins(301), one with 800 gives AddCoins(-299). Without a player record no coins
            // are added.
            if (const auto record = FirebaseController::instance().playerData()) root->AddCoins(501 - record->coin);
        }
    }
    if (pressed(KeyCode::Keypad6)) {
        if (DevicePrefsController* prefs = DevicePrefsController::instance()) prefs->ResetLoggedInMeals();
    }
    if (root && pressed(KeyCode::B)) root->ResetBuildings();
    if (pressed(KeyCode::L)) {
        const GameSettings& settings = FirebaseUtils::Settings();
        if (settings.debugAccountEmail.empty()) {
            Engine::GameLog().Warning("DebugController: no debugAccountEmail is set; nobody is signed in");
        } else {
            // The next line dereferences instance() untested, so StartUp has to come first. Unlike
            // most keys here, this one needs no GameRoot.
            DataInterface::StartUp();
            DataInterface::instance()->SignIn(settings.debugAccountEmail, settings.debugAccountPassword);
        }
    }
}
