// mealvillaged: the admin and reviewer tool of the backend core, and its server.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "common/DataFolder.h"
#include "core/BackendCore.h"
#include "tool/MigrateCommand.h"
#include "tool/OperatorAccess.h"
#include "tool/OutboxCommand.h"
#include "tool/ReviewCommands.h"
#include "tool/RoleCommand.h"
#include "tool/ServeCommand.h"
#include "tool/Settings.h"

namespace {

using namespace Core;

// Returns the exit code, so that a command can report an error and leave in one statement.
int Fail(const std::string& message) {
    std::cerr << "mealvillaged: " << message << "\n";
    return 1;
}

// get, set, accounts and events, on the file or through a server alike.
int RunOperatorCommand(Tool::OperatorAccess& access, const CLI::App* command, const std::string& path,
                       const std::string& json, const std::optional<std::string>& eventName) {
    // The names here must match those main gives to add_subcommand. Whatever is not get, set or
    // accounts is handled as events, so a new operator command needs its own branch before the
    // last one.
    const std::string name = command->get_name();
    if (name == "get") {
        Result<std::optional<std::string>> value = access.Get(path);
        if (!value.Ok()) return Fail(value.error);
        // A path with nothing there prints "null" and still succeeds.
        std::cout << (value.value ? *value.value : std::string("null")) << "\n";
    } else if (name == "set") {
        // Success prints nothing; only the exit code tells.
        if (Status status = access.Set(path, json); !status.Ok()) return Fail(status.error);
    } else if (name == "accounts") {
        Result<std::vector<UserInfo>> list = access.Accounts();
        if (!list.Ok()) return Fail(list.error);
        for (const UserInfo& user : list.value) std::cout << user.id << " " << user.email << " " << user.role << "\n";
    } else {
        Result<std::vector<Event>> list = access.Events(eventName);
        if (!list.Ok()) return Fail(list.error);
        for (const Event& event : list.value) {
            // The ordered JSON type keeps the keys in the order written here. The params are
            // stored as text and parsed so that they nest as JSON rather than as a quoted string;
            // with exceptions turned off, malformed text does not throw and cut the listing short.
            nlohmann::ordered_json line = {{"time", event.time},   {"name", event.name},
                                           {"value", event.value}, {"user", event.userId},
                                           {"params", nlohmann::ordered_json::parse(event.params, nullptr, false)}};
            // An indent of -1 keeps each event on one line. The replace handler swaps invalid
            // UTF-8 for the replacement character, where the default handler would throw.
            std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        }
    }
    return 0;
}

}  // namespace

// Parses the command line and takes one of three routes: through a running server, into migrate,
// or to a core opened on a database file or PostgreSQL. The order of the checks matters, since
// each route returns before the conditions of the next are tested.
int main(int argc, char** argv) {
    CLI::App app{"mealvillaged - the Meal Village backend's admin and reviewer tool"};
    // Exactly one subcommand must be given, so at most one of the parsed() tests below is true.
    app.require_subcommand(1);
    std::string databaseFile;
    std::string settingsFile;
    std::string seedFile;
    std::string serverUrl;
    std::string tokenFile;
    std::string postgresUrl;
    app.add_option("--db", databaseFile, "SQLite database file (made and seeded when missing)");
    app.add_option("--postgres", postgresUrl,
                   "PostgreSQL database instead of --db (a libpq URL or key=value list; made and seeded when empty)");
    app.add_option("--server", serverUrl,
                   "work through the running server at this address instead of the file (get, set, accounts, "
                   "events, review, role); signs in with MV_ADMIN_EMAIL and MV_ADMIN_PASSWORD, review --as, or "
                   "--token-file");
    app.add_option("--token-file", tokenFile, "with --server: a file whose first line is an id token to act with");
    app.add_option("--settings", settingsFile, "deployment settings (houseAccountEmail); default: config/settings.json");
    app.add_option("--seed-file", seedFile, "seed data for a new database; default: config/seed.json");

    // get and set share path, which works because only one of them can be parsed in a run.
    std::string path;
    std::string json;
    // Stays unset without --name, which is different from an empty name.
    std::optional<std::string> eventName;
    CLI::App* get = app.add_subcommand("get", "print the JSON at a path (null when nothing is there)");
    get->add_option("PATH", path, "for example PlayerData/<id>")->required();
    CLI::App* set = app.add_subcommand("set", "replace the value at a path, as the admin");
    set->add_option("PATH", path, "for example Version")->required();
    set->add_option("JSON", json, "the new value; empty arrays, objects and nulls are dropped")->required();
    CLI::App* seed = app.add_subcommand("seed", "apply the seed again (players' data stays untouched)");
    CLI::App* accounts = app.add_subcommand("accounts", "list account ids, e-mails and roles");
    CLI::App* events = app.add_subcommand("events", "list analytics events");
    events->add_option("--name", eventName, "only events of this name");
    // This and the other argument objects are filled through references during the parse, so they
    // live in main beside the app.
    Tool::ServeArguments serveArguments;
    CLI::App* serve = Tool::AddServeCommand(app, serveArguments);
    CLI::App* outbox = app.add_subcommand("outbox", "print the mail the backend would have sent");
    Tool::ReviewCommands review;
    Tool::AddReviewCommands(app, review);
    Tool::RoleArguments roleArguments;
    CLI::App* role = Tool::AddRoleCommand(app, roleArguments);
    Tool::MigrateArguments migrateArguments;
    CLI::App* migrate = Tool::AddMigrateCommand(app, migrateArguments);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help also arrives as a ParseError; exit prints the fitting text and gives
        // the exit code, 0 for help.
        return app.exit(error);
    }

    // Falls through to events when none of the other three was parsed, so the pointer means
    // something only while isOperatorCommand is true.
    CLI::App* const operatorCommand = get->parsed() ? get : set->parsed() ? set : accounts->parsed() ? accounts : events;
    const bool isOperatorCommand = get->parsed() || set->parsed() || accounts->parsed() || events->parsed();
    // The server route ends inside this block: it opens no database here and needs neither the
    // seed nor the settings.
    if (!serverUrl.empty()) {
        if (!isOperatorCommand && !review.Parsed() && !role->parsed()) {
            return Fail("only get, set, accounts, events, review and role work through a server; give --db FILE for "
                        "the others");
        }
        Tool::ServerSignIn signIn;
        signIn.tokenFile = tokenFile;
        // With --as, review signs in under that e-mail and takes the password from the review
        // commands' own variable instead of the admin's.
        if (review.Parsed() && !review.as.empty()) {
            signIn.email = review.as;
            signIn.passwordVariable = Tool::ReviewCommands::passwordVariable;
        }
        Result<std::unique_ptr<Tool::OperatorAccess>> access = Tool::ServerAccess(serverUrl, signIn);
        if (!access.Ok()) return Fail(access.error);
        if (review.Parsed()) return Tool::RunReviewCommands(*access.value, review, std::cout, std::cerr);
        if (role->parsed()) return Tool::RunRole(*access.value, roleArguments);
        return RunOperatorCommand(*access.value, operatorCommand, path, json, eventName);
    }
    // migrate has its own arguments, so it runs before the check that demands --db or --postgres.
    if (migrate->parsed()) return Tool::RunMigrate(migrateArguments, std::cout, std::cerr);
    // serve has a --postgres of its own; when both are given, this one wins over the global
    // option.
    if (!serveArguments.postgresUrl.empty()) postgresUrl = serveArguments.postgresUrl;
    if (!postgresUrl.empty()) {
        if (!databaseFile.empty()) return Fail("give --db FILE or --postgres URL, not both");
        if (review.Parsed()) return Fail("the review commands work on a database file; with PostgreSQL use the console");
    } else if (databaseFile.empty()) {
        return Fail("give --db FILE (the database), --postgres URL or --server URL (a running server)");
    }
    // Only a file can be looked for on disk. A PostgreSQL database counts as existing here, so the
    // check below never refuses it.
    const bool exists = !postgresUrl.empty() || std::filesystem::exists(databaseFile);
    // These commands must not make a database: with a mistyped --db they would otherwise create
    // and seed a new file and answer from that. role is on the list although it writes; set, seed
    // and serve are not, and may start from a missing file.
    const bool readOnly = get->parsed() || accounts->parsed() || events->parsed() || outbox->parsed() ||
                          review.Parsed() || role->parsed();
    if (readOnly && !exists) {
        return Fail("no database at " + databaseFile + " (make one with: mealvillaged --db " + databaseFile + " seed)");
    }

    // Unless given, the settings and the seed are the installed tree's (or the checkout's).
    std::string configError;
    // The folder is looked up only if a path is missing, and a path that was given is kept. A
    // failed lookup is remembered rather than reported, because a database that already has its
    // schema may need neither file.
    if (settingsFile.empty() || seedFile.empty()) {
        const Common::DataFolderLookup config = Common::FindDataFolder("config");
        if (config.Found()) {
            if (settingsFile.empty()) settingsFile = (config.folder / "settings.json").string();
            if (seedFile.empty()) seedFile = (config.folder / "seed.json").string();
        } else {
            configError = config.error;
        }
    }
    // The seed and the settings are read only when they are used: by "seed", or when the
    // database has no schema yet (a new file, or one left empty by a crash).
    const auto loadSeed = [&]() -> Result<SeedInput> {
        // A path can be empty here only after the lookup failed, so configError holds the reason.
        if (settingsFile.empty() || seedFile.empty()) return Result<SeedInput>::Fail(configError);
        Result<ToolSettings> settings = ReadToolSettings(settingsFile);
        if (!settings.Ok()) return Result<SeedInput>::Fail(settings.error);
        Result<std::string> seedText = ReadSeedFile(seedFile);
        if (!seedText.Ok()) return Result<SeedInput>::Fail(seedText.error);
        // Filled by position: the seed's JSON first, then the house account's e-mail.
        return Result<SeedInput>::Of({seedText.value, settings.value.houseAccountEmail});
    };
    CoreOptions options;
    options.databaseFile = databaseFile;
    options.postgresUrl = postgresUrl;
    // Set here only for review; RunServe chooses the bucket folder for serve from its own
    // arguments.
    if (review.Parsed()) options.bucketFolder = review.BucketFolder(databaseFile);
    // The loader refers to main's local variables, which are declared before the core and so
    // outlive it.
    options.loadSeed = loadSeed;
    SeedInput seedInput;
    // seed always needs its input, so it is loaded before the core opens and a bad file leaves the
    // database alone. The copy in seedInput is needed again for the Seed call below, after options
    // has been moved away.
    if (seed->parsed()) {
        Result<SeedInput> loaded = loadSeed();
        if (!loaded.Ok()) return Fail(loaded.error);
        seedInput = loaded.value;
        options.seedJson = seedInput.json;
        options.houseAccountEmail = seedInput.houseAccountEmail;
    }
    // serve leaves before the core is opened here, because RunServe must first listen and block
    // the stop signals. It needs a settings path, as the bucket name may come from that file.
    if (serve->parsed()) {
        if (settingsFile.empty()) return Fail(configError);
        return Tool::RunServe(serveArguments, settingsFile, std::move(options));
    }
    Result<std::unique_ptr<Core::BackendCore>> core = Core::BackendCore::Open(std::move(options));
    if (!core.Ok()) return Fail(core.error);
    const Identity admin = Identity::Admin();
    // On a file, review is given the core and the database path rather than an OperatorAccess.
    if (review.Parsed()) return Tool::RunReviewCommands(*core.value, review, databaseFile, std::cout, std::cerr);

    if (isOperatorCommand) {
        // Wrapped this way, the core goes through the same code as the server route, acting as the
        // admin.
        std::unique_ptr<Tool::OperatorAccess> access = Tool::FileAccess(*core.value, admin);
        return RunOperatorCommand(*access, operatorCommand, path, json, eventName);
    }
    // Only seed, outbox and role get this far; the other commands have returned above.
    if (seed->parsed()) {
        // Opening the core is not enough for a database that already exists, so the seed is
        // applied explicitly.
        if (Status status = core.value->Seed(admin, seedInput.json, seedInput.houseAccountEmail); !status.Ok()) {
            return Fail(status.error);
        }
        std::cout << "seeded " << (postgresUrl.empty() ? databaseFile : std::string("the PostgreSQL database")) << "\n";
    } else if (outbox->parsed()) {
        return Tool::RunOutbox(*core.value);
    } else if (role->parsed()) {
        return Tool::RunRole(*core.value, roleArguments);
    }
    return 0;
}
