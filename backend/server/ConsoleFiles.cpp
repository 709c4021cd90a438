/*
 * Answers requests for the console's static files from the configured folder. A request passes the
 * checks in order: folder configured, method, plain name, known kind, then the resolved place on
 * disk, its type and its size. The name is checked as text before the disk is touched, and the
 * resolved path once more because links only show there. Replies, refusals included, carry the
 * same security headers.
 */
#include "server/ConsoleFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "server/SharedState.h"

namespace Server {
namespace {

namespace fs = std::filesystem;

// 4 MiB. A file is read whole into the reply, so this also bounds the memory one request takes.
constexpr std::uintmax_t maxFileBytes = 4 * 1024 * 1024;

struct Kind {
    const char* extension;
    const char* contentType;
};
// The list of what may be served as well as the content types: an extension missing here answers
// 404. The match is case-sensitive, so "a.PNG" is refused.
constexpr Kind kinds[] = {
    {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},    {".svg", "image/svg+xml"},
    {".png", "image/png"},                  {".json", "application/json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
};

void Secure(HttpReply& reply) {
    reply.headers.emplace_back("Content-Security-Policy", consoleSecurityPolicy);
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
    reply.headers.emplace_back("X-Frame-Options", "DENY");
}

HttpReply Answer(int status, const std::string& text) {
    HttpReply reply = JsonReply(status, nlohmann::json{{"error", text}}.dump());
    Secure(reply);
    return reply;
}

// Segments of letters, digits, '-', '_' and '.', none starting with '.'.
bool PlainRelativePath(const std::string& relative) {
    if (relative.empty() || relative.size() > 512) return false;
    size_t start = 0;
    while (start <= relative.size()) {
        // Without a further '/', find gives npos and min turns it into the length. "js/app.js"
        // gives the segments 0 to 2 and 3 to 9; start then becomes 10 and the loop ends.
        const size_t end = std::min(relative.find('/', start), relative.size());
        // An empty segment comes from a leading, doubled or trailing '/'. Refusing a leading '.'
        // covers "." and ".." along with hidden files.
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

}  // namespace

HttpReply HandleConsoleFiles(const HttpRequest& request, SharedState& state, const std::string& path) {
    const std::string& folder = state.options.consoleFolder;
    if (folder.empty()) return Answer(404, "this server serves no console (start it with --console DIR)");
    if (request.method != "GET") {
        HttpReply reply = Answer(405, "the console's files are read with GET");
        reply.headers.emplace_back("Allow", "GET");
        return reply;
    }
    // Without the final slash a browser would resolve the page's relative links against "/"
    // instead of "/console/".
    if (path == "/console") {
        HttpReply reply = Answer(301, "the console is at /console/");
        reply.headers.emplace_back("Location", "/console/");
        return reply;
    }
    std::string relative = path.substr(std::string("/console/").size());
    if (relative.empty() || relative.ends_with('/')) relative += "index.html";
    const Kind* kind = KindOf(relative);
    if (!PlainRelativePath(relative) || !kind) return Answer(404, "no such console file");

    std::error_code error;
    // Both paths are made canonical, links resolved, so that comparing them component by component
    // is meaningful. The file is inside when all of root's components match the start of its path.
    const fs::path root = fs::canonical(folder, error);
    if (error) {
        state.Log("500 console: cannot open the console folder " + folder + ": " + error.message());
        return Answer(500, "the console's files are missing on the server");
    }
    const fs::path file = fs::canonical(root / relative, error);
    // A link inside the folder must not lead out of it.
    const bool inside = !error && std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
    if (!inside || !fs::is_regular_file(file, error)) return Answer(404, "no such console file");
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > maxFileBytes) return Answer(404, "no such console file");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file is no failure: copying nothing marks `bytes` as failed, not `in`, and the
    // reply has an empty body.
    if (!in.is_open() || in.bad()) {
        state.Log("500 console: cannot read " + file.string());
        return Answer(500, "cannot read the console file; try again");
    }
    HttpReply reply;
    reply.contentType = kind->contentType;
    reply.body = bytes.str();
    reply.headers.emplace_back("Cache-Control", "no-cache");
    Secure(reply);
    return reply;
}

}  // namespace Server
