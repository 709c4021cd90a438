#include "tool/RoleCommand.h"

#include <iostream>

namespace Tool {

CLI::App* AddRoleCommand(CLI::App& app, RoleArguments& arguments) {
    CLI::App* role = app.add_subcommand("role", "make an account a reviewer or an admin, or a player again");
    role->add_option("EMAIL", arguments.email, "the account's e-mail")->required();
    role->add_option("ROLE", arguments.role, "player, reviewer or admin")
        ->required()
        ->check(CLI::IsMember({"player", "reviewer", "admin"}));
    return role;
}

int RunRole(Core::BackendCore& core, const RoleArguments& arguments) {
    const Core::Identity admin = Core::Identity::Admin();
    Core::Result<std::vector<Core::UserInfo>> accounts = core.ListAccounts(admin);
    if (!accounts.Ok()) {
        std::cerr << "mealvillaged: " << accounts.error << "\n";
        return 1;
    }
    const std::string key = Core::Accounts::EmailKey(arguments.email);
    for (const Core::UserInfo& user : accounts.value) {
        if (user.email.empty() || Core::Accounts::EmailKey(user.email) != key) continue;
        if (Core::Status status = core.SetRole(admin, user.id, arguments.role); !status.Ok()) {
            std::cerr << "mealvillaged: " << status.error << "\n";
            return 1;
        }
        std::cout << user.email << " is now " << (arguments.role == "admin" ? "an " : "a ") << arguments.role << "\n";
        return 0;
    }
    std::cerr << "mealvillaged: no account has the e-mail " << arguments.email
              << " (see: mealvillaged --db FILE accounts)\n";
    return 1;
}

}  // namespace Tool
