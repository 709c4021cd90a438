#pragma once
// `mealvillaged account add EMAIL [--role ROLE]`: makes a password account on the database
// (file or PostgreSQL), for reviewers and admins who never play. The password comes from
// MV_<ROLE>_PASSWORD (MV_REVIEWER_PASSWORD for a reviewer, as `review --as` reads it) or is
// typed twice on a terminal without echo; never from the command line, never printed.
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}
namespace Core {
class BackendCore;
}

namespace Tool {

struct AccountArguments {
    CLI::App* add = nullptr;
    std::string email;
    std::string role = "player";
};

CLI::App* AddAccountCommand(CLI::App& app, AccountArguments& arguments);
// "MV_REVIEWER_PASSWORD" for "reviewer", and so on.
std::string PasswordVariable(const std::string& role);
// Makes the account; `invocation` ("mealvillaged --db FILE") is for hints. 0 on success.
int RunAccountAdd(Core::BackendCore& core, const AccountArguments& arguments, const std::string& invocation,
                  std::ostream& out, std::ostream& errors);

}  // namespace Tool
