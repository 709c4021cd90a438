/*
 * Declares the role subcommand and carries it out. The parser fills the caller's RoleArguments;
 * RunRole then searches the account list for the e-mail and sets the role by account id. The
 * overload for an opened core wraps it in file access as the admin, so both routes share one
 * lookup and the same messages.
 */
#include "tool/RoleCommand.h"

#include <iostream>

#include <CLI/CLI.hpp>

#include "core/Accounts.h"
#include "core/BackendCore.h"
#include "tool/OperatorAccess.h"

namespace Tool {

CLI::App* AddRoleCommand(CLI::App& app, RoleArguments& arguments) {
    CLI::App* role = app.add_subcommand("role", "make an account a reviewer or an admin, or a player again");
    role->add_option("EMAIL", arguments.email, "the account's e-mail")->required();
    role->add_option("ROLE", arguments.role, "player, reviewer or admin")
        ->required()
        ->check(CLI::IsMember({"player", "reviewer", "admin"}));
    return role;
}

int RunRole(OperatorAccess& access, const RoleArguments& arguments) {
    Core::Result<std::vector<Core::UserInfo>> accounts = access.Accounts();
    if (!accounts.Ok()) {
        std::cerr << "mealvillaged: " << accounts.error << "\n";
        return 1;
    }
    // Both addresses are compared by their EmailKey, not as typed.
    const std::string key = Core::Accounts::EmailKey(arguments.email);
    for (const Core::UserInfo& user : accounts.value) {
        // Accounts without an e-mail are passed over before a key is made; the first match ends
        // the search.
        if (user.email.empty() || Core::Accounts::EmailKey(user.email) != key) continue;
        if (Core::Status status = access.SetRole(user.id, arguments.role); !status.Ok()) {
            std::cerr << "mealvillaged: " << status.error << "\n";
            return 1;
        }
        std::cout << user.email << " is now " << (arguments.role == "admin" ? "an " : "a ") << arguments.role << "\n";
        return 0;
    }
    std::cerr << "mealvillaged: no account has the e-mail " << arguments.email << " (see: " << access.Invocation()
              << " accounts)\n";
    return 1;
}

int RunRole(Core::BackendCore& core, const RoleArguments& arguments) {
    return RunRole(*FileAccess(core, Core::Identity::Admin()), arguments);
}

}  // namespace Tool
