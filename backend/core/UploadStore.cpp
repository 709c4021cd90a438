/*
 * Keeps unfinished uploads in the database, so that one upload can be sent over several calls.
 * Start makes a session row, Append adds chunk rows and moves the session's byte count forward,
 * Find reads the session back with or without its bytes, and End deletes both. Rows are keyed by
 * the digest of the id that Start returns. Start, Append and End each run in a transaction of
 * their own, while DropExpired and Find open none and so can run inside a caller's. The tables
 * from EnsureSchema must exist before the other calls.
 */
#include "core/UploadStore.h"

#include <sodium.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "core/Secrets.h"

namespace Core {
namespace {

using Json = nlohmann::json;

// Chunks are stored as text (base64), which both databases keep whatever the bytes are.
std::string ToBase64(std::string_view bytes) {
    // The encoded length counts a closing NUL, which the strlen below cuts off: 3 bytes need 5
    // characters here and leave 4, and empty input leaves an empty string.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> FromBase64(const std::string& text) {
    // Base64 never decodes to more bytes than it has characters, so this is room enough. With no
    // end pointer passed, characters left over after the decoded part also count as failure.
    std::string out(text.size(), '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace

Status UploadStore::EnsureSchema() {
    return store.Exec(
        "CREATE TABLE IF NOT EXISTS upload_sessions (id_hash TEXT PRIMARY KEY, owner TEXT NOT NULL, "
        "admin INTEGER NOT NULL, name TEXT NOT NULL, details TEXT NOT NULL, received BIGINT NOT NULL, "
        "last_used BIGINT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS upload_chunks (id_hash TEXT NOT NULL, start BIGINT NOT NULL, "
        "bytes TEXT NOT NULL, PRIMARY KEY (id_hash, start));");
}

Status UploadStore::DropExpired(int64_t now) {
    // Chunks go first because their subquery finds expired ids through the session rows. In the
    // other order it would find none and the chunks would stay behind.
    for (const char* sql : {"DELETE FROM upload_chunks WHERE id_hash IN "
                            "(SELECT id_hash FROM upload_sessions WHERE last_used <= ?1)",
                            "DELETE FROM upload_sessions WHERE last_used <= ?1"}) {
        Result<Statement*> statement = store.Prepare(sql);
        if (!statement.Ok()) return Status::Fail(statement.error);
        // A session is expired once exactly lifetimeSeconds have passed since its last use. Find
        // applies the same bound, so both must change together.
        if (Status status = statement.value->Bind(1, now - lifetimeSeconds).Run(); !status.Ok()) return status;
    }
    return Status::Success();
}

Result<std::string> UploadStore::Start(const PendingUpload& upload, int64_t now) {
    using R = Result<std::string>;
    Transaction transaction(store);
    if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
    // Expired sessions go before the count, so they don't use up the account's limit. If this
    // start is then refused, the rollback brings them back.
    if (Status status = DropExpired(now); !status.Ok()) return R::Fail(status.error);
    Result<Statement*> count = store.Prepare("SELECT count(*) FROM upload_sessions WHERE owner = ?1");
    if (!count.Ok()) return R::Fail(count.error);
    count.value->Bind(1, upload.who.userId);
    Result<bool> row = count.value->Step();
    if (!row.Ok()) return R::Fail(row.error);
    const int64_t open = row.value ? count.value->Int(0) : 0;
    // Only one step was taken, so the statement is reset here to end its read.
    count.value->Reset();
    if (open >= maxSessionsPerAccount) return R::Fail("too many uploads in progress for this account");

    const std::string id = RandomToken();
    // The metadata is stored as a string inside this JSON, not parsed. Invalid UTF-8 in either
    // field is replaced, where the default handler would throw.
    const std::string details =
        Json{{"contentType", upload.details.contentType}, {"metadata", upload.details.metadataJson}}.dump(
            -1, ' ', false, Json::error_handler_t::replace);
    Result<Statement*> insert = store.Prepare(
        "INSERT INTO upload_sessions (id_hash, owner, admin, name, details, received, last_used) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6)");
    if (!insert.Ok()) return R::Fail(insert.error);
    // The received count starts at 0, so the first chunk must come at offset 0.
    Status status = insert.value->Bind(1, TokenDigest(id))
                        .Bind(2, upload.who.userId)
                        .Bind(3, static_cast<int64_t>(upload.who.admin))
                        .Bind(4, upload.name)
                        .Bind(5, details)
                        .Bind(6, now)
                        .Run();
    if (!status.Ok()) return R::Fail(status.error);
    if (status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
    return R::Of(id);
}

Result<std::optional<PendingUpload>> UploadStore::Find(std::string_view id, bool withBytes, int64_t now) {
    using R = Result<std::optional<PendingUpload>>;
    const std::string digest = TokenDigest(id);
    Result<Statement*> select = store.Prepare(
        "SELECT owner, admin, name, details, received, last_used FROM upload_sessions WHERE id_hash = ?1");
    if (!select.Ok()) return R::Fail(select.error);
    select.value->Bind(1, digest);
    Result<bool> row = select.value->Step();
    if (!row.Ok()) return R::Fail(row.error);
    // An unknown id and an expired session give the same empty result. Expired rows are not
    // deleted here.
    if (!row.value || select.value->Int(5) <= now - lifetimeSeconds) {
        select.value->Reset();
        return R::Of(std::nullopt);
    }
    PendingUpload upload;
    upload.who = Identity::User(select.value->Text(0));
    upload.who.admin = select.value->Int(1) != 0;
    upload.name = select.value->Text(2);
    // Parsing with exceptions off turns malformed text into a value that is no object, and the
    // details then keep their defaults.
    const Json details = Json::parse(select.value->Text(3), nullptr, false);
    upload.received = select.value->Int(4);
    select.value->Reset();
    if (details.is_object()) {
        upload.details.contentType = details.value("contentType", "");
        upload.details.metadataJson = details.value("metadata", "{}");
    }
    if (withBytes) {
        // Append takes a chunk only where the last one ended, so joining them by start rebuilds
        // the bytes: chunks of 5 and 3 bytes have starts 0 and 5, and received must be 8.
        Result<Statement*> chunks = store.Prepare("SELECT bytes FROM upload_chunks WHERE id_hash = ?1 ORDER BY start");
        if (!chunks.Ok()) return R::Fail(chunks.error);
        chunks.value->Bind(1, digest);
        while (true) {
            Result<bool> chunk = chunks.value->Step();
            if (!chunk.Ok()) return R::Fail(chunk.error);
            if (!chunk.value) break;
            std::optional<std::string> bytes = FromBase64(chunks.value->Text(0));
            if (!bytes) {
                chunks.value->Reset();
                return R::Fail("database error: an upload's stored chunk is damaged");
            }
            upload.bytes += *bytes;
        }
        if (static_cast<int64_t>(upload.bytes.size()) != upload.received) {
            return R::Fail("database error: an upload's stored chunks do not add up");
        }
    }
    return R::Of(std::move(upload));
}

Result<UploadProgress> UploadStore::Append(std::string_view id, int64_t offset, std::string_view chunk, int64_t now) {
    using R = Result<UploadProgress>;
    Transaction transaction(store);
    if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
    // The lookup runs inside the transaction that writes, and each early return below rolls it
    // back.
    Result<std::optional<PendingUpload>> upload = Find(id, false, now);
    if (!upload.Ok()) return R::Fail(upload.error);
    if (!upload.value) return R::Of(UploadProgress{UploadProgress::Outcome::unknown, 0});
    const int64_t received = upload.value->received;
    // The answer carries the stored count so the sender can go on from there: with 10 bytes
    // received, a chunk resent at offset 5 is not stored and 10 comes back.
    if (offset != received) return R::Of(UploadProgress{UploadProgress::Outcome::wrongOffset, received});
    if (received + static_cast<int64_t>(chunk.size()) > static_cast<int64_t>(maxObjectBytes)) {
        return R::Of(UploadProgress{UploadProgress::Outcome::tooLarge, received});
    }
    const std::string digest = TokenDigest(id);
    // An empty chunk gets no row, since its start would collide with the next chunk's in the
    // primary key. It still renews the session's last use below.
    if (!chunk.empty()) {
        Result<Statement*> insert =
            store.Prepare("INSERT INTO upload_chunks (id_hash, start, bytes) VALUES (?1, ?2, ?3)");
        if (!insert.Ok()) return R::Fail(insert.error);
        if (Status status = insert.value->Bind(1, digest).Bind(2, offset).Bind(3, ToBase64(chunk)).Run();
            !status.Ok()) {
            return R::Fail(status.error);
        }
    }
    const int64_t now_received = received + static_cast<int64_t>(chunk.size());
    Result<Statement*> update =
        store.Prepare("UPDATE upload_sessions SET received = ?2, last_used = ?3 WHERE id_hash = ?1");
    if (!update.Ok()) return R::Fail(update.error);
    // The count commits together with the chunk, which keeps it equal to the sum of the stored
    // chunks that Find checks.
    if (Status status = update.value->Bind(1, digest).Bind(2, now_received).Bind(3, now).Run(); !status.Ok()) {
        return R::Fail(status.error);
    }
    if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
    return R::Of(UploadProgress{UploadProgress::Outcome::done, now_received});
}

Status UploadStore::End(std::string_view id) {
    const std::string digest = TokenDigest(id);
    Transaction transaction(store);
    if (!transaction.Started().Ok()) return transaction.Started();
    // Both deletes commit together, so a failure leaves the upload whole. An id with no rows
    // deletes nothing and still succeeds.
    for (const char* sql :
         {"DELETE FROM upload_chunks WHERE id_hash = ?1", "DELETE FROM upload_sessions WHERE id_hash = ?1"}) {
        Result<Statement*> statement = store.Prepare(sql);
        if (!statement.Ok()) return Status::Fail(statement.error);
        if (Status status = statement.value->Bind(1, digest).Run(); !status.Ok()) return status;
    }
    return transaction.Commit();
}

}  // namespace Core
