#pragma once
// The reviewer's commands of mealvillaged: list the meals waiting for an answer, look at one,
// answer it (the role command makes an account a reviewer), on the database file or through
// a running server alike. On the file the operator runs them as the admin; with --as EMAIL
// they run as that reviewer account, signed in with the password in MV_REVIEWER_PASSWORD (or
// typed on a terminal), under the reviewer's access rules. Through a server they run as the
// account signed in there, which must be a reviewer's or an admin's.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}
namespace Core {
class BackendCore;
}

namespace Tool {

class OperatorAccess;

struct ReviewCommands {
    CLI::App* review = nullptr;
    CLI::App* pending = nullptr;
    CLI::App* show = nullptr;
    CLI::App* reply = nullptr;
    std::string as;
    std::string ref;
    std::string text;
    std::vector<std::string> gifts;
    std::string bucket;  // empty: "bucket" beside the database file, where the game keeps photos

    static constexpr const char* passwordVariable = "MV_REVIEWER_PASSWORD";

    bool Parsed() const;
    std::filesystem::path BucketFolder(const std::filesystem::path& databaseFile) const;
};

void AddReviewCommands(CLI::App& app, ReviewCommands& commands);
// Runs the parsed command; 0 on success, otherwise 1 with the reason on `errors`.
int RunReviewCommands(OperatorAccess& access, const ReviewCommands& commands, std::ostream& out, std::ostream& errors);
// The same on the database file, signing in the --as account first.
int RunReviewCommands(Core::BackendCore& core, const ReviewCommands& commands,
                      const std::filesystem::path& databaseFile, std::ostream& out, std::ostream& errors);

}  // namespace Tool
