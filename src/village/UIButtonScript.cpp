/*
 * Turns presses of scene buttons into changes of the player's record, the game root, device
 * preferences and scene nodes. FixBuilding, ToggleMute, AddFriend and SetProfilePic check what
 * they depend on first, and log an error and return before anything has changed. The sound choice
 * is shared by three methods: ToggleMute stores it, RestoreMute applies it, and DisableAutoLogin
 * carries it over the wiping of the preferences. AddFriend alone finishes in a callback, which
 * therefore must not count on the input field still being there.
 */
#include "village/UIButtonScript.h"

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "engine/App.h"
#include "engine/Handles.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "presentation/GameSounds.h"
#include "records/Village.h"
#include "village/DamageUIController.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/ProfPicWatcher.h"

namespace {}  // namespace

// The root set in the scene wins over the one alive now. The result can still be null, so callers
// test it before use.
GameRoot* UIButtonScript::Root() const { return gameRoot ? gameRoot : GameRoot::instance(); }

void UIButtonScript::AddEnergyPoints(int32_t num) {
    if (GameRoot* root = Root()) root->AddEnergy(num);
}

void UIButtonScript::AddChargePoints(int32_t num) {
    if (GameRoot* root = Root()) root->AddCharge(num);
}

// The order matters: everything that can refuse the repair comes before the coins are taken, so a
// refused press costs nothing.
void UIButtonScript::FixBuilding(int32_t i) {
    Engine::Log& log = GetRuntime().GetLog();
    GameRoot* root = Root();
    DamageUIController* damage = DamageUIController::instance.Get();
    const std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    if (!root || !damage || !record) {
        log.Error("UIButtonScript.FixBuilding: needs the game root, the damage panel and a signed-in player");
        return;
    }
    const int32_t price = damage->FixPrice(i, GameRoot::GetBuildingLvlByPos(Village::AreaIndex, i, *record));
    // A negative price means that none is configured. Zero is a valid price and passes both this
    // check and the next one, even with no coins.
    if (price < 0) {
        log.Error("UIButtonScript.FixBuilding: no repair price for building " + std::to_string(i) +
                  "; fill startingFixPrices and factors of the damage panel");
        return;
    }
    // Exactly the price is enough: 500 coins against a price of 500 pass and leave 0.
    if (!(record->coin >= price)) {
        Lumenkit::RFrameWork::Instance()->AddTips(NotEnoughCoinsTip);
        GameSounds::Play(GameSounds::Denied);
        return;
    }
    record->coin -= price;
    // The counters show the payment at once, as the shop's own payment does.
    if (root->mainCity) root->mainCity->RefreshPropsShow();
    root->FixBuilding(i);
    damage->SetFixing(i);
    GameSounds::Play(GameSounds::Repair);
}

// The button's picture is the state that gets toggled; neither the volume nor the stored choice is
// read. With spriteList[0] showing, a press sets volume 0, shows [1] and stores 1; the next press
// reverses all three.
void UIButtonScript::ToggleMute() {
    Engine::Image* image = GetNode()->GetComponent<Engine::Image>();
    if (!image || spriteList.size() < 2) {
        GetRuntime().GetLog().Error(
            "UIButtonScript.ToggleMute: the button needs an image and spriteList [0] sound on, [1] muted");
        return;
    }
    // A picture other than spriteList[0] counts as muted, so a press then turns the sound on.
    const bool soundOn = image->sprite == spriteList[0];
    GetRuntime().SetMasterVolume(soundOn ? 0.0f : 1.0f);
    image->sprite = soundOn ? spriteList[1] : spriteList[0];
    GetRuntime().GetPrefs().SetInt(MutedPrefKey, soundOn ? 1 : 0);
}

// ToggleMute goes by the picture, so the picture has to match the stored choice before the first
// press. Otherwise a muted game showing the sound-on picture would need two presses to be heard.
// The volume is set first and follows the choice even when the button has no image or too few
// sprites.
void UIButtonScript::RestoreMute() {
    const bool muted = GetRuntime().GetPrefs().GetInt(MutedPrefKey) == 1;
    GetRuntime().SetMasterVolume(muted ? 0.0f : 1.0f);
    Engine::Image* image = GetNode()->GetComponent<Engine::Image>();
    if (image && spriteList.size() >= 2) image->sprite = spriteList[muted ? 1 : 0];
}

void UIButtonScript::DisableAutoLogin() {
    // The player's keys go; the device's sound choice stays.
    Engine::Prefs& prefs = GetRuntime().GetPrefs();
    // This must be read before DeleteAll, which removes the key along with the rest. Only a muted
    // state is written back, since RestoreMute takes anything but 1 as sound on.
    const bool muted = prefs.GetInt(MutedPrefKey) == 1;
    prefs.DeleteAll();
    if (muted) prefs.SetInt(MutedPrefKey, 1);
    // The backend's session ends too: a player who signs out leaves no live credential on
    // the device (nothing after this relies on it; the next player signs in afresh).
    FirebaseUtils::SignOut();
    FirebaseController::signedIn = false;
    GameRoot::LoadScene(LoginSceneName);
    GameRoot* root = Root();
    if (root) root->hasInitialized = false;
    // The village set on this button comes first, then the root's; with neither, there is nothing
    // to hide.
    MainCity* village = mainCity ? mainCity : (root ? root->mainCity : nullptr);
    if (village) village->Hide();
    // Nothing of this player may stay on screen for the next one.
    if (root) root->CloseWindows();
}

void UIButtonScript::GoToURL() { GetRuntime().GetApp().OpenURL(stringInput); }

// NoRecord and SearchFailed leave the switch and share the general failure tip, which also answers
// a value that has no case here.
const char* UIButtonScript::FriendTip(FriendAdded added) {
    switch (added) {
        case FriendAdded::Added:
            return FriendAddedTip;
        case FriendAdded::AlreadyFriends:
            return AlreadyFriendsTip;
        case FriendAdded::NotFound:
            return UnknownFriendTip;
        case FriendAdded::Self:
            return SelfFriendTip;
        case FriendAdded::NoRecord:
        case FriendAdded::SearchFailed:
            break;
    }
    return FriendSearchFailedTip;
}

void UIButtonScript::AddFriend() {
    Engine::InputField* field =
        enableThese.empty() || !enableThese[0] ? nullptr : enableThese[0]->GetComponent<Engine::InputField>();
    DataInterface* data = DataInterface::instance();
    if (!field || !data) {
        GetRuntime().GetLog().Error(
            "UIButtonScript.AddFriend: enableThese[0] needs the e-mail input field, and the data interface must be "
            "started");
        return;
    }
    const std::string email = field->GetText();
    if (email.empty()) return Lumenkit::RFrameWork::Instance()->AddTips(NoFriendEmailTip);
    // The field keeps what was typed until a friend is added, so a mistyped address can be mended.
    Engine::ComponentRef<Engine::InputField> typed(field);
    // The callback gets a ComponentRef and its own copy of the address, not the raw field pointer,
    // because the field may be destroyed before the answer arrives. Get() is then null and only
    // the tip is shown.
    data->InviteFriendsByEmail(email, [typed, email](FriendAdded added) {
        Engine::InputField* input = typed.Get();
        // The text is compared with the address that was sent, so a different one typed while
        // waiting is not wiped.
        if (added == FriendAdded::Added && input && input->GetText() == email) input->SetTextWithoutNotify("");
        if (auto* tips = Lumenkit::RFrameWork::Instance()) tips->AddTips(FriendTip(added));
    });
}

void UIButtonScript::SetProfilePic() {
    Engine::InputField* field =
        enableThese.empty() || !enableThese[0] ? nullptr : enableThese[0]->GetComponent<Engine::InputField>();
    ProfPicWatcher* watcher =
        enableThese.size() < 2 || !enableThese[1] ? nullptr : enableThese[1]->GetComponent<ProfPicWatcher>();
    GameRoot* root = Root();
    if (!field || !watcher || !root) {
        GetRuntime().GetLog().Error(
            "UIButtonScript.SetProfilePic: enableThese[0] needs the address input field and enableThese[1] the "
            "ProfPicWatcher, and a game root must exist");
        return;
    }
    root->SetProfilePicture(field->GetText());
    field->SetTextWithoutNotify("");
    // The count goes up only after the root has been given the new address, so a change of the
    // count never comes ahead of the picture it announces.
    ++watcher->changeCount;
}

// Showing comes before hiding, so a node in both lists ends up inactive. Null entries are skipped.
void UIButtonScript::EnableDisableThese() {
    for (Engine::Node* node : enableThese)
        if (node) node->SetActive(true);
    for (Engine::Node* node : disableThese)
        if (node) node->SetActive(false);
}

void UIButtonScript::SetChild(bool state) { SetChildActive(0, state); }

void UIButtonScript::SetChild1(bool state) { SetChildActive(1, state); }

void UIButtonScript::SetParent(bool state) {
    if (Engine::Node* parent = GetNode()->Parent()) parent->SetActive(state);
}

// A missing child is passed over silently, so SetChild and SetChild1 may be bound to buttons with
// fewer children.
void UIButtonScript::SetChildActive(int32_t index, bool state) {
    if (Engine::Node* child = GetNode()->Child(index)) child->SetActive(state);
}
