/*
 * Stores named objects: the bytes go to a file under the bucket folder or into the store, a row in
 * files holds token, size, owner and time, and file_details holds the uploader's details as JSON.
 * Put writes the bytes first and then both rows in one transaction; Remove commits the deletion of
 * the rows before it deletes a file. Describe and List work from the rows alone, and Read compares
 * the token from Describe before it returns Bytes. CheckName keeps names inside the folder, so it
 * has to run before a name is joined to a path.
 */
#include "core/FileStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/AtomicFile.h"
#include "common/PercentEncoding.h"
#include "common/PrivateFolder.h"
#include "common/Utf8.h"
#include "core/Secrets.h"

#include <nlohmann/json.hpp>

namespace Core {
namespace {

using Json = nlohmann::json;

// A crash leaves either the old object or the new one.
Status WriteDurably(const std::filesystem::path& target, std::string_view bytes) {
    std::string error;
    if (!Common::WriteFileAtomically(target, bytes, error)) return Status::Fail("cannot store the object: " + error);
    return Status::Success();
}

}  // namespace

FileStore::FileStore(Store& store, std::filesystem::path folder, std::string addressBase)
    : store(store), folder(std::move(folder)), addressBase(std::move(addressBase)) {
    // The parameters share the members' names and have been moved from by now, so the body must go
    // through this->.
    if (this->addressBase.empty() && !this->folder.empty()) {
        this->addressBase = "file://" + std::filesystem::absolute(this->folder).lexically_normal().string();
    }
    while (!this->addressBase.empty() && this->addressBase.back() == '/') this->addressBase.pop_back();
}

Status FileStore::EnsureSchema() {
    // Put, Describe and Remove prepare statements on this table, so it must exist before they run.
    // Running this again changes nothing.
    return store.Exec("CREATE TABLE IF NOT EXISTS file_details (name TEXT PRIMARY KEY, details TEXT NOT NULL);");
}

Status FileStore::CheckName(std::string_view name) {
    if (name.empty()) return Status::Fail("empty object name");
    if (name.size() > maxObjectNameBytes) return Status::Fail("object name longer than 1024 bytes");
    // Refused anywhere in the name, not just as a whole segment, so "a..b" fails too.
    if (name.find("..") != std::string_view::npos) return Status::Fail("object name may not contain \"..\"");
    if (!Common::IsValidUtf8(name)) return Status::Fail("object name is not valid UTF-8 text");
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return Status::Fail("object name holds a control character");
        if (c == '\\') return Status::Fail("object name may not contain '\\'");
    }
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('/', start);
        const std::string_view segment =
            name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        // A leading '/' shows up here as an empty first segment. It must not pass: joining an
        // absolute path to the folder with operator/ would drop the folder altogether.
        if (segment.empty())
            return Status::Fail("object name has an empty segment (a leading, trailing or double '/')");
        if (segment.front() == '.') return Status::Fail("object name segments may not start with '.'");
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return Status::Success();
}

std::string FileStore::AddressOf(const std::string& name, const std::string& token) const {
    return addressBase + "/" + Common::PercentEncoded(name) + "?token=" + token;
}

Status FileStore::WriteBytes(const std::string& name, std::string_view bytes) {
    // A store that keeps objects takes the bytes itself, and the folder is not used.
    if (store.KeepsObjects()) return store.PutObject(name, bytes);
    const std::filesystem::path target = folder / name;
    std::error_code error;
    // Walks up the folders the name asks for: for a/b/c.txt it looks at a/b and then at a. If a is
    // already stored as an object, it is a file and cannot hold others.
    for (std::filesystem::path above = target.parent_path(); above != folder; above = above.parent_path()) {
        if (std::filesystem::exists(above, error) && !std::filesystem::is_directory(above, error)) {
            return Status::Fail("object name names a folder inside another object: " + name);
        }
    }
    // Each folder of the name private like the bucket's own; MakePrivateFolder makes parents.
    if (!Common::MakePrivateFolder(target.parent_path(), error)) {
        return Status::Fail("cannot make the bucket folder " + target.parent_path().string() + ": " + error.message());
    }
    // The reverse clash: once a/b is stored, a is a folder and no file can take its place.
    if (std::filesystem::is_directory(target, error)) {
        return Status::Fail("object name names a folder of other objects: " + name);
    }
    return WriteDurably(target, bytes);
}

Result<std::string> FileStore::Put(const std::string& name, std::string_view bytes, const std::string& owner,
                                   int64_t now) {
    ObjectDetails details;
    // This form takes no details from the caller, so it records the generic type and leaves the
    // hash empty and the metadata "{}".
    details.contentType = "application/octet-stream";
    Result<ObjectInfo> info = Put(name, bytes, owner, now, details);
    if (!info.Ok()) return Result<std::string>::Fail(info.error);
    return Result<std::string>::Of(AddressOf(name, info.value.token));
}

Result<ObjectInfo> FileStore::Put(const std::string& name, std::string_view bytes, const std::string& owner,
                                  int64_t now, const ObjectDetails& details) {
    using R = Result<ObjectInfo>;
    // The folder may be empty only when the store keeps the bytes.
    if (folder.empty() && !store.KeepsObjects()) return R::Fail("file storage is not configured (no bucket folder)");
    if (Status status = CheckName(name); !status.Ok()) return R::Fail(status.error);
    if (bytes.size() > maxObjectBytes) return R::Fail("object larger than 10 MiB");
    // The bytes go before the rows, so a failed write changes no row and a new name is not listed
    // until its content is in place.
    if (Status status = WriteBytes(name, bytes); !status.Ok()) return R::Fail(status.error);

    ObjectInfo info;
    info.name = name;
    // Each upload gets a new token that replaces the stored one, so addresses handed out for an
    // earlier upload of the same name stop matching.
    info.token = RandomToken();
    info.owner = owner;
    info.size = static_cast<int64_t>(bytes.size());
    info.created = now;
    info.details = details;
    // The uploader's strings may hold invalid UTF-8, on which dump would throw by default; replace
    // writes U+FFFD instead. The metadata is kept as a string inside this JSON, not as a nested
    // object, and Describe reads it back that way.
    const std::string detailsText =
        Json{{"contentType", details.contentType}, {"md5Hash", details.md5Hash}, {"metadata", details.metadataJson}}
            .dump(-1, ' ', false, Json::error_handler_t::replace);

    // One transaction covers both rows, so an object's token and size change together with its
    // details.
    Transaction transaction(store);
    if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
    Result<Statement*> statement =
        store.Prepare("INSERT OR REPLACE INTO files (name, token, size, owner, created) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!statement.Ok()) return R::Fail(statement.error);
    Status status =
        statement.value->Bind(1, name).Bind(2, info.token).Bind(3, info.size).Bind(4, owner).Bind(5, now).Run();
    if (!status.Ok()) return R::Fail(status.error);
    Result<Statement*> describe = store.Prepare("INSERT OR REPLACE INTO file_details (name, details) VALUES (?1, ?2)");
    if (!describe.Ok()) return R::Fail(describe.error);
    if (status = describe.value->Bind(1, name).Bind(2, detailsText).Run(); !status.Ok()) return R::Fail(status.error);
    if (status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
    return R::Of(std::move(info));
}

Result<std::string> FileStore::Address(const std::string& name) {
    using R = Result<std::string>;
    // Describe also checks the name. It treats an unknown object as a normal answer, which becomes
    // an error here because there is no address to give.
    Result<std::optional<ObjectInfo>> info = Describe(name);
    if (!info.Ok()) return R::Fail(info.error);
    if (!info.value) return R::Fail("no object named " + name);
    return R::Of(AddressOf(name, info.value->token));
}

Result<std::optional<ObjectInfo>> FileStore::Describe(const std::string& name) {
    using R = Result<std::optional<ObjectInfo>>;
    if (Status status = CheckName(name); !status.Ok()) return R::Fail(status.error);
    Result<Statement*> statement = store.Prepare("SELECT token, size, owner, created FROM files WHERE name = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, name);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    // No row is not a failure: the result is Ok and holds an empty optional, so callers must test
    // both.
    if (!row.value) return R::Of(std::nullopt);
    ObjectInfo info;
    info.name = name;
    info.token = select.Text(0);
    info.size = select.Int(1);
    info.owner = select.Text(2);
    info.created = select.Int(3);

    Result<Statement*> details = store.Prepare("SELECT details FROM file_details WHERE name = ?1");
    if (!details.Ok()) return R::Fail(details.error);
    details.value->Bind(1, name);
    Result<bool> found = details.value->Step();
    if (!found.Ok()) return R::Fail(found.error);
    // A missing row or text that is not a JSON object leaves info.details absent, and the object
    // is still described.
    if (found.value) {
        const Json parsed = Json::parse(details.value->Text(0), nullptr, false);
        if (parsed.is_object()) {
            ObjectDetails kept;
            // A missing member takes the default given here, but value() throws if a member is
            // there with another type; Put writes all three as strings.
            kept.contentType = parsed.value("contentType", "");
            kept.md5Hash = parsed.value("md5Hash", "");
            kept.metadataJson = parsed.value("metadata", "{}");
            info.details = std::move(kept);
        }
    }
    return R::Of(std::move(info));
}

Result<std::string> FileStore::Bytes(const std::string& name) {
    using R = Result<std::string>;
    if (store.KeepsObjects()) {
        Result<std::optional<std::string>> object = store.ReadObject(name);
        if (!object.Ok()) return R::Fail(object.error);
        // A row without its bytes is an error, unlike an unknown name in Describe.
        if (!object.value) return R::Fail("the object's bytes are missing from the bucket (the database)");
        return R::Of(std::move(*object.value));
    }
    // The name is joined to the folder as it stands, so it must have passed CheckName already, as
    // it has when Read calls.
    std::ifstream file(folder / name, std::ios::binary);
    if (!file) return R::Fail("the object's file is missing from the bucket folder");
    std::ostringstream bytes;
    // Inserting the buffer of an empty file sets the failbit on bytes, but str() still returns the
    // right empty string.
    bytes << file.rdbuf();
    return R::Of(bytes.str());
}

Result<std::string> FileStore::Read(const std::string& name, std::string_view token) {
    using R = Result<std::string>;
    // A bad name, an unknown object and a wrong token share one message, so the answer does not
    // tell whether a name exists. Errors of the store are reported as themselves.
    const R missing = R::Fail("no such object, or the token does not match");
    if (!CheckName(name).Ok()) return missing;
    Result<std::optional<ObjectInfo>> info = Describe(name);
    if (!info.Ok()) return R::Fail(info.error);
    if (!info.value) return missing;
    const std::string& stored = info.value->token;
    // sodium_memcmp takes the same time wherever the tokens differ, so timing does not give away a
    // partial match. It reads token.size() bytes from both sides, so the sizes must be compared
    // first.
    if (stored.size() != token.size() || sodium_memcmp(stored.data(), token.data(), token.size()) != 0) return missing;
    return Bytes(name);
}

Status FileStore::Remove(const std::string& name) {
    if (Status status = CheckName(name); !status.Ok()) return status;
    Transaction transaction(store);
    if (!transaction.Started().Ok()) return transaction.Started();
    // A DELETE that matches nothing still succeeds, so the row is looked up first to report an
    // unknown name.
    Result<Statement*> exists = store.Prepare("SELECT token, size, owner, created FROM files WHERE name = ?1");
    if (!exists.Ok()) return Status::Fail(exists.error);
    exists.value->Bind(1, name);
    Result<bool> row = exists.value->Step();
    if (!row.Ok()) return Status::Fail(row.error);
    if (!row.value) return Status::Fail("no object named " + name);
    std::vector<const char*> deletes = {"DELETE FROM files WHERE name = ?1",
                                        "DELETE FROM file_details WHERE name = ?1"};
    // Here the bytes are rows as well and go in the same transaction, so they cannot outlast the
    // object's row or vanish before it.
    if (store.KeepsObjects()) deletes.push_back("DELETE FROM file_objects WHERE name = ?1");
    for (const char* sql : deletes) {
        Result<Statement*> remove = store.Prepare(sql);
        if (!remove.Ok()) return Status::Fail(remove.error);
        if (Status status = remove.value->Bind(1, name).Run(); !status.Ok()) return status;
    }
    // Files are touched only after the commit: if it fails, the object still has its bytes.
    if (Status status = transaction.Commit(); !status.Ok()) return status;
    if (!store.KeepsObjects()) {
        // The row is gone, so the object is; a file left behind is only space.
        std::error_code error;
        std::filesystem::path path = folder / name;
        std::filesystem::remove(path, error);
        // After a/b/c.txt is deleted this tries a/b and then a, and stops below the bucket folder
        // itself. remove refuses a folder that is not empty, which ends the climb. The
        // has_relative_path test ends it at the root or at an empty path even if the comparison
        // with folder never matches.
        for (path = path.parent_path(); path != folder && path.has_relative_path(); path = path.parent_path()) {
            if (!std::filesystem::remove(path, error)) break;  // not empty: other objects live there
        }
    }
    return Status::Success();
}

// Reads names in order and folds those that share a delimiter into one prefix. Take a.txt, b/1,
// b/2 and c.txt with delimiter "/" and maxResults 2: the first page holds a.txt and the prefix b/,
// b/2 is folded away, and c.txt finds the page full, so the token encodes "b/". The next page
// starts from "b/", skips both names under it and returns c.txt.
Result<ObjectPage> FileStore::List(const std::string& prefix, const std::string& delimiter,
                                   const std::string& pageToken, size_t maxResults) {
    using R = Result<ObjectPage>;
    // The token is the last name or prefix of the page before.
    std::string after;
    if (!pageToken.empty()) {
        // Base64 decodes to fewer bytes than it has characters, so the token's own size is room
        // enough; the true length is set afterwards.
        after.resize(pageToken.size());
        size_t length = 0;
        if (sodium_base642bin(reinterpret_cast<unsigned char*>(after.data()), after.size(), pageToken.data(),
                              pageToken.size(), nullptr, &length, nullptr,
                              sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
            return R::Fail("bad page token");
        }
        after.resize(length);
    }
    Result<Statement*> statement = store.Prepare("SELECT name FROM files WHERE name >= ?1 ORDER BY name");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    // Both values are lower bounds, so the scan starts at the later one. This relies on
    // std::string and the query's ORDER BY agreeing on byte order.
    select.Bind(1, std::max(prefix, after));
    ObjectPage page;
    std::string last;
    while (true) {
        Result<bool> row = select.Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        const std::string name = select.Text(0);
        // In sorted order the names with one prefix lie together, so the first without it ends the
        // listing.
        if (!name.starts_with(prefix)) break;
        // The query uses >=, so the last name of the page before can come up again. If that page
        // ended on a folder such as b/, every name below it was already counted there and is
        // skipped too; otherwise the folder would be listed twice.
        if (!after.empty() &&
            (name <= after || (after.ends_with(delimiter) && !delimiter.empty() && name.starts_with(after)))) {
            continue;
        }
        std::string entry = name;
        bool folderEntry = false;
        if (!delimiter.empty()) {
            // The search starts past the prefix, so delimiters inside it do not count: prefix "a/"
            // and name "a/b/c" find position 3 and give "a/b/".
            if (const size_t at = name.find(delimiter, prefix.size()); at != std::string::npos) {
                entry = name.substr(0, at + delimiter.size());
                folderEntry = true;
            }
        }
        // Names under one folder are neighbours in the sorted order, so comparing with the latest
        // prefix is enough to drop repeats.
        if (folderEntry && !page.prefixes.empty() && page.prefixes.back() == entry) continue;
        // Names and prefixes share one limit. The test comes before the entry is added, so a token
        // is given only when something is left over; a listing that fits exactly has none. It
        // needs a maxResults of at least 1, so that last holds an entry to continue from.
        if (page.names.size() + page.prefixes.size() == maxResults) {
            std::string token(sodium_base64_ENCODED_LEN(last.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
            sodium_bin2base64(token.data(), token.size(), reinterpret_cast<const unsigned char*>(last.data()),
                              last.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
            // The buffer was sized with room for the terminating NUL, which must not stay in the
            // token.
            token.resize(std::strlen(token.c_str()));
            page.nextPageToken = token;
            break;
        }
        (folderEntry ? page.prefixes : page.names).push_back(entry);
        last = entry;
    }
    // Leaving the loop early keeps the query open on a row. The statement comes from Prepare as a
    // plain pointer and is not destroyed on return, so it is reset by hand.
    select.Reset();
    return R::Of(std::move(page));
}

}  // namespace Core
