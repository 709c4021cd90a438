/*
 * Looks the bank up by its path at every play instead of keeping a pointer, so a missing runtime,
 * node or component simply gives false.
 */
#include "presentation/GameSounds.h"

#include <string>

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "presentation/SoundStuff.h"

namespace GameSounds {

SoundStuff* Bank() {
    Engine::Runtime* runtime = Engine::Runtime::CurrentOrNull();
    Engine::Node* node = runtime ? runtime->FindByPath(BankPath) : nullptr;
    return node ? node->GetComponent<SoundStuff>() : nullptr;
}

bool Play(std::string_view clip) {
    SoundStuff* bank = Bank();
    return bank && bank->PlayNamed(clip);
}

void AddClickSound(Engine::Button& button, std::string_view clip) {
    // The operation name marks a button as done: going over the same tree again adds no second
    // sound, and the clip bound first stays.
    if (button.onClick.IsBoundTo(ClickOperation)) return;
    // Looked up at each click: the button may outlive a bank, or come before it.
    button.onClick.AddListener(ClickOperation, [name = std::string(clip)] { Play(name); });
}

void AddClickSounds(Engine::Node& root, std::string_view clip) {
    for (Engine::Button* button : root.GetComponentsInChildren<Engine::Button>(true)) AddClickSound(*button, clip);
}

}  // namespace GameSounds
