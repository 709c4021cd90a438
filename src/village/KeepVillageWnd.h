#pragma once
// A guest keeps their village: an e-mail and a password of their choice are attached to the
// guest's account (the same account, id and village), after which the device forgets the
// guest's generated credentials and the profile's sign-out no longer warns. A name still
// the generated e-mail becomes the new one, so that friends find the player by it.
#include <string>

#include "framework/StageActorSimplify.h"

namespace Engine {
class InputField;
}
class PlayerInfoWnd;

class KeepVillageWnd : public Lumenkit::StageActorSimplify {
public:
    static constexpr const char* NoEmailTip = "Enter the e-mail you want to sign in with.";
    static constexpr const char* ShortPasswordTip = "Choose a password of at least 6 characters.";
    static constexpr const char* TakenTip =
        "That e-mail already belongs to an account. Choose another e-mail to keep this village.";
    static constexpr const char* NoGuestTip =
        "This device no longer holds the guest account; there is nothing to keep.";
    static constexpr const char* WaitTip = "Keeping your village…";

    Engine::InputField* emailField = nullptr;
    Engine::InputField* passwordField = nullptr;
    PlayerInfoWnd* profile = nullptr;  // shown again with the new name when open

    void OpenWnd();
    void CloseWnd() { Hide(); }
    void BtnKeepVillage();
    // What the player is told once the e-mail is attached.
    static std::string KeptTip(const std::string& email);

protected:
    void OnDisable() override;
    void OnBeforeDestroy() override {}

private:
    void Kept(const std::string& guestEmail, const std::string& email);
    bool busy = false;
};
