#pragma once
// What the admin and reviewer commands read and write, either straight in the database file
// or through a running server (`--server URL`), so the operator need not stop the server.
// Over the network the commands act as the account they signed in with (an admin's or a
// reviewer's), under the access rules; the server checks them.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BackendCore.h"
#include "tool/ReviewQueue.h"

namespace Tool {

// Who the commands act as.
struct Operator {
    Core::Identity who;
    std::string email;  // empty for the database file's own admin
};

// A player's photo in the bucket as a reviewer finds it: `place` is where to look at it;
// `problem`, when not empty, why it cannot be looked at.
struct PhotoLook {
    std::string place;
    std::string problem;
};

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
    // A page of the submissions waiting for a reviewer (BackendCore::PendingReviews's JSON).
    virtual Core::Result<std::string> PendingReviews(const std::string& after, int64_t limit) = 0;
    virtual Core::Result<std::vector<Core::UserInfo>> Accounts() = 0;
    virtual Core::Status SetRole(const std::string& userId, const std::string& role) = 0;
    virtual Core::Result<std::vector<Core::Event>> Events(const std::optional<std::string>& name) = 0;
    virtual Core::Status LogEvent(const std::string& name, double value, const std::string& paramsJson) = 0;
    virtual Core::Result<Operator> Me() = 0;
    // On the database file, the object's file in the bucket folder; through a server, its
    // download address there. With `read` the object is read with its token, so that a
    // missing object or a wrong token shows; otherwise the look is cheap.
    virtual PhotoLook Photo(const ObjectAddress& object, bool read) = 0;
    // How the operator reaches the same place again, for hints: "mealvillaged --db FILE".
    virtual std::string Invocation() const = 0;
};

// The database file itself, as `who`; photos are looked for in `bucket`.
std::unique_ptr<OperatorAccess> FileAccess(Core::BackendCore& core, Core::Identity who,
                                           std::filesystem::path bucket = {});

// How the tool signs in at a server. Credentials never come from the command line.
struct ServerSignIn {
    std::string tokenFile;                               // when given, its first line is the id token to act with
    std::string email;                                   // empty: MV_ADMIN_EMAIL, or asked for on a terminal
    std::string passwordVariable = "MV_ADMIN_PASSWORD";  // asked for on a terminal when not set
};

// Signs in at the server at `url`. A session it opened is signed out when the access ends.
Core::Result<std::unique_ptr<OperatorAccess>> ServerAccess(const std::string& url, const ServerSignIn& signIn);

}  // namespace Tool
