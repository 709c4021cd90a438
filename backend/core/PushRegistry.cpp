/*
 * Keeps push tokens and the messages waiting for them in two tables of the store,
 * push_registrations and push_messages. The token made by Register links the two: TokensOf finds
 * an account's tokens, Queue stores a message under one of them, and Take empties that token's
 * queue. Nothing is cached here, so each call asks the store again, and an error from the store
 * comes back as a failed result with the store's own text.
 */
#include "core/PushRegistry.h"

#include "common/Utf8.h"
#include "core/Secrets.h"

namespace Core {

// Looks for the pair's token before writing, so registering again returns the same token. The
// write still sets a new updated time, which moves the token towards the end of the order TokensOf
// gives.
Result<std::string> PushRegistry::Register(const std::string& installation, const std::string& userId, int64_t now) {
    using R = Result<std::string>;
    if (userId.empty()) return R::Fail("push registrations belong to an account; sign in first");
    // The limit counts bytes, not letters: 129 two-byte letters make 258 bytes and are refused.
    if (installation.empty() || installation.size() > 256) return R::Fail("installation id must have 1 to 256 bytes");
    if (!Common::IsValidUtf8(installation)) return R::Fail("installation id is not valid UTF-8 text");
    Result<Statement*> select =
        store.Prepare("SELECT token FROM push_registrations WHERE installation = ?1 AND user_id = ?2");
    if (!select.Ok()) return R::Fail(select.error);
    select.value->Bind(1, installation).Bind(2, userId);
    Result<bool> row = select.value->Step();
    if (!row.Ok()) return R::Fail(row.error);
    // RandomToken runs only when the pair has no row yet. The old token must be carried into the
    // write below, since REPLACE puts a whole new row in place of the old one.
    const std::string token = row.value ? select.value->Text(0) : RandomToken();
    Result<Statement*> upsert = store.Prepare(
        "INSERT OR REPLACE INTO push_registrations (installation, user_id, token, updated) VALUES (?1, ?2, ?3, ?4)");
    if (!upsert.Ok()) return R::Fail(upsert.error);
    if (Status status = upsert.value->Bind(1, installation).Bind(2, userId).Bind(3, token).Bind(4, now).Run();
        !status.Ok()) {
        return R::Fail(status.error);
    }
    return R::Of(token);
}

Result<std::optional<std::string>> PushRegistry::Owner(const std::string& token) {
    using R = Result<std::optional<std::string>>;
    Result<Statement*> select = store.Prepare("SELECT user_id FROM push_registrations WHERE token = ?1");
    if (!select.Ok()) return R::Fail(select.error);
    select.value->Bind(1, token);
    Result<bool> row = select.value->Step();
    if (!row.Ok()) return R::Fail(row.error);
    // An unknown token is a success without a value, so a caller can tell it from a failed query.
    if (!row.value) return R::Of(std::nullopt);
    return R::Of(select.value->Text(0));
}

Result<std::vector<std::string>> PushRegistry::TokensOf(const std::string& userId) {
    using R = Result<std::vector<std::string>>;
    // The token breaks ties, so registrations with the same updated time still come in a fixed
    // order.
    Result<Statement*> select =
        store.Prepare("SELECT token FROM push_registrations WHERE user_id = ?1 ORDER BY updated, token");
    if (!select.Ok()) return R::Fail(select.error);
    select.value->Bind(1, userId);
    std::vector<std::string> tokens;
    while (true) {
        Result<bool> row = select.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        tokens.push_back(select.value->Text(0));
    }
    return R::Of(std::move(tokens));
}

// Checks the token first, so a message for an unregistered token is an error instead of a row
// under an unknown token. The message text is stored as given, without being parsed.
Status PushRegistry::Queue(const std::string& token, const std::string& messageJson, int64_t now) {
    Result<Statement*> known = store.Prepare("SELECT 1 FROM push_registrations WHERE token = ?1");
    if (!known.Ok()) return Status::Fail(known.error);
    known.value->Bind(1, token);
    Result<bool> row = known.value->Step();
    if (!row.Ok()) return Status::Fail(row.error);
    if (!row.value) return Status::Fail("no installation has that push token");
    Result<Statement*> insert =
        store.Prepare("INSERT INTO push_messages (token, message, created) VALUES (?1, ?2, ?3)");
    if (!insert.Ok()) return Status::Fail(insert.error);
    return insert.value->Bind(1, token).Bind(2, messageJson).Bind(3, now).Run();
}

Result<std::vector<std::string>> PushRegistry::Take(const std::string& token) {
    using R = Result<std::vector<std::string>>;
    Result<Statement*> select = store.Prepare("SELECT message FROM push_messages WHERE token = ?1 ORDER BY id");
    if (!select.Ok()) return R::Fail(select.error);
    select.value->Bind(1, token);
    std::vector<std::string> messages;
    while (true) {
        Result<bool> row = select.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        messages.push_back(select.value->Text(0));
    }
    // The delete comes after the last row is read, so a failed read leaves the queue as it was.
    Result<Statement*> remove = store.Prepare("DELETE FROM push_messages WHERE token = ?1");
    if (!remove.Ok()) return R::Fail(remove.error);
    if (Status status = remove.value->Bind(1, token).Run(); !status.Ok()) return R::Fail(status.error);
    return R::Of(std::move(messages));
}

}  // namespace Core
