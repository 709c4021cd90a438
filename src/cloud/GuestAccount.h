#pragma once
// Where the login scene keeps the generated guest account on the device: the e-mail as a
// plain preference, the password in the protected store. The cloud layer reads them back
// to sign the guest in again when its session has ended. A guest is named "Guest " and four
// digits until the player picks a name; the generated e-mail is never shown.
#include <string_view>

namespace GuestAccount {

inline constexpr const char* EmailKey = "guest_email";
inline constexpr const char* PasswordKey = "guest_password";  // protected
inline constexpr std::string_view NamePrefix = "Guest ";
inline constexpr int NameDigits = 4;

inline bool IsDefaultName(std::string_view name) {
    if (name.size() != NamePrefix.size() + NameDigits || name.substr(0, NamePrefix.size()) != NamePrefix) return false;
    for (char c : name.substr(NamePrefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace GuestAccount
