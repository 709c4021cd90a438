#pragma once
// An e-mail account's credentials, as a sign-up is made with them. The password is a secret:
// never logged.
#include <functional>
#include <optional>
#include <string>

namespace Cloud {

struct Credentials {
    std::string email;
    std::string password;
};

// After a failed sign-up: other credentials to try instead, or none to give up.
using OtherCredentials = std::function<std::optional<Credentials>()>;

}  // namespace Cloud
