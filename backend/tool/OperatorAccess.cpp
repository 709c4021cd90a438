#include "tool/OperatorAccess.h"

#include <curl/curl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "core/ETag.h"

namespace Tool {
namespace {

using Json = nlohmann::json;
template <class T>
using Result = Core::Result<T>;

class File : public OperatorAccess {
public:
    File(Core::BackendCore& core, Core::Identity who) : core(core), who(std::move(who)) {}

    Result<std::optional<std::string>> Get(const std::string& path) override { return core.Get(who, path); }
    Core::Status Set(const std::string& path, const std::string& json) override { return core.Set(who, path, json); }
    Result<std::string> Update(const std::string& path, const Change& change) override {
        for (int attempt = 0; attempt < 16; ++attempt) {
            Result<std::optional<std::string>> now = core.Get(who, path);
            if (!now.Ok()) return Result<std::string>::Fail(now.error);
            Result<std::string> changed = change(now.value);
            if (!changed.Ok()) return changed;
            Result<std::string> written = core.SetTagged(who, path, changed.value, Core::ETagOf(now.value));
            if (written.Ok()) return changed;
            if (written.error != Core::etagMismatch) return Result<std::string>::Fail(written.error);
        }
        return Result<std::string>::Fail("the value at " + path + " kept changing; try again");
    }
    Result<std::vector<Core::UserInfo>> Accounts() override { return core.ListAccounts(who); }
    Result<std::vector<Core::Event>> Events(const std::optional<std::string>& name) override {
        return core.Events(who, name);
    }

private:
    Core::BackendCore& core;
    Core::Identity who;
};

struct Answer {
    long status = 0;
    std::string body;
    std::string etag;
    std::string error;  // no answer came
};

size_t Collect(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

size_t Header(char* data, size_t size, size_t count, void* into) {
    std::string line(data, size * count);
    if (line.size() > 5 && (line.compare(0, 5, "ETag:") == 0 || line.compare(0, 5, "etag:") == 0)) {
        std::string value = line.substr(5);
        while (!value.empty() && (value.front() == ' ' || value.front() == '"')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == '"')) value.pop_back();
        *static_cast<std::string*>(into) = value;
    }
    return size * count;
}

Answer Call(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
            const std::optional<std::string>& body) {
    Answer answer;
    CURL* easy = curl_easy_init();
    if (!easy) {
        answer.error = "libcurl failed to start";
        return answer;
    }
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->data());
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &answer.etag);
    const CURLcode code = curl_easy_perform(easy);
    if (code != CURLE_OK) {
        answer.error = curl_easy_strerror(code);
    } else {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(easy);
    return answer;
}

std::string Escape(const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

// The server's words for a refusal.
std::string Refusal(const Answer& answer, const std::string& url) {
    if (!answer.error.empty()) return "cannot reach the server at " + url + ": " + answer.error;
    if (answer.status == 404 && url.find("/admin/") != std::string::npos) {
        return "the server at " + url + " serves no admin endpoints; run a newer mealvillaged there";
    }
    const Json body = Json::parse(answer.body, nullptr, false);
    if (body.is_object() && body.contains("error")) {
        const Json& error = body["error"];
        if (error.is_string()) return error.get<std::string>();
        if (error.is_object() && error.value("message", "") != "") return error.value("message", "");
    }
    return "the server answered HTTP status " + std::to_string(answer.status);
}

class Server : public OperatorAccess {
public:
    Server(std::string url, std::string token) : url(std::move(url)), token(std::move(token)) {}

    Result<std::optional<std::string>> Get(const std::string& path) override {
        const Answer answer = Call("GET", DatabaseUrl(path), Headers(), std::nullopt);
        if (answer.status != 200) return Result<std::optional<std::string>>::Fail(Refusal(answer, url));
        if (answer.body == "null") return Result<std::optional<std::string>>::Of(std::nullopt);
        return Result<std::optional<std::string>>::Of(answer.body);
    }
    Core::Status Set(const std::string& path, const std::string& json) override {
        const Answer answer = Call("PUT", DatabaseUrl(path), Headers("Content-Type: application/json"), json);
        return answer.status == 200 ? Core::Status::Success() : Core::Status::Fail(Refusal(answer, url));
    }
    Result<std::string> Update(const std::string& path, const Change& change) override {
        Answer now = Call("GET", DatabaseUrl(path), Headers("X-Firebase-ETag: true"), std::nullopt);
        for (int attempt = 0; attempt < 16; ++attempt) {
            if (now.status != 200 && now.status != 412) return Result<std::string>::Fail(Refusal(now, url));
            const std::optional<std::string> value = now.body == "null" ? std::nullopt : std::optional(now.body);
            Result<std::string> changed = change(value);
            if (!changed.Ok()) return changed;
            Answer written = Call("PUT", DatabaseUrl(path), Headers("if-match: " + now.etag), changed.value);
            if (written.status == 200) return changed;
            now = std::move(written);  // 412 carries the value now and its tag
        }
        return Result<std::string>::Fail("the value at " + path + " kept changing; try again");
    }
    Result<std::vector<Core::UserInfo>> Accounts() override {
        using R = Result<std::vector<Core::UserInfo>>;
        const Answer answer = Call("GET", url + "/admin/v1/accounts", Headers(), std::nullopt);
        const Json body = Json::parse(answer.body, nullptr, false);
        if (answer.status != 200 || !body.contains("accounts")) return R::Fail(Refusal(answer, url + "/admin/v1/accounts"));
        std::vector<Core::UserInfo> users;
        for (const Json& user : body["accounts"]) {
            users.push_back(Core::UserInfo{user.value("id", ""), user.value("email", ""), user.value("displayName", ""), "",
                                            user.value("role", "player")});
        }
        return R::Of(std::move(users));
    }
    Result<std::vector<Core::Event>> Events(const std::optional<std::string>& name) override {
        using R = Result<std::vector<Core::Event>>;
        const std::string query = name ? "?name=" + Escape(*name) : "";
        const Answer answer = Call("GET", url + "/admin/v1/events" + query, Headers(), std::nullopt);
        const Json body = Json::parse(answer.body, nullptr, false);
        if (answer.status != 200 || !body.contains("events")) return R::Fail(Refusal(answer, url + "/admin/v1/events"));
        std::vector<Core::Event> events;
        for (const Json& event : body["events"]) {
            Core::Event read;
            read.time = event.value("time", int64_t{0});
            read.name = event.value("name", "");
            read.value = event.value("value", 0.0);
            read.userId = event.value("user", "");
            read.params = event.contains("params") ? event["params"].dump() : "{}";
            events.push_back(std::move(read));
        }
        return R::Of(std::move(events));
    }

private:
    std::string DatabaseUrl(const std::string& path) const {
        std::string out = url;
        size_t start = 0;
        while (start < path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            if (end > start) {
                out += '/';
                out += Escape(path.substr(start, end - start));
            }
            start = end + 1;
        }
        return out + ".json";
    }
    std::vector<std::string> Headers(const std::string& extra = "") const {
        std::vector<std::string> headers = {"Authorization: Bearer " + token};
        if (!extra.empty()) headers.push_back(extra);
        return headers;
    }

    std::string url;
    std::string token;
};

std::string Ask(const std::string& prompt, bool hidden) {
    if (!isatty(STDIN_FILENO)) return {};
    std::cerr << prompt << std::flush;
    termios before{};
    const bool quiet = hidden && tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios silent = before;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string line;
    std::getline(std::cin, line);
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSANOW, &before);
        std::cerr << "\n";
    }
    return line;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::unique_ptr<OperatorAccess> FileAccess(Core::BackendCore& core, Core::Identity who) {
    return std::make_unique<File>(core, std::move(who));
}

Result<std::unique_ptr<OperatorAccess>> ServerAccess(const std::string& given, const std::string& tokenFile) {
    using R = Result<std::unique_ptr<OperatorAccess>>;
    std::string url = given;
    while (url.ends_with('/')) url.pop_back();
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        return R::Fail("--server takes the server's address, e.g. http://127.0.0.1:8080");
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!tokenFile.empty()) {
        std::ifstream in(tokenFile);
        std::string token;
        if (!in || !std::getline(in, token) || token.empty()) return R::Fail("cannot read a token from " + tokenFile);
        return R::Of(std::make_unique<Server>(url, token));
    }
    std::string email = Variable("MV_ADMIN_EMAIL");
    if (email.empty()) email = Ask("e-mail: ", false);
    std::string password = Variable("MV_ADMIN_PASSWORD");
    if (password.empty() && !email.empty()) password = Ask("password of " + email + ": ", true);
    if (email.empty() || password.empty()) {
        return R::Fail("sign in to the server with MV_ADMIN_EMAIL and MV_ADMIN_PASSWORD, on a terminal, or with "
                       "--token-file (never on the command line)");
    }
    const Answer signedIn = Call("POST", url + "/v1/accounts:signInWithPassword", {"Content-Type: application/json"},
                                 Json{{"email", email}, {"password", password}, {"returnSecureToken", true}}.dump());
    const Json body = Json::parse(signedIn.body, nullptr, false);
    if (signedIn.status != 200 || !body.contains("idToken")) {
        return R::Fail("cannot sign in as " + email + ": " + Refusal(signedIn, url));
    }
    return R::Of(std::make_unique<Server>(url, body["idToken"].get<std::string>()));
}

}  // namespace Tool
