/*
 * Keeps a map of named texts in memory and mirrors it to one encrypted file in the profile folder.
 * Construction starts libsodium and then loads the file; a later change encrypts the whole map
 * again and replaces the file, so nothing is appended or patched. Load and Save both get the key
 * through LoadKey, which caches it in the object. A file that Load cannot use goes through
 * Discard, which either moves it aside or sets keepOffFile, and that flag makes every later Save
 * refuse.
 */
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include <fmt/format.h>
#include <system_error>

#include "Log.h"
#include "Prefs.h"
#include "common/AtomicFile.h"
#include "common/PrivateFolder.h"

// Values are never written to the log: lines name files and keys' absence only.
namespace Engine {

namespace {

using Json = nlohmann::json;

// File layout: magic, nonce, secretbox of the JSON object {key: value}.
constexpr std::string_view Magic = "MVPS\x01";
// The magic is 5 bytes and the nonce 24, so the ciphertext starts at offset 29.
constexpr size_t HeaderBytes = Magic.size() + crypto_secretbox_NONCEBYTES;
constexpr std::uintmax_t MaxFileBytes = 4 * 1024 * 1024;

// Wipes its text when it goes, so plain values do not linger in freed memory.
struct WipedText {
    std::string text;
    ~WipedText() {
        if (!text.empty()) sodium_memzero(text.data(), text.size());
    }
};

}  // namespace

ProtectedStore::ProtectedStore(std::filesystem::path folder, Log& log) : folder(std::move(folder)), log(log) {
    // sodium_init gives 0 on the first start, 1 when the library is already running and -1 on
    // failure, so both 0 and 1 count as ready.
    cryptoReady = sodium_init() >= 0;
    // The parameter of the same name has been moved from by now; only this->folder still holds the
    // path.
    if (!cryptoReady && !this->folder.empty())
        log.Error("Protected store unavailable: libsodium failed to start; credentials are kept in memory only.");
    Load();
}

ProtectedStore::~ProtectedStore() {
    if (!key.empty()) sodium_memzero(key.data(), key.size());
    for (auto& [name, value] : values)
        if (!value.empty()) sodium_memzero(value.data(), value.size());
}

// Const because Save is const; the key it fills in is mutable. Once the key has its full length,
// later calls return without touching the disk.
std::string ProtectedStore::LoadKey(bool create) const {
    if (key.size() == crypto_secretbox_KEYBYTES) return {};
    auto keyFile = folder / KeyFileName;
    int fd = ::open(keyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Only a missing file leads to a new key. Any other open error falls through to the message
    // below, so an existing key that cannot be opened is not replaced.
    if (fd < 0 && errno == ENOENT && create) {
        std::error_code ec;
        Common::MakePrivateFolder(folder, ec);
        unsigned char fresh[crypto_secretbox_KEYBYTES];
        crypto_secretbox_keygen(fresh);
        // O_EXCL makes this fail if the file has appeared since the open above, instead of
        // overwriting a key that may already be in use.
        int out = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0)
            return fmt::format("cannot create the key file {}: {}", keyFile.string(),
                               std::generic_category().message(errno));
        // fchmod sets the exact mode whatever the umask is. The fsync comes before the key is
        // used, so the key is flushed before any store encrypted with it is written.
        bool ok = ::fchmod(out, 0600) == 0 && ::write(out, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) &&
                  ::fsync(out) == 0;
        // close and unlink may change errno, so the cause is kept for the message.
        int savedErrno = errno;
        ::close(out);
        if (!ok) {
            sodium_memzero(fresh, sizeof fresh);
            ::unlink(keyFile.c_str());
            return fmt::format("cannot write the key file {}: {}", keyFile.string(),
                               std::generic_category().message(savedErrno));
        }
        key.assign(reinterpret_cast<const char*>(fresh), sizeof fresh);
        sodium_memzero(fresh, sizeof fresh);
        return {};
    }
    if (fd < 0)
        return fmt::format("cannot open the key file {}: {}", keyFile.string(), std::generic_category().message(errno));
    struct stat info {};
    // One byte more than the key: a file that is too long reads as 33 bytes and fails the length
    // check below, where a 32-byte buffer would accept its start.
    std::string buffer(crypto_secretbox_KEYBYTES + 1, '\0');
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Someone widened the mode; the key is only ours to read.
        if ((info.st_mode & 077) != 0) ::fchmod(fd, 0600);
        got = ::read(fd, buffer.data(), buffer.size());
    }
    ::close(fd);
    if (got != static_cast<ssize_t>(crypto_secretbox_KEYBYTES)) {
        sodium_memzero(buffer.data(), buffer.size());
        return fmt::format("the key file {} is damaged", keyFile.string());
    }
    key.assign(buffer.data(), crypto_secretbox_KEYBYTES);
    sodium_memzero(buffer.data(), buffer.size());
    return {};
}

// withKey is set only when the key file itself could not be loaded; moving it too lets the next
// Save create a fresh one. In the other cases the key stays and is used again.
void ProtectedStore::Discard(const std::filesystem::path& file, const std::string& reason, bool withKey) {
    std::string moveError;
    auto aside = MoveAside(file, &moveError);
    if (!aside) {
        keepOffFile = true;
        log.Warning(
            fmt::format("Protected store {} cannot be read ({}) and could not be moved aside ({}); "
                        "credentials stay in memory until the file is moved or removed by hand.",
                        file.string(), reason, moveError));
        return;
    }
    if (withKey) {
        if (!key.empty()) sodium_memzero(key.data(), key.size());
        key.clear();
        MoveAside(folder / KeyFileName);
    }
    log.Warning(fmt::format("Protected store {} cannot be read ({}); moved it to {} and started empty.", file.string(),
                            reason, aside->string()));
}

void ProtectedStore::Load() {
    values.clear();
    if (folder.empty() || !cryptoReady) return;
    auto file = folder / FileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;

    std::string reason;
    auto bytes = ReadSmallFile(file, MaxFileBytes, reason);
    if (!bytes) return Discard(file, reason, false);
    // This also guards the subtractions below: with 29 header and 16 tag bytes, anything under 45
    // bytes would make the plain length wrap around.
    if (bytes->size() < HeaderBytes + crypto_secretbox_MACBYTES || !bytes->starts_with(Magic))
        return Discard(file, "not a protected store of this game", false);

    std::error_code keyEc;
    bool keyExists = std::filesystem::exists(folder / KeyFileName, keyEc);
    if (!keyExists) return Discard(file, "its key file is missing", false);
    // No key is created here, since a new one could not open the existing file.
    if (auto keyError = LoadKey(false); !keyError.empty()) return Discard(file, keyError, true);

    const auto* nonce = reinterpret_cast<const unsigned char*>(bytes->data() + Magic.size());
    const auto* cipher = reinterpret_cast<const unsigned char*>(bytes->data() + HeaderBytes);
    size_t cipherBytes = bytes->size() - HeaderBytes;
    WipedText plain;
    plain.text.resize(cipherBytes - crypto_secretbox_MACBYTES);
    // The tag is verified before anything is decrypted, so a wrong key and altered bytes both end
    // here.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.text.data()), cipher, cipherBytes, nonce,
                                   reinterpret_cast<const unsigned char*>(key.data())) != 0)
        return Discard(file, "damaged, or encrypted with another key", false);

    // The last argument turns exceptions off; bad text gives a discarded value instead.
    auto json = Json::parse(plain.text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return Discard(file, "its content is malformed", false);
    for (const auto& [name, value] : json.items()) {
        if (!value.is_string()) {
            // One entry that is not a string rejects the whole file, so entries already taken over
            // are dropped to start empty.
            values.clear();
            return Discard(file, "its content is malformed", false);
        }
        values.emplace(name, value.get<std::string>());
    }
    // The parsed tree holds copies of the values; wipe them before it is freed.
    for (auto& [name, value] : json.items()) {
        auto& text = value.get_ref<std::string&>();
        if (!text.empty()) sodium_memzero(text.data(), text.size());
    }
}

bool ProtectedStore::Save() const {
    // Memory-only mode counts as success, because there is nothing to write.
    if (folder.empty() || !cryptoReady) return true;
    auto file = folder / FileName;
    if (keepOffFile) {
        log.Error(fmt::format("Credentials not saved: the unreadable file {} is still in place; move it away.",
                              file.string()));
        return false;
    }
    if (auto keyError = LoadKey(true); !keyError.empty()) {
        log.Error(fmt::format("Credentials not saved ({}); check that the profile folder {} is writable.", keyError,
                              folder.string()));
        return false;
    }
    WipedText plain;
    {
        Json json = Json::object();
        for (const auto& [name, value] : values) json[name] = value;
        // Bytes that are not valid UTF-8 are written as the replacement character; the default
        // handler would throw.
        plain.text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
        for (auto& [name, value] : json.items()) {
            auto& text = value.get_ref<std::string&>();
            if (!text.empty()) sodium_memzero(text.data(), text.size());
        }
    }
    // For the text {"a":"b"} of 9 bytes this is 29 + 16 + 9 = 54 bytes.
    std::string out(HeaderBytes + crypto_secretbox_MACBYTES + plain.text.size(), '\0');
    std::memcpy(out.data(), Magic.data(), Magic.size());
    auto* nonce = reinterpret_cast<unsigned char*>(out.data() + Magic.size());
    // The key is the same for every save, so each one needs its own nonce; secretbox loses its
    // secrecy when a pair repeats.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(out.data() + HeaderBytes),
                          reinterpret_cast<const unsigned char*>(plain.text.data()), plain.text.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.data()));
    std::string error;
    if (!Common::WriteFileAtomically(file, out, error)) {
        log.Error(fmt::format("Credentials not saved ({}); check that the profile folder {} is writable.", error,
                              folder.string()));
        return false;
    }
    return true;
}

std::optional<std::string> ProtectedStore::Get(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void ProtectedStore::Set(const std::string& name, const std::string& value) {
    values[name] = value;
    // A failed save is only logged; the new value stays readable in memory.
    Save();
}

void ProtectedStore::Delete(const std::string& name) {
    if (values.erase(name) > 0) Save();
}

// An existing file is overwritten with an empty object, not removed, and the key stays as it is.
void ProtectedStore::Clear() {
    for (auto& [name, value] : values)
        if (!value.empty()) sodium_memzero(value.data(), value.size());
    values.clear();
    std::error_code ec;
    // A fresh profile gets no key or store file just for being cleared.
    if (!folder.empty() && std::filesystem::exists(folder / FileName, ec)) Save();
}

}  // namespace Engine
