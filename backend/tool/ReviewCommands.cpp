/*
 * Runs the reviewer's commands: list the waiting submissions, show one, or answer one.
 * AddReviewCommands binds the command line to a ReviewCommands, which therefore has to outlive the
 * parsing; RunReviewCommands then checks the account's role and hands over to the one command that
 * was given. The commands reach the data through OperatorAccess alone, so they work alike on the
 * database file and through a server. On the file, an optional reviewer account is signed in first
 * and signed out after the command. A command returns its failure as text, which becomes one line
 * on the error stream and exit code 1.
 */
#include "tool/ReviewCommands.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <ostream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "core/BackendCore.h"
#include "tool/Credentials.h"
#include "tool/OperatorAccess.h"
#include "tool/ReviewQueue.h"

namespace Tool {
namespace {

using Core::Identity;

// Seconds since the epoch as UTC, so that the closing Z is true whatever time zone the tool runs
// in: 0 gives 1970-01-01T00:00:00Z.
std::string UtcTime(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// In seconds, the unit of a submission's time, so that the two can be subtracted for the
// turnaround.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A reviewer account of the database file, signed in with its password while it acts.
class FileReviewer {
public:
    // Without an email nothing is signed in and `who` stays the admin. `who` is also still the
    // admin after a failed sign-in, so `failure` must be checked before `who` is used.
    FileReviewer(Core::BackendCore& core, const std::string& email) : core(core) {
        if (email.empty()) return;
        const std::string password =
            FromEnvironmentOrTerminal(ReviewCommands::passwordVariable, "password of " + email + ": ", true);
        if (password.empty()) {
            failure = std::string("set ") + ReviewCommands::passwordVariable + " to the password of " + email +
                      " (passwords are never given on the command line)";
            return;
        }
        Core::Result<Core::Session> session = core.SignIn(email, password);
        if (!session.Ok()) {
            failure = "cannot sign in as " + email + ": " + session.error;
            return;
        }
        // Stored before Authenticate is asked, so that the destructor closes the session even when
        // that step fails.
        idToken = session.value.idToken;
        Core::Result<Identity> identity = core.Authenticate(idToken);
        if (!identity.Ok()) {
            failure = identity.error;
        } else {
            who = identity.value;
        }
    }
    // The token is empty when no session was opened, and then there is nothing to sign out.
    ~FileReviewer() {
        if (!idToken.empty()) core.SignOut(idToken);
    }
    // A copy would hold the same token, and the session would be signed out as soon as the first
    // of the two ended.
    FileReviewer(const FileReviewer&) = delete;
    FileReviewer& operator=(const FileReviewer&) = delete;

    Identity who = Identity::Admin();
    std::string failure;

private:
    Core::BackendCore& core;
    std::string idToken;
};

// Text the player wrote, quoted so that nothing in it can reach the reviewer's terminal as a
// control sequence.
std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Where the reviewer looks at a photo of the player; `read` makes sure it is there.
std::string PhotoPlace(OperatorAccess& access, const Submission& s, bool read) {
    // A placeholder has no photo of its own, so there is no address to parse.
    if (s.placeholder) return "-";
    const std::optional<ObjectAddress> object = ParseObjectAddress(s.imageUrl);
    // Players name their photos after themselves; an address to anything else is not theirs.
    if (!object || !object->name.starts_with(s.ref.playerId)) return Quoted(s.imageUrl);
    const PhotoLook look = access.Photo(*object, read);
    if (look.problem.empty()) return look.place;
    // When the photo was to be read, or no place is known, the reviewer gets the stored address
    // with the reason. After a cheap look that does know a place, the place is given with the
    // problem behind it.
    if (read || look.place.empty()) return Quoted(s.imageUrl) + " (not readable here: " + look.problem + ")";
    return look.place + " (" + look.problem + ")";
}

// Tested from the narrowest case to the widest: an uploading submission is also a placeholder, and
// a placeholder also counts as a photo, so another order would hide the first two answers.
std::string Kind(const Submission& s) {
    if (s.uploading) return "photo (still uploading)";
    if (s.placeholder) return "placeholder of a photo";
    return s.isPhoto ? "photo" : "note";
}

std::string PendingText(const Submission& s) {
    if (s.pending) return "yes";
    // The game stops a placeholder waiting when it files the photo; a reviewer may also have
    // answered one whose upload failed. The record does not tell which.
    if (s.placeholder) return "no: its photo was filed, or it was answered";
    return "no, answered";
}

std::string RecordPath(const std::string& playerId) { return "PlayerQuestData/" + playerId; }

// Each command returns why it failed, empty when it did not.
std::string ListPendingCommand(OperatorAccess& access, std::ostream& out, std::ostream& errors) {
    // A page at a time through the index of waiting submissions, so that the list starts at
    // once however many players there are.
    std::string after;
    // Kept across pages, because a page can come out empty and still name a next one. Only after
    // the last page is it known that nothing waits.
    bool any = false;
    do {
        // An empty cursor asks for the first page. Rows are printed page by page, so those already
        // written stay on `out` when a later page fails.
        Core::Result<std::string> json = access.PendingReviews(after, Core::BackendCore::maxPendingPage);
        if (!json.Ok()) return json.error;
        Core::Result<PendingPage> page = ReadPendingPage(json.value);
        if (!page.Ok()) return page.error;
        for (const Submission& s : page.value.submissions) {
            any = true;
            // One row per submission, with tabs between the fields. A note is quoted, which turns
            // its own tabs and line breaks into escapes, so it cannot break the row. Photos get
            // the cheap look here; `show` reads them.
            out << s.ref.Text() << '\t' << UtcTime(s.time) << '\t' << s.ref.playerId << '\t' << s.ref.meal << '\t'
                << Kind(s) << '\t' << (s.isPhoto ? PhotoPlace(access, s, false) : Quoted(s.text)) << '\n';
        }
        after = page.value.next;
    } while (!after.empty());
    // Sent to `errors`, so that `out` carries nothing but rows and a script reading it sees an
    // empty list.
    if (!any) errors << "no submission waits for an answer\n";
    return "";
}

// A player without a record is passed on as "null", which FindSubmission answers with its usual
// "no submission" message. An answered submission can be shown too, not just a waiting one.
std::string ShowCommand(OperatorAccess& access, const SubmissionRef& ref, std::ostream& out) {
    Core::Result<std::optional<std::string>> record = access.Get(RecordPath(ref.playerId));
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
        << "pending     " << PendingText(s) << '\n';
    if (s.placeholder) {
        out << "photo       none of its own: the game files the uploaded photo as a submission of its own\n";
    } else if (s.isPhoto) {
        out << "photo       " << PhotoPlace(access, s, true) << '\n';
    } else {
        out << "note        " << Quoted(s.text) << '\n';
    }
    out << "replies     " << s.repliesWaiting << " not yet taken by the player\n";
    Core::Result<std::optional<std::string>> constants = access.Get("QuestConstants/default_id");
    // The submission is already printed by now, so constants that cannot be read merely leave this
    // line out and the command still succeeds.
    if (constants.Ok()) {
        out << "a reply     gives " << DescribeGifts(MealGifts(constants.value.value_or("null"), ref.meal))
            << " (the meal's gifts; --gift gives others)\n";
    }
    return "";
}

// Everything that can be refused without the record, such as a malformed gift, is settled before
// Update, so such a refusal leaves the record untouched. The event is logged last, once the reply
// is stored.
std::string ReplyCommand(OperatorAccess& access, const ReviewCommands& commands, const SubmissionRef& ref,
                         std::ostream& out, std::ostream& errors) {
    Answer answer;
    answer.text = commands.text;
    answer.time = Now();
    for (const std::string& text : commands.gifts) {
        Core::Result<Gift> gift = ParseGift(text);
        if (!gift.Ok()) return gift.error;
        answer.gifts.push_back(gift.value);
    }
    // The test is whether any --gift was given, not what it is worth: `--gift coin:0` counts as
    // given and keeps the meal's gifts out of the reply.
    if (commands.gifts.empty()) {
        // Unless the reviewer gives others, a reply is worth the meal's gifts of the quest constants.
        Core::Result<std::optional<std::string>> constants = access.Get("QuestConstants/default_id");
        // A failed read stops the reply, since the player would otherwise lose the meal's gifts
        // unnoticed. Constants that are simply not there leave the gifts empty.
        if (!constants.Ok()) return "cannot read the meal's gifts: " + constants.error + " (or give them with --gift)";
        if (constants.value) answer.gifts = MealGifts(*constants.value, ref.meal);
    }
    // Written as what the game pays for it, so the record says what the player gets.
    answer.gifts = PaidGifts(answer.gifts);
    // Answered on the record as it is at the write: whatever the player saved meanwhile stays.
    Submission answered;
    // Update may call this again when somebody else wrote in between, so each run starts from the
    // record it is handed and overwrites `answered`. If the other write was another reviewer's
    // answer, ApplyAnswer now finds the submission no longer pending and refuses, so the player
    // does not get two replies.
    const auto answerRecord = [&](const std::optional<std::string>& json) {
        const std::string record = json.value_or("null");
        Core::Result<Submission> found = FindSubmission(record, ref);
        if (found.Ok()) answered = found.value;
        return ApplyAnswer(record, ref, answer);
    };
    Core::Result<std::string> written = access.Update(RecordPath(ref.playerId), answerRecord);
    if (!written.Ok()) return written.error;
    out << "answered " << ref.Text() << ": " << Quoted(answer.text) << "; the player gets "
        << DescribeGifts(answer.gifts) << '\n';
    // Kept for the turnaround, as the console keeps it: the game drops replies once taken.
    const nlohmann::json params = {{"playerId", ref.playerId},
                                   {"meal", ref.meal},
                                   {"submissionId", answered.submissionId},
                                   {"sent", answered.time},
                                   {"replied", answer.time}};
    // Seconds from sending to reply: sent at 1000 and answered at 1090 gives 90. The two times may
    // come from different clocks, so a submission that seems to lie in the future counts as 0, not
    // as a negative time.
    const double turnaround = static_cast<double>(std::max<int64_t>(0, answer.time - answered.time));
    // Just a warning: the reply is stored, and reporting failure would invite a second try, which
    // would be refused as answered already.
    if (Core::Status logged = access.LogEvent("review_reply", turnaround, params.dump()); !logged.Ok()) {
        errors << "mealvillaged: the reply is stored, but its review_reply event is not: " << logged.error << '\n';
    }
    return "";
}

}  // namespace

// The pointer is null until AddReviewCommands has run, and then the answer is no.
bool ReviewCommands::Parsed() const { return review && review->parsed(); }

// A --bucket folder wins. Otherwise /data/game.db gives /data/bucket; the path is made absolute
// first, so the result does not shift with a later change of the working directory.
std::filesystem::path ReviewCommands::BucketFolder(const std::filesystem::path& databaseFile) const {
    if (!bucket.empty()) return bucket;
    return std::filesystem::absolute(databaseFile).parent_path() / "bucket";
}

// The options write straight into the fields of `c`, so `c` must stay where it is until parsing is
// over. `show` and `reply` can share `c.ref` because exactly one subcommand is accepted.
void AddReviewCommands(CLI::App& app, ReviewCommands& c) {
    c.review = app.add_subcommand("review", "answer the players' meals");
    c.review->require_subcommand(1);
    c.review->add_option("--as", c.as,
                         std::string("act as this reviewer account (its password in ") +
                             ReviewCommands::passwordVariable + ", or typed on a terminal)");
    c.review->add_option("--bucket", c.bucket,
                         "on the database file: folder of the photos (default: bucket beside it)");
    c.pending = c.review->add_subcommand("pending", "list every submission waiting for an answer, oldest first");
    c.show = c.review->add_subcommand("show", "one submission, with its photo's file (through a server: its address)");
    c.show->add_option("REF", c.ref, "PLAYER/MEAL/INDEX, as review pending lists it")->required();
    c.reply = c.review->add_subcommand("reply", "answer a submission: it stops waiting and the player gets the reply");
    c.reply->add_option("REF", c.ref, "PLAYER/MEAL/INDEX, as review pending lists it")->required();
    c.reply->add_option("TEXT", c.text, "the reply the player reads")->required();
    c.reply->add_option("--gift", c.gifts,
                        "what the player gets: coin:AMOUNT and energy:AMOUNT, repeatable; a kind not named gives none "
                        "(default: the meal's gifts of the quest constants)");
}

int RunReviewCommands(OperatorAccess& access, const ReviewCommands& commands, std::ostream& out, std::ostream& errors) {
    const auto run = [&]() -> std::string {
        Core::Result<Operator> me = access.Me();
        if (!me.Ok()) return me.error;
        // Checked before any command runs, so that the account gets a hint with the exact command
        // that would make it a reviewer, instead of a bare refusal.
        if (!me.value.who.reviewer && !me.value.who.admin) {
            const std::string name = me.value.email.empty() ? std::string("this account") : me.value.email;
            return name + " is not a reviewer; the operator makes it one with: " + access.Invocation() + " role " +
                   (me.value.email.empty() ? std::string("EMAIL") : me.value.email) + " reviewer";
        }
        // Handled before ParseRef, because `pending` takes no REF and the empty text would be
        // refused. What is neither `pending` nor `show` must be `reply`, as one subcommand is
        // required.
        if (commands.pending->parsed()) return ListPendingCommand(access, out, errors);
        Core::Result<SubmissionRef> ref = ParseRef(commands.ref);
        if (!ref.Ok()) return ref.error;
        if (commands.show->parsed()) return ShowCommand(access, ref.value, out);
        return ReplyCommand(access, commands, ref.value, out, errors);
    };
    const std::string why = run();
    if (why.empty()) return 0;
    errors << "mealvillaged: " << why << '\n';
    return 1;
}

int RunReviewCommands(Core::BackendCore& core, const ReviewCommands& commands,
                      const std::filesystem::path& databaseFile, std::ostream& out, std::ostream& errors) {
    // Declared before `access` and so destroyed after it: the session stays open until the command
    // is done.
    FileReviewer reviewer(core, commands.as);
    if (!reviewer.failure.empty()) {
        errors << "mealvillaged: " << reviewer.failure << '\n';
        return 1;
    }
    std::unique_ptr<OperatorAccess> access = FileAccess(core, reviewer.who, commands.BucketFolder(databaseFile));
    return RunReviewCommands(*access, commands, out, errors);
}

}  // namespace Tool
