// mealvillaged: the admin and reviewer tool of the backend core, and its server.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "common/DataFolder.h"
#include "core/BackendCore.h"
#include "tool/AccountCommand.h"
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

// The options before the subcommand: where the database is, and what seeds a new one.
struct Place {
    std::string databaseFile;
    std::string postgresUrl;
    std::string serverUrl;
    std::string tokenFile;
    std::string settingsFile;
    std::string seedFile;
};

// What a command on the database gets: the core's options, ready to open, and the seed.
struct Setup {
    const Place& place;
    CoreOptions options;
    std::string settingsFile;  // empty when no config folder was found (configError says why)
    std::string configError;
    std::function<Result<SeedInput>()> loadSeed;

    Result<std::unique_ptr<BackendCore>> Open() { return BackendCore::Open(std::move(options)); }
    bool OnPostgres() const { return !place.postgresUrl.empty(); }
    // How the operator reaches this database again, for hints (never the URL: it may hold a password).
    std::string Invocation() const {
        return OnPostgres() ? std::string("mealvillaged --postgres URL") : "mealvillaged --db " + place.databaseFile;
    }
};

// One subcommand: where it may run and what it does there.
struct Command {
    CLI::App* app = nullptr;
    // Reads or names what is in the database, so one must be there already.
    bool needsDatabase = false;
    // Why it refuses PostgreSQL; empty when it does not.
    std::string notOnPostgres;
    // Needs no database of its own (it names its own).
    std::function<int()> alone;
    // Through --server, as the account signed in there; empty: on the database only.
    std::function<int(Tool::OperatorAccess&)> throughServer;
    // Changes how it signs in at a server (review --as).
    std::function<void(Tool::ServerSignIn&)> serverSignIn;
    // On the database.
    std::function<int(Setup&)> run;
};

// Opens the core and runs `body` on it.
std::function<int(Setup&)> OnCore(std::function<int(BackendCore&, Setup&)> body) {
    return [body = std::move(body)](Setup& setup) {
        Result<std::unique_ptr<BackendCore>> core = setup.Open();
        if (!core.Ok()) return Fail(core.error);
        return body(*core.value, setup);
    };
}

// An operator's command that works alike on the file (as its admin) and through a server.
void Operating(Command& command, std::function<int(Tool::OperatorAccess&)> body) {
    command.throughServer = body;
    command.run =
        OnCore([body](BackendCore& core, Setup&) { return body(*Tool::FileAccess(core, Identity::Admin())); });
}

int PrintValue(Tool::OperatorAccess& access, const std::string& path) {
    Result<std::optional<std::string>> value = access.Get(path);
    if (!value.Ok()) return Fail(value.error);
    std::cout << (value.value ? *value.value : std::string("null")) << "\n";
    return 0;
}

int SetValue(Tool::OperatorAccess& access, const std::string& path, const std::string& json) {
    if (Status status = access.Set(path, json); !status.Ok()) return Fail(status.error);
    return 0;
}

int PrintAccounts(Tool::OperatorAccess& access) {
    Result<std::vector<UserInfo>> list = access.Accounts();
    if (!list.Ok()) return Fail(list.error);
    for (const UserInfo& user : list.value) std::cout << user.id << " " << user.email << " " << user.role << "\n";
    return 0;
}

int PrintEvents(Tool::OperatorAccess& access, const std::optional<std::string>& name) {
    Result<std::vector<Event>> list = access.Events(name);
    if (!list.Ok()) return Fail(list.error);
    for (const Event& event : list.value) {
        nlohmann::ordered_json line = {{"time", event.time},
                                       {"name", event.name},
                                       {"value", event.value},
                                       {"user", event.userId},
                                       {"params", nlohmann::ordered_json::parse(event.params, nullptr, false)}};
        std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    }
    return 0;
}

// The arguments of every subcommand; the table's commands read them once parsed.
struct Arguments {
    std::string path;
    std::string json;
    std::optional<std::string> eventName;
    Tool::ServeArguments serve;
    Tool::ReviewCommands review;
    Tool::RoleArguments role;
    Tool::MigrateArguments migrate;
    Tool::AccountArguments account;
};

// A deque, so that the entry `add` answers stays where it is while later ones are added.
std::deque<Command> Commands(CLI::App& app, Arguments& a) {
    std::deque<Command> commands;
    const auto add = [&](CLI::App* parser) -> Command& {
        commands.push_back(Command{});
        commands.back().app = parser;
        return commands.back();
    };

    CLI::App* get = app.add_subcommand("get", "print the JSON at a path (null when nothing is there)");
    get->add_option("PATH", a.path, "for example PlayerData/<id>")->required();
    Command& getting = add(get);
    getting.needsDatabase = true;
    Operating(getting, [&a](Tool::OperatorAccess& access) { return PrintValue(access, a.path); });

    CLI::App* set = app.add_subcommand("set", "replace the value at a path, as the admin");
    set->add_option("PATH", a.path, "for example Version")->required();
    set->add_option("JSON", a.json, "the new value; empty arrays, objects and nulls are dropped")->required();
    Operating(add(set), [&a](Tool::OperatorAccess& access) { return SetValue(access, a.path, a.json); });

    add(app.add_subcommand("seed", "apply the seed again (players' data stays untouched)")).run = [](Setup& setup) {
        Result<SeedInput> seed = setup.loadSeed();
        if (!seed.Ok()) return Fail(seed.error);
        setup.options.seedJson = seed.value.json;
        setup.options.houseAccountEmail = seed.value.houseAccountEmail;
        Result<std::unique_ptr<BackendCore>> core = setup.Open();
        if (!core.Ok()) return Fail(core.error);
        if (Status status = core.value->Seed(Identity::Admin(), seed.value.json, seed.value.houseAccountEmail);
            !status.Ok()) {
            return Fail(status.error);
        }
        std::cout << "seeded "
                  << (setup.OnPostgres() ? std::string("the PostgreSQL database") : setup.place.databaseFile) << "\n";
        return 0;
    };

    Command& accounts = add(app.add_subcommand("accounts", "list account ids, e-mails and roles"));
    accounts.needsDatabase = true;
    Operating(accounts, PrintAccounts);

    CLI::App* events = app.add_subcommand("events", "list analytics events");
    events->add_option("--name", a.eventName, "only events of this name");
    Command& eventList = add(events);
    eventList.needsDatabase = true;
    Operating(eventList, [&a](Tool::OperatorAccess& access) { return PrintEvents(access, a.eventName); });

    add(Tool::AddServeCommand(app, a.serve)).run = [&a](Setup& setup) {
        if (setup.settingsFile.empty()) return Fail(setup.configError);
        return Tool::RunServe(a.serve, setup.settingsFile, std::move(setup.options));
    };

    Command& outbox = add(app.add_subcommand("outbox", "print the mail the backend would have sent"));
    outbox.needsDatabase = true;
    outbox.run = OnCore([](BackendCore& core, Setup&) { return Tool::RunOutbox(core); });

    Tool::AddReviewCommands(app, a.review);
    Command& review = add(a.review.review);
    review.needsDatabase = true;
    review.notOnPostgres = "the review commands work on a database file; with PostgreSQL use the console";
    review.throughServer = [&a](Tool::OperatorAccess& access) {
        return Tool::RunReviewCommands(access, a.review, std::cout, std::cerr);
    };
    review.serverSignIn = [&a](Tool::ServerSignIn& signIn) {
        if (a.review.as.empty()) return;
        signIn.email = a.review.as;
        signIn.passwordVariable = Tool::ReviewCommands::passwordVariable;
    };
    review.run = [&a](Setup& setup) {
        setup.options.bucketFolder = a.review.BucketFolder(setup.place.databaseFile);
        Result<std::unique_ptr<BackendCore>> core = setup.Open();
        if (!core.Ok()) return Fail(core.error);
        return Tool::RunReviewCommands(*core.value, a.review, setup.place.databaseFile, std::cout, std::cerr);
    };

    Command& role = add(Tool::AddRoleCommand(app, a.role));
    role.needsDatabase = true;
    role.throughServer = [&a](Tool::OperatorAccess& access) { return Tool::RunRole(access, a.role); };
    role.run = OnCore([&a](BackendCore& core, Setup&) { return Tool::RunRole(core, a.role); });

    // Made on a new database too: the first reviewer or admin of a new server.
    add(Tool::AddAccountCommand(app, a.account)).run = OnCore([&a](BackendCore& core, Setup& setup) {
        return Tool::RunAccountAdd(core, a.account, setup.Invocation(), std::cout, std::cerr);
    });

    add(Tool::AddMigrateCommand(app, a.migrate)).alone = [&a] {
        return Tool::RunMigrate(a.migrate, std::cout, std::cerr);
    };
    return commands;
}

std::string ThroughServerList(const std::deque<Command>& commands) {
    std::vector<std::string> names;
    for (const Command& command : commands) {
        if (command.throughServer) names.push_back(command.app->get_name());
    }
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return list;
}

int ThroughServer(const Command& command, const std::deque<Command>& commands, const Place& place) {
    if (!command.throughServer) {
        return Fail("only " + ThroughServerList(commands) + " work through a server; give --db FILE for the others");
    }
    Tool::ServerSignIn signIn;
    signIn.tokenFile = place.tokenFile;
    if (command.serverSignIn) command.serverSignIn(signIn);
    Result<std::unique_ptr<Tool::OperatorAccess>> access = Tool::ServerAccess(place.serverUrl, signIn);
    if (!access.Ok()) return Fail(access.error);
    return command.throughServer(*access.value);
}

int OnDatabase(const Command& command, const Place& place) {
    if (!place.postgresUrl.empty()) {
        if (!place.databaseFile.empty()) return Fail("give --db FILE or --postgres URL, not both");
        if (!command.notOnPostgres.empty()) return Fail(command.notOnPostgres);
    } else if (place.databaseFile.empty()) {
        return Fail("give --db FILE (the database), --postgres URL or --server URL (a running server)");
    }
    const bool exists = !place.postgresUrl.empty() || std::filesystem::exists(place.databaseFile);
    if (command.needsDatabase && !exists) {
        return Fail("no database at " + place.databaseFile + " (make one with: mealvillaged --db " +
                    place.databaseFile + " seed)");
    }

    Setup setup{place, {}, place.settingsFile, {}, {}};
    // Unless given, the settings and the seed are the installed tree's (or the checkout's).
    std::string seedFile = place.seedFile;
    if (setup.settingsFile.empty() || seedFile.empty()) {
        const Common::DataFolderLookup config = Common::FindDataFolder("config");
        if (config.Found()) {
            if (setup.settingsFile.empty()) setup.settingsFile = (config.folder / "settings.json").string();
            if (seedFile.empty()) seedFile = (config.folder / "seed.json").string();
        } else {
            setup.configError = config.error;
        }
    }
    // The seed and the settings are read only when they are used: by "seed", or when the
    // database has no schema yet (a new file, or one left empty by a crash).
    setup.loadSeed = [settingsFile = setup.settingsFile, seedFile, configError = setup.configError] {
        if (settingsFile.empty() || seedFile.empty()) return Result<SeedInput>::Fail(configError);
        Result<ToolSettings> settings = ReadToolSettings(settingsFile);
        if (!settings.Ok()) return Result<SeedInput>::Fail(settings.error);
        Result<std::string> seedText = ReadSeedFile(seedFile);
        if (!seedText.Ok()) return Result<SeedInput>::Fail(seedText.error);
        return Result<SeedInput>::Of({seedText.value, settings.value.houseAccountEmail});
    };
    setup.options.databaseFile = place.databaseFile;
    setup.options.postgresUrl = place.postgresUrl;
    setup.options.loadSeed = setup.loadSeed;
    return command.run(setup);
}

int Run(int argc, char** argv) {
    CLI::App app{"mealvillaged - the Meal Village backend's admin and reviewer tool"};
    app.require_subcommand(1);
    Place place;
    app.add_option("--db", place.databaseFile, "SQLite database file (made and seeded when missing)");
    app.add_option("--postgres", place.postgresUrl,
                   "PostgreSQL database instead of --db (a libpq URL or key=value list; made and seeded when empty)");
    app.add_option("--server", place.serverUrl,
                   "work through the running server at this address instead of the file (get, set, accounts, "
                   "events, review, role); signs in with MV_ADMIN_EMAIL and MV_ADMIN_PASSWORD, review --as, or "
                   "--token-file");
    app.add_option("--token-file", place.tokenFile,
                   "with --server: a file whose first line is an id token to act with");
    app.add_option("--settings", place.settingsFile,
                   "deployment settings (houseAccountEmail); default: config/settings.json");
    app.add_option("--seed-file", place.seedFile, "seed data for a new database; default: config/seed.json");

    Arguments arguments;
    const std::deque<Command> commands = Commands(app, arguments);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) { return app.exit(error); }
    const auto parsed =
        std::find_if(commands.begin(), commands.end(), [](const Command& c) { return c.app->parsed(); });
    if (parsed == commands.end()) return Fail("give a command (see --help)");

    if (!place.serverUrl.empty()) return ThroughServer(*parsed, commands, place);
    if (parsed->alone) return parsed->alone();
    if (!arguments.serve.postgresUrl.empty()) place.postgresUrl = arguments.serve.postgresUrl;
    return OnDatabase(*parsed, place);
}

}  // namespace

int main(int argc, char** argv) {
    // What nothing below caught (out of memory, a library's own exception) ends the run with
    // a message, not an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& fault) { return Fail(std::string("internal error: ") + fault.what()); } catch (...) {
        return Fail("internal error");
    }
}
