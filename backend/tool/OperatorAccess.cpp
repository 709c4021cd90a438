/*
 * Carries out operator commands either directly on a database core in this process or over HTTP
 * against a running server. Both ways implement OperatorAccess: File passes its calls to a
 * BackendCore under a fixed identity, while Server turns them into requests with a bearer token.
 * FileAccess and ServerAccess build them, and ServerAccess signs in first unless it gets a token
 * file. HTTP requests go through Call, and Refusal turns a failed answer into a message for the
 * operator. In both classes Update writes a changed value back only if the stored one is still the
 * one it read.
 */
#include "tool/OperatorAccess.h"

#include <curl/curl.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "core/ETag.h"
#include "tool/Credentials.h"

namespace Tool {
namespace {

using Json = nlohmann::json;
template <class T>
using Result = Core::Result<T>;

// Keeps only a reference to the core, so the BackendCore must outlive this object. The identity
// goes along with the calls, except for the download in Photo, which goes by the object's own
// token.
class File : public OperatorAccess {
public:
    File(Core::BackendCore& core, Core::Identity who, std::filesystem::path bucket)
        : core(core), who(std::move(who)), bucket(std::move(bucket)) {}

    Result<std::optional<std::string>> Get(const std::string& path) override { return core.Get(who, path); }
    Result<std::string> PendingReviews(const std::string& after, int64_t limit) override {
        return core.PendingReviews(who, after, limit);
    }
    Core::Status Set(const std::string& path, const std::string& json) override { return core.Set(who, path, json); }
    // Reads, changes and writes without holding a lock, and starts over when another write came in
    // between. The change function may therefore run up to 16 times and should do nothing but
    // compute its result. An error from it ends the update with nothing written.
    Result<std::string> Update(const std::string& path, const Change& change) override {
        for (int attempt = 0; attempt < 16; ++attempt) {
            Result<std::optional<std::string>> now = core.Get(who, path);
            if (!now.Ok()) return Result<std::string>::Fail(now.error);
            Result<std::string> changed = change(now.value);
            if (!changed.Ok()) return changed;
            // The tag belongs to the value just read, absent values included. If that was 5 and
            // someone has stored 6 since, the write is refused and the next round hands 6 to
            // change.
            Result<std::string> written = core.SetTagged(who, path, changed.value, Core::ETagOf(now.value));
            if (written.Ok()) return changed;
            if (written.error != Core::etagMismatch) return Result<std::string>::Fail(written.error);
        }
        return Result<std::string>::Fail("the value at " + path + " kept changing; try again");
    }
    Result<std::vector<Core::UserInfo>> Accounts() override { return core.ListAccounts(who); }
    Core::Status SetRole(const std::string& userId, const std::string& role) override {
        return core.SetRole(who, userId, role);
    }
    Result<std::vector<Core::Event>> Events(const std::optional<std::string>& name) override {
        return core.Events(who, name);
    }
    Core::Status LogEvent(const std::string& name, double value, const std::string& paramsJson) override {
        return core.LogEvent(who, name, value, paramsJson);
    }
    Result<Operator> Me() override {
        // Without a user id there is no account to look up, so the operator is returned with an
        // empty e-mail.
        if (who.userId.empty()) return Result<Operator>::Of(Operator{who, ""});
        Result<Core::UserInfo> account = core.AccountOf(who);
        if (!account.Ok()) return Result<Operator>::Fail(account.error);
        return Result<Operator>::Of(Operator{who, account.value.email});
    }
    PhotoLook Photo(const ObjectAddress& object, bool read) override {
        // Made absolute and folded so that the place shown does not depend on the working
        // directory: with bucket ./files seen from /srv, object a.png gives /srv/files/a.png.
        PhotoLook look{std::filesystem::absolute(bucket / object.name).lexically_normal().string(), ""};
        // With read, the core downloads the object and its error becomes the problem. Without it,
        // only the file's presence in the bucket folder is tested.
        if (read) {
            Result<std::string> bytes = core.Download(object.name, object.token);
            if (!bytes.Ok()) look.problem = bytes.error;
        } else if (!std::filesystem::exists(look.place)) {
            look.problem = "missing";
        }
        return look;
    }
    std::string Invocation() const override { return "mealvillaged --db FILE"; }

private:
    Core::BackendCore& core;
    Core::Identity who;
    std::filesystem::path bucket;
};

// When no answer came, status stays 0, so a check for 200 fails too and error tells why.
struct HttpAnswer {
    long status = 0;
    std::string body;
    std::string etag;
    std::string error;  // no answer came
};

// libcurl calls this for each piece of the body as it arrives, so the pieces are appended.
// Returning anything other than the number of bytes received would make libcurl abort the
// transfer.
size_t Collect(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

// Gets one header line per call. Blanks, quotes and the line end are stripped, so ETag: "abc" is
// kept as abc, the form Update sends back in if-match.
size_t Header(char* data, size_t size, size_t count, void* into) {
    std::string line(data, size * count);
    if (line.size() > 5 && (line.compare(0, 5, "ETag:") == 0 || line.compare(0, 5, "etag:") == 0)) {
        std::string value = line.substr(5);
        while (!value.empty() && (value.front() == ' ' || value.front() == '"')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == '"'))
            value.pop_back();
        *static_cast<std::string*>(into) = value;
    }
    return size * count;
}

// Makes one blocking request of at most 60 seconds on a handle of its own. Only a transport
// failure fills error; an HTTP status such as 404 still counts as an answer, so callers must check
// status.
HttpAnswer Call(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                const std::optional<std::string>& body) {
    HttpAnswer answer;
    CURL* easy = curl_easy_init();
    if (!easy) {
        answer.error = "libcurl failed to start";
        return answer;
    }
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    // A header name without a value tells libcurl to leave that header out. Otherwise it may
    // announce a larger body with Expect: 100-continue and wait for the server's go-ahead.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A body set through POSTFIELDS makes libcurl send a POST; the custom method name turns that
    // into a PUT while the body stays.
    if (method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body) {
        // The explicit size keeps a body with a zero byte from being cut short. libcurl does not
        // copy the data, so body must stay unchanged until the transfer is over.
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
    // The list may be freed only after the transfer, because libcurl uses it without copying it.
    curl_slist_free_all(list);
    curl_easy_cleanup(easy);
    return answer;
}

// Encodes a single part of a URL, slashes included: a/b c becomes a%2Fb%20c. A whole path must
// therefore be split before it comes here, as DatabaseUrl does.
std::string Escape(const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

// The text of the server's `error` field, empty when it sent none.
std::string ErrorText(const HttpAnswer& answer) {
    // The last argument turns exceptions off: a body that is not JSON yields a value that is no
    // object, and so an empty text.
    const Json body = Json::parse(answer.body, nullptr, false);
    if (!body.is_object() || !body.contains("error")) return "";
    const Json& error = body["error"];
    if (error.is_string()) return error.get<std::string>();
    // The field comes as a plain string or as an object with a message inside; {"error":
    // {"message": "EMAIL_NOT_FOUND"}} gives EMAIL_NOT_FOUND.
    if (error.is_object() && error.contains("message") && error["message"].is_string()) {
        return error["message"].get<std::string>();
    }
    return "";
}

// Why the server did not do what was asked at `base` (its `/admin/` endpoints when `admin`).
std::string Refusal(const HttpAnswer& answer, const std::string& base, bool admin = false) {
    // The order matters: a missing answer has no status to judge, so it comes first. The special
    // cases follow, then the server's own words, and the bare status only when nothing better is
    // known.
    if (!answer.error.empty()) return "cannot reach the server at " + base + ": " + answer.error;
    if (answer.status == 404 && admin) {
        return "the server at " + base + " serves no admin endpoints; run a newer mealvillaged there";
    }
    const std::string said = ErrorText(answer);
    // Other 401 answers fall through to the server's own text, since signing in again is advised
    // only when the token itself was refused.
    if (answer.status == 401 && said.starts_with("Auth token")) {
        return "the server refused the credential (" + said + "); sign in again";
    }
    if (answer.status == 403 && admin) return "permission denied: only an admin's account does that";
    if (!said.empty()) return said;
    return "the server answered HTTP status " + std::to_string(answer.status);
}

// Why a sign-in failed, in the operator's words.
std::string SignInRefusal(const HttpAnswer& answer, const std::string& base) {
    const std::string said = ErrorText(answer);
    // Only the start is compared, so a code followed by further detail still matches. The shared
    // message does not tell which of the two was wrong.
    if (said.starts_with("INVALID_LOGIN_CREDENTIALS") || said.starts_with("INVALID_PASSWORD") ||
        said.starts_with("EMAIL_NOT_FOUND")) {
        return "the e-mail or the password is wrong";
    }
    if (said.starts_with("TOO_MANY_ATTEMPTS_TRY_LATER")) return "too many failed sign-ins; try again later";
    return Refusal(answer, base);
}

// Expects url without a trailing slash, because the endpoint paths are appended as they are.
// signedIn tells whether the token's session was opened for this object.
class Server : public OperatorAccess {
public:
    Server(std::string url, std::string token, bool signedIn)
        : url(std::move(url)), token(std::move(token)), signedIn(signedIn) {}
    ~Server() override {
        // The session this access opened ends with it; a token from a file stays its owner's.
        if (!signedIn) return;
        // The answer is dropped, as a destructor has no way to return an error. The call blocks,
        // so destroying the object can take as long as a request may.
        Call("POST", url + "/v1/accounts:signOut", {"Content-Type: application/json"}, Json{{"idToken", token}}.dump());
    }
    // A copy would sign out the same session when destroyed and leave the other object with an
    // ended token.
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    Result<std::optional<std::string>> Get(const std::string& path) override {
        const HttpAnswer answer = Call("GET", DatabaseUrl(path), Headers(), std::nullopt);
        if (answer.status != 200) return Result<std::optional<std::string>>::Fail(Refusal(answer, url));
        // The server answers null for a path that holds nothing, which callers get as an empty
        // optional, as they do from File.
        if (answer.body == "null") return Result<std::optional<std::string>>::Of(std::nullopt);
        return Result<std::optional<std::string>>::Of(answer.body);
    }
    Core::Status Set(const std::string& path, const std::string& json) override {
        const HttpAnswer answer = Call("PUT", DatabaseUrl(path), Headers("Content-Type: application/json"), json);
        return answer.status == 200 ? Core::Status::Success() : Core::Status::Fail(Refusal(answer, url));
    }
    Result<std::string> Update(const std::string& path, const Change& change) override {
        // The tag is asked for with this header and lands in now.etag; the PUT below sends it back
        // as its condition.
        HttpAnswer now = Call("GET", DatabaseUrl(path), Headers("X-Firebase-ETag: true"), std::nullopt);
        for (int attempt = 0; attempt < 16; ++attempt) {
            // A 412 passes because it is the refused write of the round before, whose body is the
            // value to try next. A conflict thus costs one more PUT and no new GET.
            if (now.status != 200 && now.status != 412) return Result<std::string>::Fail(Refusal(now, url));
            const std::optional<std::string> value = now.body == "null" ? std::nullopt : std::optional(now.body);
            Result<std::string> changed = change(value);
            if (!changed.Ok()) return changed;
            HttpAnswer written = Call("PUT", DatabaseUrl(path), Headers("if-match: " + now.etag), changed.value);
            if (written.status == 200) return changed;
            now = std::move(written);  // 412 carries the value now and its tag
        }
        return Result<std::string>::Fail("the value at " + path + " kept changing; try again");
    }
    Result<std::string> PendingReviews(const std::string& after, int64_t limit) override {
        std::string query = "?limit=" + std::to_string(limit);
        // Escaped because a character such as & inside the value would otherwise start another
        // query parameter.
        if (!after.empty()) query += "&after=" + Escape(after);
        const HttpAnswer answer = Call("GET", url + "/admin/v1/review/pending" + query, Headers(), std::nullopt);
        if (answer.status != 200) return Result<std::string>::Fail(Refusal(answer, url, true));
        return Result<std::string>::Of(answer.body);
    }
    Result<std::vector<Core::UserInfo>> Accounts() override {
        using R = Result<std::vector<Core::UserInfo>>;
        const HttpAnswer answer = Call("GET", url + "/admin/v1/accounts", Headers(), std::nullopt);
        const Json body = Json::parse(answer.body, nullptr, false);
        // A 200 without the expected list is a failure too, so a wrong kind of answer is not
        // mistaken for a server with no accounts.
        if (answer.status != 200 || !body.is_object() || !body.contains("accounts") || !body["accounts"].is_array()) {
            return R::Fail(Refusal(answer, url, true));
        }
        std::vector<Core::UserInfo> users;
        for (const Json& user : body["accounts"]) {
            if (!user.is_object()) continue;
            // An account sent without a role counts as player, whereas a role that is not a string
            // becomes an empty text.
            users.push_back(Core::UserInfo{Text(user, "id"), Text(user, "email"), Text(user, "displayName"), "",
                                           user.contains("role") ? Text(user, "role") : "player"});
        }
        return R::Of(std::move(users));
    }
    Core::Status SetRole(const std::string& userId, const std::string& role) override {
        const HttpAnswer answer = Call("POST", url + "/admin/v1/role", Headers("Content-Type: application/json"),
                                       Json{{"id", userId}, {"role", role}}.dump());
        return answer.status == 200 ? Core::Status::Success() : Core::Status::Fail(Refusal(answer, url, true));
    }
    Result<std::vector<Core::Event>> Events(const std::optional<std::string>& name) override {
        using R = Result<std::vector<Core::Event>>;
        const std::string query = name ? "?name=" + Escape(*name) : "";
        const HttpAnswer answer = Call("GET", url + "/admin/v1/events" + query, Headers(), std::nullopt);
        const Json body = Json::parse(answer.body, nullptr, false);
        if (answer.status != 200 || !body.is_object() || !body.contains("events") || !body["events"].is_array()) {
            return R::Fail(Refusal(answer, url, true));
        }
        std::vector<Core::Event> events;
        for (const Json& event : body["events"]) {
            if (!event.is_object()) continue;
            Core::Event read;
            read.time = event.value("time", int64_t{0});
            read.name = Text(event, "name");
            read.value = event.value("value", 0.0);
            read.userId = Text(event, "user");
            // Parameters are kept as JSON text, and an event without them gets an empty object so
            // that the text can still be parsed.
            read.params = event.contains("params") ? event["params"].dump() : "{}";
            events.push_back(std::move(read));
        }
        return R::Of(std::move(events));
    }
    Core::Status LogEvent(const std::string& name, double value, const std::string& paramsJson) override {
        Json params = Json::parse(paramsJson, nullptr, false);
        // Text that is not a JSON object is replaced by an empty one, so the event is still sent,
        // but without parameters.
        if (!params.is_object()) params = Json::object();
        const HttpAnswer answer = Call("POST", url + "/events/v1/log", Headers("Content-Type: application/json"),
                                       Json{{"name", name}, {"valueToSum", value}, {"params", params}}.dump());
        return answer.status == 200 ? Core::Status::Success() : Core::Status::Fail(Refusal(answer, url));
    }
    Result<Operator> Me() override {
        const HttpAnswer answer = Call("GET", url + "/admin/v1/me", Headers(), std::nullopt);
        const Json body = Json::parse(answer.body, nullptr, false);
        if (answer.status != 200 || !body.is_object()) return Result<Operator>::Fail(Refusal(answer, url, true));
        // A right counts only when the server sends a JSON true; a missing field or the string
        // "true" gives false.
        const auto flag = [&](const char* key) {
            return body.contains(key) && body[key].is_boolean() && body[key].get<bool>();
        };
        const Core::Identity who{Text(body, "id"), flag("admin"), flag("reviewer")};
        return Result<Operator>::Of(Operator{who, Text(body, "email")});
    }
    PhotoLook Photo(const ObjectAddress& object, bool read) override {
        // Only ever an address of this server, whatever host the stored address names.
        if (object.bucket.empty()) return PhotoLook{"", "not an address of a server's bucket"};
        PhotoLook look;
        // Each part is escaped on its own, so the object name users/7.png becomes users%2F7.png
        // and stays one segment of the path.
        look.place =
            url + "/v0/b/" + Escape(object.bucket) + "/o/" + Escape(object.name) + "?token=" + Escape(object.token);
        // The request has no Authorization header; the object's token in the address stands for
        // it. Without read nothing is requested, and problem stays empty.
        if (read) {
            const HttpAnswer answer = Call("GET", look.place, {}, std::nullopt);
            if (answer.status != 200) look.problem = Refusal(answer, url);
        }
        return look;
    }
    std::string Invocation() const override { return "mealvillaged --server " + url; }

private:
    // Gives an empty text for a missing field or one of another type, where a plain get would
    // throw.
    static std::string Text(const Json& object, const char* key) {
        const auto found = object.find(key);
        return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
    }
    // Escapes the segments one by one so that the slashes between them remain: users/a b becomes
    // users/a%20b.json after the server's address. Empty segments from leading or doubled slashes
    // are dropped.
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
            // Steps over the slash; after the last segment this lies past the end and stops the
            // loop.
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
    bool signedIn;
};

}  // namespace

std::unique_ptr<OperatorAccess> FileAccess(Core::BackendCore& core, Core::Identity who, std::filesystem::path bucket) {
    return std::make_unique<File>(core, std::move(who), std::move(bucket));
}

Result<std::unique_ptr<OperatorAccess>> ServerAccess(const std::string& given, const ServerSignIn& signIn) {
    using R = Result<std::unique_ptr<OperatorAccess>>;
    std::string url = given;
    while (url.ends_with('/')) url.pop_back();
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        return R::Fail("--server takes the server's address, e.g. http://127.0.0.1:8080");
    }
    // Comes before the first request, as libcurl wants its global setup done before handles are
    // made. Repeated calls are allowed.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!signIn.tokenFile.empty()) {
        if (!signIn.email.empty()) return R::Fail("--token-file acts as the token's own account; leave out --as");
        std::ifstream in(signIn.tokenFile);
        std::string token;
        if (!in || !std::getline(in, token) || token.empty()) {
            return R::Fail("cannot read a token from " + signIn.tokenFile);
        }
        // Only the first line of the file is used, and no request is made here, so a token the
        // server refuses shows up at the first command. False keeps the destructor from signing it
        // out.
        return R::Of(std::make_unique<Server>(url, token, false));
    }
    const std::string email =
        signIn.email.empty() ? FromEnvironmentOrTerminal("MV_ADMIN_EMAIL", "e-mail: ", false) : signIn.email;
    // Without an e-mail no password is asked for; the check below then fails on the empty e-mail.
    const std::string password =
        email.empty() ? ""
                      : FromEnvironmentOrTerminal(signIn.passwordVariable.c_str(), "password of " + email + ": ", true);
    if (email.empty() || password.empty()) {
        // With an e-mail given, the password is what is lacking, so the message names the variable
        // to set; otherwise it lists the ways to sign in.
        if (!signIn.email.empty()) {
            return R::Fail("set " + signIn.passwordVariable + " to the password of " + email +
                           ", or type it on a terminal (passwords are never given on the command line)");
        }
        return R::Fail(
            "sign in to the server with MV_ADMIN_EMAIL and MV_ADMIN_PASSWORD, on a terminal, or with "
            "--token-file (never on the command line)");
    }
    const HttpAnswer signedIn =
        Call("POST", url + "/v1/accounts:signInWithPassword", {"Content-Type: application/json"},
             Json{{"email", email}, {"password", password}, {"returnSecureToken", true}}.dump());
    const Json body = Json::parse(signedIn.body, nullptr, false);
    // Tested before the status, so that an unreachable server is not reported as a failed sign-in.
    if (!signedIn.error.empty()) return R::Fail(Refusal(signedIn, url));
    if (signedIn.status != 200 || !body.is_object() || !body.contains("idToken") || !body["idToken"].is_string()) {
        return R::Fail("cannot sign in as " + email + ": " + SignInRefusal(signedIn, url));
    }
    // True hands the new session to the object, whose destructor signs it out.
    return R::Of(std::make_unique<Server>(url, body["idToken"].get<std::string>(), true));
}

}  // namespace Tool
