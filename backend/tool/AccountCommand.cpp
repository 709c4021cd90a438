/*
 * Adds the `account add` command and carries it out. RunAccountAdd first looks for an existing
 * account, then gets the password from the environment or terminal, creates the account, signs its
 * session out and sets the role if it is not player. Each failure prints a reason and returns 1,
 * and the order means nobody types a password for an e-mail already taken.
 */
#include "tool/AccountCommand.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ostream>

#include <CLI/CLI.hpp>

#include "core/Accounts.h"
#include "core/BackendCore.h"
#include "tool/Credentials.h"

namespace Tool {
namespace {

// The new account's password, or why there is none.
Core::Result<std::string> NewPassword(const std::string& email, const std::string& variable) {
    using R = Core::Result<std::string>;
    // A variable that is set but empty counts as not given.
    if (const char* given = std::getenv(variable.c_str()); given && *given) return R::Of(given);
    // Without a terminal FromTerminal would return empty text, so this fails early with advice
    // that suits a script.
    if (!isatty(STDIN_FILENO)) {
        return R::Fail("set " + variable + " to the password of " + email +
                       ", or run this on a terminal to type it (passwords are never given on the command line)");
    }
    // Typed twice: a typing slip would otherwise lock the reviewer out from the start.
    const std::string first = FromTerminal("password of " + email + ": ", true);
    const std::string again = FromTerminal("the same password again: ", true);
    if (first != again) return R::Fail("the two passwords differ; nothing was made");
    if (first.empty()) return R::Fail("give a password; nothing was made");
    return R::Of(first);
}

}  // namespace

// "admin" gives "MV_ADMIN_PASSWORD". The cast to unsigned char is needed because toupper is
// undefined for negative values.
std::string PasswordVariable(const std::string& role) {
    std::string variable = "MV_";
    for (const char c : role) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return variable + "_PASSWORD";
}

CLI::App* AddAccountCommand(CLI::App& app, AccountArguments& arguments) {
    CLI::App* account = app.add_subcommand("account", "make accounts for reviewers and admins");
    account->require_subcommand(1);
    arguments.add = account->add_subcommand(
        "add", "make a password account (its password in MV_<ROLE>_PASSWORD, or typed on a terminal)");
    arguments.add->add_option("EMAIL", arguments.email, "the account's e-mail")->required();
    // Other roles are refused while parsing, so RunAccountAdd relies on one of these three.
    arguments.add->add_option("--role", arguments.role, "player (the default), reviewer or admin")
        ->check(CLI::IsMember({"player", "reviewer", "admin"}));
    return account;
}

int RunAccountAdd(Core::BackendCore& core, const AccountArguments& arguments, const std::string& invocation,
                  std::ostream& out, std::ostream& errors) {
    const auto fail = [&](const std::string& why) {
        errors << "mealvillaged: " << why << '\n';
        return 1;
    };
    const Core::Identity admin = Core::Identity::Admin();
    Core::Result<std::vector<Core::UserInfo>> accounts = core.ListAccounts(admin);
    if (!accounts.Ok()) return fail(accounts.error);
    // Both addresses are compared as keys and not as typed; accounts without an e-mail are passed
    // over.
    const std::string key = Core::Accounts::EmailKey(arguments.email);
    for (const Core::UserInfo& user : accounts.value) {
        if (!user.email.empty() && Core::Accounts::EmailKey(user.email) == key) {
            return fail(user.email + " has an account already (" + user.role + "); give it a role with: " + invocation +
                        " role " + user.email + " " + arguments.role);
        }
    }
    Core::Result<std::string> password = NewPassword(arguments.email, PasswordVariable(arguments.role));
    if (!password.Ok()) return fail(password.error);
    Core::Result<Core::Session> made = core.CreateAccount(arguments.email, password.value);
    if (!made.Ok()) return fail(made.error);
    // The account is made to be signed in elsewhere; the session its making opened is not needed.
    core.SignOut(made.value.idToken);
    // CreateAccount takes no role, and player needs no further step.
    if (arguments.role != "player") {
        if (Core::Status status = core.SetRole(admin, made.value.user.id, arguments.role); !status.Ok()) {
            // The account stays when only the role fails. Running `add` again would stop at the
            // check for an existing account, so the hint names the `role` command instead.
            return fail("the account " + arguments.email + " is made, but not a " + arguments.role + ": " +
                        status.error + " (try: " + invocation + " role " + arguments.email + " " + arguments.role +
                        ")");
        }
    }
    out << "made " << made.value.user.email << ", " << (arguments.role == "admin" ? "an " : "a ") << arguments.role
        << " (id " << made.value.user.id << ")\n";
    return 0;
}

}  // namespace Tool
