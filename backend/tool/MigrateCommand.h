#pragma once
// `mealvillaged migrate --from FILE.sqlite --to URL`: moves a SQLite database whole into an
// empty PostgreSQL database (the tree, accounts with their password hashes, so sign-in goes on
// working, sessions, files with their bytes, events, push registrations and messages, the
// outbox), in one transaction, and prints the rows of each table in both before it commits;
// counts that differ commit nothing.
#include <iosfwd>
#include <string>

#include <CLI/CLI.hpp>

namespace Tool {

struct MigrateArguments {
    std::string from;
    std::string to;
    std::string filesFolder;  // empty: <from>.files, where `serve` keeps them
};

CLI::App* AddMigrateCommand(CLI::App& app, MigrateArguments& arguments);
int RunMigrate(const MigrateArguments& arguments, std::ostream& out, std::ostream& errors);

}  // namespace Tool
