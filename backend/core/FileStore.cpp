/*
 * Stores named objects and gives out download addresses that carry a token. The bytes live either
 * in the database, when the Store keeps objects, or as one file per object in the bucket folder;
 * the files table holds the token, size and owner in both cases. Put writes the bytes, then the
 * row, and returns the address; Address rebuilds it from the row; Read gives the bytes back only
 * for the matching token. Who may call is not checked here.
 */
#include "core/FileStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "common/AtomicFile.h"
#include "common/PrivateFolder.h"
#include "common/Utf8.h"
#include "core/Secrets.h"

namespace Core {
namespace {

// Keeps letters, digits and - _ . ~ and writes every other byte as % and two hex digits: a space
// (0x20) becomes %20, and a two-byte character such as C3 A9 becomes %C3%A9. The bytes are
// unsigned so that the shift gives an index from 0 to 15.
std::string PercentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A crash leaves either the old object or the new one.
Status WriteDurably(const std::filesystem::path& target, std::string_view bytes) {
    std::string error;
    if (!Common::WriteFileAtomically(target, bytes, error)) return Status::Fail("cannot store the object: " + error);
    return Status::Success();
}

}  // namespace

// Trailing slashes are cut from the address base because AddressOf adds its own. With neither a
// base nor a folder the base stays empty.
FileStore::FileStore(Store& store, std::filesystem::path folder, std::string addressBase)
    : store(store), folder(std::move(folder)), addressBase(std::move(addressBase)) {
    // The members are reached through this because the parameters of the same names have already
    // been moved from.
    if (this->addressBase.empty() && !this->folder.empty()) {
        this->addressBase = "file://" + std::filesystem::absolute(this->folder).lexically_normal().string();
    }
    while (!this->addressBase.empty() && this->addressBase.back() == '/') this->addressBase.pop_back();
}

// A name becomes a single file name under the bucket folder, so separators are refused and folder
// / name stays directly inside it. The ".." test looks anywhere in the name, so "a..b" is refused
// too.
Status FileStore::CheckName(std::string_view name) {
    if (name.empty()) return Status::Fail("empty object name");
    if (name.size() > 1024) return Status::Fail("object name longer than 1024 bytes");
    if (name.front() == '.') return Status::Fail("object name may not start with '.'");
    if (name.find("..") != std::string_view::npos) return Status::Fail("object name may not contain \"..\"");
    if (!Common::IsValidUtf8(name)) return Status::Fail("object name is not valid UTF-8 text");
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return Status::Fail("object name holds a control character");
        if (c == '/' || c == '\\') return Status::Fail("object name may not contain '/' or '\\'");
    }
    return Status::Success();
}

// Only the name is percent-encoded; the token is put in as it is.
std::string FileStore::AddressOf(const std::string& name, const std::string& token) const {
    return addressBase + "/" + PercentEncode(name) + "?token=" + token;
}

Result<std::string> FileStore::Put(const std::string& name, std::string_view bytes, const std::string& owner,
                                   int64_t now) {
    using R = Result<std::string>;
    // A folder is needed only when the Store does not keep the objects itself.
    if (folder.empty() && !store.KeepsObjects()) return R::Fail("file storage is not configured (no bucket folder)");
    if (Status status = CheckName(name); !status.Ok()) return R::Fail(status.error);
    if (bytes.size() > maxObjectBytes) return R::Fail("object larger than 10 MiB");
    if (store.KeepsObjects()) {
        if (Status status = store.PutObject(name, bytes); !status.Ok()) return R::Fail(status.error);
    } else {
        std::error_code error;
        // The folder is made at upload, not in the constructor, so opening a store touches no disk
        // here.
        if (!Common::MakePrivateFolder(folder, error)) {
            return R::Fail("cannot make the bucket folder " + folder.string() + ": " + error.message());
        }
        if (Status status = WriteDurably(folder / name, bytes); !status.Ok()) return R::Fail(status.error);
    }

    // Each upload draws a new token, even for a name already in use; once the old row is replaced,
    // addresses given out earlier no longer match in Read. The row is written after the bytes, so
    // a failed write of the bytes leaves the table as it was.
    const std::string token = RandomToken();
    Result<Statement*> statement = store.Prepare(
        "INSERT OR REPLACE INTO files (name, token, size, owner, created) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!statement.Ok()) return R::Fail(statement.error);
    Status status = statement.value->Bind(1, name)
                        .Bind(2, token)
                        .Bind(3, static_cast<int64_t>(bytes.size()))
                        .Bind(4, owner)
                        .Bind(5, now)
                        .Run();
    if (!status.Ok()) return R::Fail(status.error);
    return R::Of(AddressOf(name, token));
}

// Reuses the stored token, so repeated calls give the same address until the next upload. Only the
// row is looked at, not the bytes.
Result<std::string> FileStore::Address(const std::string& name) {
    using R = Result<std::string>;
    if (Status status = CheckName(name); !status.Ok()) return R::Fail(status.error);
    Result<Statement*> statement = store.Prepare("SELECT token FROM files WHERE name = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, name);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value) return R::Fail("no object named " + name);
    return R::Of(AddressOf(name, select.Text(0)));
}

Result<std::string> FileStore::Read(const std::string& name, std::string_view token) {
    using R = Result<std::string>;
    // A bad name, an unknown object and a wrong token all get this one answer, so a caller can't
    // learn from it which names exist. Database faults are reported separately.
    const R missing = R::Fail("no such object, or the token does not match");
    if (!CheckName(name).Ok()) return missing;
    Result<Statement*> statement = store.Prepare("SELECT token FROM files WHERE name = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, name);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value) return missing;
    const std::string stored = select.Text(0);
    // sodium_memcmp takes the same time wherever the first difference lies, so timing doesn't tell
    // how much of a guess was right. It compares a single given length, so the sizes must be found
    // equal first.
    if (stored.size() != token.size() || sodium_memcmp(stored.data(), token.data(), token.size()) != 0) return missing;
    if (store.KeepsObjects()) {
        Result<std::optional<std::string>> object = store.ReadObject(name);
        if (!object.Ok()) return R::Fail(object.error);
        // The token has matched by now, so the caller may be told that the row exists while its
        // bytes do not.
        if (!object.value) return R::Fail("the object's bytes are missing from the bucket (the database)");
        return R::Of(std::move(*object.value));
    }
    // Binary mode keeps the bytes exactly as uploaded.
    std::ifstream file(folder / name, std::ios::binary);
    if (!file) return R::Fail("the object's file is missing from the bucket folder");
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return R::Of(bytes.str());
}

}  // namespace Core
