#pragma once
// `mealvillaged role EMAIL ROLE`: makes an account a player, a reviewer or an admin. The tool
// runs as the local admin, so it also names the first admin of a new server.
#include <string>

#include <CLI/CLI.hpp>

#include "core/BackendCore.h"

namespace Tool {

struct RoleArguments {
    std::string email;
    std::string role;
};

CLI::App* AddRoleCommand(CLI::App& app, RoleArguments& arguments);
int RunRole(Core::BackendCore& core, const RoleArguments& arguments);

}  // namespace Tool
