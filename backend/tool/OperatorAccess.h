#pragma once
// What the admin and reviewer commands read and write, either straight in the database file
// or through a running server (`--server URL`), so the operator need not stop the server.
// Over the network the commands act as the account they signed in with (an admin's or a
// reviewer's), under the access rules; the server checks them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BackendCore.h"

namespace Tool {

class OperatorAccess {
public:
    virtual ~OperatorAccess() = default;
    // The JSON at a path; none when nothing is there.
    virtual Core::Result<std::optional<std::string>> Get(const std::string& path) = 0;
    virtual Core::Status Set(const std::string& path, const std::string& json) = 0;
    // Reads the value, changes it and writes it back only if nobody wrote meanwhile (again
    // if somebody did); returns the value written.
    using Change = std::function<Core::Result<std::string>(const std::optional<std::string>& json)>;
    virtual Core::Result<std::string> Update(const std::string& path, const Change& change) = 0;
    virtual Core::Result<std::vector<Core::UserInfo>> Accounts() = 0;
    virtual Core::Result<std::vector<Core::Event>> Events(const std::optional<std::string>& name) = 0;
};

// The database file itself, as `who`.
std::unique_ptr<OperatorAccess> FileAccess(Core::BackendCore& core, Core::Identity who);

// Signs in at the server at `url`: with the id token in `tokenFile` when given, otherwise
// with MV_ADMIN_EMAIL and MV_ADMIN_PASSWORD (asked for on the terminal when not set).
// Credentials never come from the command line.
Core::Result<std::unique_ptr<OperatorAccess>> ServerAccess(const std::string& url, const std::string& tokenFile);

}  // namespace Tool
