/*
 * Builds a hidden card window on the canvas and places two buttons elsewhere that open it, one on
 * the profile board and one on the sign-out card. The handlers share one KeepVillageWnd pointer,
 * so opening, closing and submitting all go through that component.
 */
#include "scenes/KeepVillageWindow.h"

#include "engine/Button.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "scenes/ClosableWindow.h"
#include "scenes/UiKit.h"
#include "village/KeepVillageWnd.h"
#include "village/PlayerInfoWnd.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;

constexpr Color Keep{0.3f, 0.7f, 0.3f, 1};
constexpr Color Grey{0.45f, 0.47f, 0.53f, 1};

}  // namespace

// The profile board and the sign-out card must exist beforehand. Their buttons keep a raw pointer
// to the new component, so the window has to live as long as they do.
KeepVillageWnd& BuildKeepVillageWindow(Node& canvas, PlayerInfoWnd& profile, Node& profileBoard, Node& signOutCard) {
    Node& window = UiWindow(canvas, "KeepVillageWnd");
    auto* keep = window.AddComponent<KeepVillageWnd>();
    KeepVillageWnd* self = keep;
    keep->profile = &profile;
    window.GetComponent<ClosableWindow>()->close = [self] { self->CloseWnd(); };
    // Children are placed from the card's centre: half its height is 490, and the lowest button,
    // centred at -350 and 100 high, ends at -400.
    Node& card = UiPanel(window, "Card", {0, 100}, {920, 980}, Cream);
    UiText(card, "Title", {0, 390}, {820, 80}, "Keep my village", 52, Ink);
    UiText(card, "Explain", {0, 250}, {820, 170},
           "Add your e-mail and a password to this guest village. You keep everything, and you can "
           "sign in with them on any device.",
           32, Ink);
    keep->emailField = &UiInput(card, "InputKeepEmail", {0, 80}, 780, "Your e-mail",
                                Engine::InputContentType::EmailAddress, "KeepVillageEmail");
    keep->passwordField = &UiInput(card, "InputKeepPassword", {0, -50}, 780, "A password (6 or more characters)",
                                   Engine::InputContentType::Password, "KeepVillagePassword");
    Engine::InputField* password = keep->passwordField;
    // Return in the e-mail moves on to the password; Return there submits exactly as the button
    // does.
    keep->emailField->onSubmit.AddListener("FocusPassword",
                                           [password](const std::string&) { password->ActivateInputField(); });
    keep->passwordField->onSubmit.AddListener("BtnKeepVillage", [self](const std::string&) { self->BtnKeepVillage(); });
    UiButton(card, "BtnKeepVillage", {0, -210}, {560, 110}, Keep, "Keep my village", "BtnKeepVillage",
             [self] { self->BtnKeepVillage(); });
    UiButton(card, "BtnCloseKeep", {0, -350}, {300, 100}, Grey, "Not now", "CloseKeepVillageWnd",
             [self] { self->CloseWnd(); });
    window.SetActive(false);

    Engine::Button& open = UiButton(profileBoard, "BtnOpenKeepVillage", {0, -210}, {560, 90}, Keep, "Keep my village",
                                    "OpenKeepVillageWnd", [self] { self->OpenWnd(); });
    // The profile window holds this node to show or hide the button; it starts hidden.
    profile.keepVillageButton = open.GetNode();
    open.GetNode()->SetActive(false);
    // From the sign-out warning: the warning goes, the window comes.
    Node* warning = signOutCard.Parent();
    // The parent is looked up once, at build time, so the card must already hang under its
    // warning; with no parent, the press just opens the window.
    UiButton(signOutCard, "BtnKeepInstead", {0, 0}, {640, 110}, Keep, "Keep my village", "OpenKeepVillageWnd",
             [self, warning] {
                 if (warning) warning->SetActive(false);
                 self->OpenWnd();
             });
    return *keep;
}

}  // namespace Scenes
