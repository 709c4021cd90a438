/*
 * Turns a request path into one file of a site's folder and answers with its bytes or with a JSON
 * error. HandleStaticFiles counts on a path for which IsUnder holds. The text of the path is
 * checked first, then where the file really lies on disk; after that a compressed sibling may take
 * its place, and size, tag and bytes are all those of the file chosen. Nothing is kept between
 * requests: folder and file are looked up anew each time. Every answer carries the site's security
 * headers.
 */
#include "server/StaticFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "server/SharedState.h"

namespace Server {
namespace {

namespace fs = std::filesystem;

struct Kind {
    const char* extension;
    const char* contentType;
};
// A name with none of these endings is refused, so the table also decides what can be served. The
// match is case-sensitive: "logo.PNG" finds nothing. ".br" and ".gz" are absent, so a compressed
// file cannot be asked for by its own name.
constexpr Kind kinds[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".ico", "image/x-icon"},
    {".json", "application/json; charset=utf-8"},
    {".webmanifest", "application/manifest+json; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".data", "application/octet-stream"},
    {".txt", "text/plain; charset=utf-8"},
};

struct Encoding {
    const char* token;   // as in Accept-Encoding and Content-Encoding
    const char* suffix;  // of the precompressed file beside the plain one
};
// In order of preference: the first one that the client accepts and the folder holds is sent.
constexpr Encoding encodings[] = {{"br", ".br"}, {"gzip", ".gz"}};

// Appends without looking for earlier entries, so it runs once per reply: through Answer for
// errors and redirects, directly for files and 304s.
void Secure(HttpReply& reply, const StaticSite& site) {
    reply.headers.emplace_back("Content-Security-Policy", site.securityPolicy);
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
    reply.headers.emplace_back("X-Frame-Options", "DENY");
}

HttpReply Answer(int status, const std::string& text, const StaticSite& site) {
    HttpReply reply = JsonReply(status, nlohmann::json{{"error", text}}.dump());
    Secure(reply, site);
    return reply;
}

// Segments of letters, digits, '-', '_' and '.', none starting with '.'.
bool PlainRelativePath(const std::string& relative) {
    if (relative.empty() || relative.size() > 512) return false;
    size_t start = 0;
    // The bound is <= so that a trailing '/' gives one more, empty segment and is refused: in "a/"
    // the second round has start and end both at 2. Otherwise the last round leaves start at size
    // + 1, which ends the loop.
    while (start <= relative.size()) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        if (end == start || relative[start] == '.') return false;
        for (size_t i = start; i < end; ++i) {
            const char c = relative[i];
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                               c == '_' || c == '.';
            if (!plain) return false;
        }
        start = end + 1;
    }
    return true;
}

const Kind* KindOf(const std::string& relative) {
    for (const Kind& kind : kinds) {
        if (relative.ends_with(kind.extension)) return &kind;
    }
    return nullptr;
}

// "name.3f9c2a1b.wasm": some dot-separated part of the file name, not its first, is 8 or
// more hex digits.
bool CarriesContentHash(const std::string& relative) {
    const std::string name = fs::path(relative).filename().string();
    size_t start = name.find('.');
    while (start != std::string::npos) {
        const size_t end = std::min(name.find('.', start + 1), name.size());
        const std::string part = name.substr(start + 1, end - start - 1);
        const bool hex = part.size() >= 8 && std::all_of(part.begin(), part.end(), [](char c) {
                             return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                         });
        // The last part is the extension and does not count: "game.3f9c2a1b.wasm" passes by its
        // middle part, "game.3f9c2a1b" does not. Capital hex digits do not count either. A wrong
        // yes here would let browsers keep a changing file for a year.
        if (hex && end < name.size()) return true;
        start = end < name.size() ? end : std::string::npos;
    }
    return false;
}

// Does the Accept-Encoding header take `token` (with a q-value above 0)?
bool Accepts(const std::string& acceptEncoding, const std::string& token) {
    std::istringstream items(acceptEncoding);
    std::string item;
    // The first item that names the token decides: "br;q=0, gzip" refuses br and takes gzip. A "*"
    // is not expanded, so an encoding has to be named outright.
    while (std::getline(items, item, ',')) {
        const size_t semicolon = item.find(';');
        std::string name = item.substr(0, semicolon);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != token) continue;
        if (semicolon == std::string::npos) return true;
        const std::string params = item.substr(semicolon + 1);
        const size_t q = params.find("q=");
        if (q == std::string::npos) return true;
        // A q-value that is no number counts as a refusal; the client then gets another encoding
        // or the plain file.
        try {
            return std::stod(params.substr(q + 2)) > 0;
        } catch (const std::exception&) { return false; }
    }
    return false;
}

// The file inside `root`, when it is a regular file there (a link must not lead out).
std::optional<fs::path> Inside(const fs::path& root, const std::string& relative) {
    std::error_code error;
    // Resolves links and "..", and fails for a name that does not exist. `root` must be canonical
    // already, or the comparison below would set a resolved path against an unresolved one.
    const fs::path file = fs::canonical(root / relative, error);
    if (error) return std::nullopt;
    // Compares whole path components, not characters: "/srv/play2/x" is not inside "/srv/play",
    // though the text begins alike.
    const bool inside = std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
    if (!inside || !fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

// The encoding is part of the tag because the compressed and plain forms are different bytes under
// one address. An unreadable modification time counts as 0, which leaves the size to tell versions
// apart.
std::string TagOf(const fs::path& file, std::uintmax_t size, const char* encoding) {
    std::error_code error;
    const auto modified = fs::last_write_time(file, error).time_since_epoch().count();
    return "\"" + std::to_string(size) + "-" + std::to_string(error ? 0 : modified) +
           (encoding ? std::string("-") + encoding : "") + "\"";
}

}  // namespace

bool IsUnder(const StaticSite& site, const std::string& path) {
    const std::string prefix = site.prefix;
    // The "/" keeps a longer name apart: "/consoles" is not under "/console".
    return path == prefix || path.starts_with(prefix + "/");
}

HttpReply HandleStaticFiles(const HttpRequest& request, SharedState& state, const StaticSite& site,
                            const std::string& path) {
    const std::string prefix = site.prefix;
    if (site.folder.empty()) return Answer(404, site.missingText, site);
    if (request.method != "GET" && request.method != "HEAD") {
        HttpReply reply = Answer(405, "these files are read with GET", site);
        reply.headers.emplace_back("Allow", "GET, HEAD");
        return reply;
    }
    // Relative links in index.html resolve against the address, so without the closing slash they
    // would point beside the site and not into it.
    if (path == prefix) {
        HttpReply reply = Answer(301, "this is at " + prefix + "/", site);
        reply.headers.emplace_back("Location", prefix + "/");
        return reply;
    }
    // Relies on the path being longer than the prefix, which the redirect above ensures for a path
    // of this site. "/console/" leaves an empty text and becomes "index.html".
    std::string relative = path.substr(prefix.size() + 1);
    if (relative.empty() || relative.ends_with('/')) relative += "index.html";
    const Kind* kind = KindOf(relative);
    if (!PlainRelativePath(relative) || !kind) return Answer(404, "no such file", site);

    std::error_code error;
    const fs::path root = fs::canonical(site.folder, error);
    if (error) {
        state.Log("500 " + prefix + ": cannot open the folder " + site.folder + ": " + error.message());
        return Answer(500, "the files are missing on the server", site);
    }
    // The plain file must exist even when a compressed one would be sent; a lone "app.js.br" gives
    // 404.
    const std::optional<fs::path> plain = Inside(root, relative);
    if (!plain) return Answer(404, "no such file", site);

    fs::path chosen = *plain;
    const char* encoding = nullptr;
    const std::string accepted = request.Header("accept-encoding");
    for (const Encoding& candidate : encodings) {
        if (!Accepts(accepted, candidate.token)) continue;
        // The suffixed name goes through Inside as well, since the compressed file could itself be
        // a link that leads elsewhere.
        if (std::optional<fs::path> packed = Inside(root, relative + candidate.suffix)) {
            chosen = *packed;
            encoding = candidate.token;
            break;
        }
    }
    // Measures the file that will be sent, so a compressed form can fit the limit where the plain
    // one would not.
    const std::uintmax_t size = fs::file_size(chosen, error);
    if (error || size > site.maxFileBytes) return Answer(404, "no such file", site);

    HttpReply reply;
    reply.contentType = kind->contentType;
    const std::string tag = TagOf(chosen, size, encoding);
    reply.headers.emplace_back("ETag", tag);
    reply.headers.emplace_back("Cache-Control",
                               CarriesContentHash(relative) ? "public, max-age=31536000, immutable" : "no-cache");
    // Sent with the plain form too, so that a shared cache does not hand one client's encoding to
    // another.
    reply.headers.emplace_back("Vary", "Accept-Encoding");
    if (encoding) reply.headers.emplace_back("Content-Encoding", encoding);
    Secure(reply, site);
    // Matches one exact tag. A list of tags, "*" or a weak "W/" form does not match and simply
    // gets the whole file. The headers are added before this point so that the 304 carries them as
    // well.
    if (request.Header("if-none-match") == tag) {
        reply.status = 304;
        return reply;
    }
    std::ifstream in(chosen, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Looks at `in` and not at `bytes`: inserting an empty file sets the fail bit of `bytes`,
    // although an empty body is a correct answer.
    if (!in.is_open() || in.bad()) {
        state.Log("500 " + prefix + ": cannot read " + chosen.string());
        return Answer(500, "cannot read the file; try again", site);
    }
    reply.body = bytes.str();
    return reply;
}

}  // namespace Server
