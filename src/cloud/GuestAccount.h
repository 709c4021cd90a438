#pragma once
// Where the login scene keeps the generated guest account on the device: the e-mail as a
// plain preference, the password in the protected store. The cloud layer reads them back
// to sign the guest in again when its session has ended.
namespace GuestAccount {

inline constexpr const char* EmailKey = "guest_email";
inline constexpr const char* PasswordKey = "guest_password";  // protected

}  // namespace GuestAccount
