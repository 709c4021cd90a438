#pragma once
// `mealvillaged role EMAIL ROLE`: makes an account a player, a reviewer or an admin, on the
// database file (as its local admin, so it also names the first admin of a new server) or
// through a running server (as an admin's account signed in there).
#include <string>

namespace CLI {
class App;
}
namespace Core {
class BackendCore;
}

namespace Tool {

class OperatorAccess;

struct RoleArguments {
    std::string email;
    std::string role;
};

CLI::App* AddRoleCommand(CLI::App& app, RoleArguments& arguments);
int RunRole(OperatorAccess& access, const RoleArguments& arguments);
int RunRole(Core::BackendCore& core, const RoleArguments& arguments);

}  // namespace Tool
