#include "tool/ReviewCommands.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <ostream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "core/Accounts.h"
#include "core/BackendCore.h"
#include "tool/ReviewQueue.h"

namespace Tool {
namespace {

using Core::Identity;

constexpr const char* PasswordVariable = "MV_REVIEWER_PASSWORD";

std::string UtcTime(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Who answers: the admin, or a reviewer account signed in with its password.
class Reviewer {
public:
    Reviewer(Core::BackendCore& core, const std::string& email) : core(core) {
        if (email.empty()) return;
        const char* password = std::getenv(PasswordVariable);
        if (!password || !*password) {
            failure = std::string("set ") + PasswordVariable + " to the password of " + email +
                      " (passwords are never given on the command line)";
            return;
        }
        Core::Result<Core::Session> session = core.SignIn(email, password);
        if (!session.Ok()) {
            failure = "cannot sign in as " + email + ": " + session.error;
            return;
        }
        idToken = session.value.idToken;
        Core::Result<Identity> identity = core.Authenticate(idToken);
        if (!identity.Ok()) {
            failure = identity.error;
        } else if (!identity.value.reviewer) {
            failure = email + " is not a reviewer; the operator makes it one with: mealvillaged --db FILE role " + email +
                      " reviewer";
        } else {
            who = identity.value;
        }
    }
    ~Reviewer() {
        if (!idToken.empty()) core.SignOut(idToken);
    }
    Reviewer(const Reviewer&) = delete;
    Reviewer& operator=(const Reviewer&) = delete;

    Core::BackendCore& core;
    Identity who = Identity::Admin();
    std::string failure;

private:
    std::string idToken;
};

// Text the player wrote, quoted so that nothing in it can reach the reviewer's terminal as a
// control sequence.
std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Where a photo of the player is on this machine: its file in the bucket, or its address.
std::string PhotoPlace(const Submission& s, const std::filesystem::path& bucket, Core::BackendCore* verify) {
    if (s.uploading) return "-";
    const std::optional<ObjectAddress> object = ParseObjectAddress(s.imageUrl);
    // Players name their photos after themselves; an address to anything else is not theirs.
    if (!object || !object->name.starts_with(s.ref.playerId)) return Quoted(s.imageUrl);
    const std::filesystem::path file = std::filesystem::absolute(bucket / object->name).lexically_normal();
    if (verify) {
        Core::Result<std::string> bytes = verify->Download(object->name, object->token);
        if (!bytes.Ok()) return Quoted(s.imageUrl) + " (not readable here: " + bytes.error + ")";
    } else if (!std::filesystem::exists(file)) {
        return file.string() + " (missing)";
    }
    return file.string();
}

std::string Kind(const Submission& s) {
    if (s.uploading) return "photo (still uploading)";
    return s.isPhoto ? "photo" : "note";
}

std::string Content(const Submission& s, const std::filesystem::path& bucket, Core::BackendCore* verify) {
    return s.isPhoto ? PhotoPlace(s, bucket, verify) : Quoted(s.text);
}

std::string RecordPath(const std::string& playerId) { return "PlayerQuestData/" + playerId; }

// Each command returns why it failed, empty when it did not.
std::string ListPendingCommand(Reviewer& reviewer, const std::filesystem::path& bucket, std::ostream& out,
                               std::ostream& errors) {
    Core::Result<std::optional<std::string>> all = reviewer.core.Get(reviewer.who, "PlayerQuestData");
    if (!all.Ok()) return all.error;
    Core::Result<std::vector<Submission>> pending = ListPending(all.value.value_or("null"));
    if (!pending.Ok()) return pending.error;
    if (pending.value.empty()) errors << "no submission waits for an answer\n";
    for (const Submission& s : pending.value) {
        out << s.ref.Text() << '\t' << UtcTime(s.time) << '\t' << s.ref.playerId << '\t' << s.ref.meal << '\t' << Kind(s)
            << '\t' << Content(s, bucket, nullptr) << '\n';
    }
    return "";
}

std::string ShowCommand(Reviewer& reviewer, const SubmissionRef& ref, const std::filesystem::path& bucket,
                        std::ostream& out) {
    Core::Result<std::optional<std::string>> record = reviewer.core.Get(reviewer.who, RecordPath(ref.playerId));
    if (!record.Ok()) return record.error;
    Core::Result<Submission> found = FindSubmission(record.value.value_or("null"), ref);
    if (!found.Ok()) return found.error;
    const Submission& s = found.value;
    out << "submission  " << ref.Text() << '\n'
        << "player      " << ref.playerId << '\n'
        << "meal        " << ref.meal << '\n'
        << "kind        " << Kind(s) << '\n'
        << "time        " << UtcTime(s.time) << '\n'
        << "id          " << Quoted(s.submissionId) << '\n'
        << "pending     " << (s.pending ? "yes" : "no, answered") << '\n';
    if (s.isPhoto) {
        out << "photo       " << PhotoPlace(s, bucket, &reviewer.core) << '\n';
    } else {
        out << "note        " << Quoted(s.text) << '\n';
    }
    out << "replies     " << s.repliesWaiting << " not yet taken by the player\n";
    return "";
}

std::string ReplyCommand(Reviewer& reviewer, const ReviewCommands& commands, const SubmissionRef& ref,
                         std::ostream& out) {
    Answer answer;
    answer.text = commands.text;
    answer.time = Now();
    for (const std::string& text : commands.gifts) {
        Core::Result<Gift> gift = ParseGift(text);
        if (!gift.Ok()) return gift.error;
        answer.gifts.push_back(gift.value);
    }
    if (commands.gifts.empty()) {
        // The game pays the meal's gifts of the quest constants; the reply names the same.
        Core::Result<std::optional<std::string>> constants = reviewer.core.Get(reviewer.who, "QuestConstants/default_id");
        if (constants.Ok() && constants.value) answer.gifts = MealGifts(*constants.value, ref.meal);
    }
    Core::Result<std::string> written =
        reviewer.core.Update(reviewer.who, RecordPath(ref.playerId), [&](const std::optional<std::string>& json) {
            return ApplyAnswer(json.value_or("null"), ref, answer);
        });
    if (!written.Ok()) return written.error;
    out << "answered " << ref.Text() << ": " << Quoted(answer.text) << '\n';
    return "";
}

std::string Run(Core::BackendCore& core, const ReviewCommands& commands, const std::filesystem::path& databaseFile,
                std::ostream& out, std::ostream& errors) {
    Reviewer reviewer(core, commands.as);
    if (!reviewer.failure.empty()) return reviewer.failure;
    const std::filesystem::path bucket = commands.BucketFolder(databaseFile);
    if (commands.pending->parsed()) return ListPendingCommand(reviewer, bucket, out, errors);
    Core::Result<SubmissionRef> ref = ParseRef(commands.ref);
    if (!ref.Ok()) return ref.error;
    if (commands.show->parsed()) return ShowCommand(reviewer, ref.value, bucket, out);
    return ReplyCommand(reviewer, commands, ref.value, out);
}

}  // namespace

bool ReviewCommands::Parsed() const { return review && review->parsed(); }

std::filesystem::path ReviewCommands::BucketFolder(const std::filesystem::path& databaseFile) const {
    if (!bucket.empty()) return bucket;
    return std::filesystem::absolute(databaseFile).parent_path() / "bucket";
}

void AddReviewCommands(CLI::App& app, ReviewCommands& c) {
    c.review = app.add_subcommand("review", "answer the players' meals");
    c.review->require_subcommand(1);
    c.review->add_option("--as", c.as, std::string("act as this reviewer account (its password in ") + PasswordVariable + ")");
    c.review->add_option("--bucket", c.bucket, "folder of the photos (default: bucket beside the database)");
    c.pending = c.review->add_subcommand("pending", "list every submission waiting for an answer, oldest first");
    c.show = c.review->add_subcommand("show", "one submission, with its photo's file");
    c.show->add_option("REF", c.ref, "PLAYER/MEAL/INDEX, as review pending lists it")->required();
    c.reply = c.review->add_subcommand("reply", "answer a submission: it stops waiting and the player gets the reply");
    c.reply->add_option("REF", c.ref, "PLAYER/MEAL/INDEX, as review pending lists it")->required();
    c.reply->add_option("TEXT", c.text, "the reply the player reads")->required();
    c.reply->add_option("--gift", c.gifts, "KIND:AMOUNT, repeatable (default: the meal's gifts of the quest constants)");
}

int RunReviewCommands(Core::BackendCore& core, const ReviewCommands& commands, const std::filesystem::path& databaseFile,
                      std::ostream& out, std::ostream& errors) {
    const std::string why = Run(core, commands, databaseFile, out, errors);
    if (why.empty()) return 0;
    errors << "mealvillaged: " << why << '\n';
    return 1;
}

}  // namespace Tool
