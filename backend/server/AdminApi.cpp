/*
 * Answers the admin endpoints with JSON. HandleAdmin finds the action in a table, checks the
 * method, then has SignedInOrReply name the caller, and only then runs the handler. The handlers
 * check the form of the input and pass caller.identity to the core, which decides what that caller
 * may do; CoreError turns its refusals into statuses.
 */
#include "server/AdminApi.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "core/DbPath.h"
#include "server/Caller.h"
#include "server/SharedState.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

// The text may quote the request (an unknown endpoint), which need not be UTF-8.
HttpReply Error(int status, const std::string& text) {
    return JsonReply(status, Json{{"error", text}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Sorts core failures by how their text begins: a refusal of rights becomes 403 with a fixed text,
// a storage fault 500 with its detail in the log only. The rest is taken as the caller's mistake
// and quoted with 400.
HttpReply CoreError(const std::string& error, SharedState& state, const HttpRequest& request) {
    if (error.starts_with("permission denied")) return Error(403, "Permission denied");
    if (error.starts_with("database error")) {
        state.Log("500 " + request.method + " " + request.path + ": " + error);
        return Error(500, "Internal error; try again later");
    }
    return Error(400, error);
}

// Returns the caller, or nothing with `reply` filled in. A token can be accepted and still not
// stand for a signed-in caller; the reset then makes the result empty, which is what HandleAdmin
// tests.
std::optional<Caller> SignedInOrReply(const HttpRequest& request, SharedState& state, HttpReply& reply) {
    bool expired = false;
    std::optional<Caller> caller = Authenticate(request, state, expired);
    if (!caller) {
        reply = Error(401, expired ? "Auth token is expired" : "Auth token is invalid");
    } else if (!caller->identity.SignedIn()) {
        reply = Error(401, "sign in first");
        caller.reset();
    }
    return caller;
}

std::optional<Json> ObjectBody(const HttpRequest& request) {
    // Without exceptions a syntax error gives a discarded value, which is not an object. An empty
    // body fails the same way, so it is refused here.
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

// A missing field and one of the wrong type both read as empty, which lets the handlers reject
// them with a single test.
std::string TextField(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

HttpReply Me(const HttpRequest& request, SharedState& state, const Caller& caller) {
    Json me = {{"id", caller.identity.userId},
               {"email", ""},
               {"reviewer", caller.identity.reviewer},
               {"admin", caller.identity.admin}};
    // A signed-in caller may have no user id, and then there is no account to look up; the reply
    // keeps its empty e-mail.
    if (!caller.identity.userId.empty()) {
        Core::Result<Core::UserInfo> account = state.core.AccountOf(caller.identity);
        if (!account.Ok()) return CoreError(account.error, state, request);
        me["email"] = account.value.email;
    }
    return JsonReply(200, me.dump());
}

HttpReply Accounts(const HttpRequest& request, SharedState& state, const Caller& caller) {
    // No role is tested here: the core gets the identity and refuses by an error that CoreError
    // turns into 403.
    Core::Result<std::vector<Core::UserInfo>> accounts = state.core.ListAccounts(caller.identity);
    if (!accounts.Ok()) return CoreError(accounts.error, state, request);
    Json list = Json::array();
    for (const Core::UserInfo& user : accounts.value) {
        list.push_back(
            {{"id", user.id}, {"email", user.email}, {"displayName", user.displayName}, {"role", user.role}});
    }
    return JsonReply(200, Json{{"accounts", std::move(list)}}.dump());
}

HttpReply Role(const HttpRequest& request, SharedState& state, const Caller& caller) {
    std::optional<Json> body = ObjectBody(request);
    // An unreadable body leaves both texts empty, so it ends in the same 400 as a missing field,
    // which shows the expected shape.
    const std::string id = body ? TextField(*body, "id") : std::string();
    const std::string role = body ? TextField(*body, "role") : std::string();
    if (id.empty() || role.empty())
        return Error(400, "the body must be {\"id\": \"<account id>\", \"role\": \"<role>\"}");
    if (Core::Status status = state.core.SetRole(caller.identity, id, role); !status.Ok()) {
        // Must come before CoreError, which would answer an unknown account with 400.
        if (status.error.starts_with("no account")) return Error(404, status.error);
        return CoreError(status.error, state, request);
    }
    return JsonReply(200, "{}");
}

// "2026-12-24" of a moment, moved by the caller's offset from UTC.
std::string DayOf(int64_t seconds, int64_t offsetMinutes) {
    using namespace std::chrono;
    // The offset moves the moment before it is cut into days: 84600 is 23:30 on 1970-01-01, and
    // with an offset of 60 minutes it becomes 88200, which falls on 1970-01-02.
    const int64_t local = seconds + offsetMinutes * 60;
    // Rounds down on both sides of 1970, where plain division would round towards zero. For local
    // -1 it gives -((1 + 86399) / 86400) = -1, so 1969-12-31; -86400 gives -1 as well, its exact
    // first second.
    const int64_t dayNumber = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    const year_month_day date{sys_days{days{dayNumber}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

HttpReply DailyCounts(const HttpRequest& request, SharedState& state, const Caller& caller) {
    int64_t offset = 0;
    if (const std::string* given = request.Query("utcOffsetMinutes")) {
        const auto [end, error] = std::from_chars(given->data(), given->data() + given->size(), offset);
        // The whole text must be used up, so "60x" is refused, and so is "+60", since from_chars
        // takes no plus sign. The range test also keeps the multiplication in DayOf small.
        if (error != std::errc() || end != given->data() + given->size() || offset < -14 * 60 || offset > 14 * 60) {
            return Error(400, "utcOffsetMinutes must be a whole number of minutes from -840 to 840");
        }
    }
    Core::Result<std::vector<Core::Event>> events = state.core.Events(caller.identity, std::nullopt);
    if (!events.Ok()) return CoreError(events.error, state, request);
    // The map sorts by day, then by name, and the year-first text makes that the order of time. A
    // new key starts at zero, so two "login" events on one day end as a single entry with count 2.
    std::map<std::tuple<std::string, std::string>, int64_t> counts;
    for (const Core::Event& event : events.value) ++counts[{DayOf(event.time, offset), event.name}];
    Json list = Json::array();
    for (const auto& [key, count] : counts) {
        list.push_back({{"day", std::get<0>(key)}, {"name", std::get<1>(key)}, {"count", count}});
    }
    return JsonReply(200, Json{{"counts", std::move(list)}}.dump());
}

HttpReply EventList(const HttpRequest& request, SharedState& state, const Caller& caller) {
    std::optional<std::string> name;
    // Without the parameter the name stays unset, which asks for events of every name; an empty
    // "name=" is still passed on as a name.
    if (const std::string* given = request.Query("name")) name = *given;
    Core::Result<std::vector<Core::Event>> events = state.core.Events(caller.identity, name);
    if (!events.Ok()) return CoreError(events.error, state, request);
    Json list = Json::array();
    for (const Core::Event& event : events.value) {
        // Params are stored as JSON text and are parsed so that they nest in the reply as an
        // object, not as a quoted string. Text that does not parse becomes {}, because a discarded
        // value would dump as something that is not JSON.
        Json params = Json::parse(event.params, nullptr, false);
        if (params.is_discarded()) params = Json::object();
        list.push_back({{"time", event.time},
                        {"name", event.name},
                        {"value", event.value},
                        {"user", event.userId},
                        {"params", std::move(params)}});
    }
    return JsonReply(200, Json{{"events", std::move(list)}}.dump());
}

// The message goes to the installations that registered for the account (the push
// registry), never to a token a player's own record names: that record is the player's to
// write, so it could point at anyone's device.
HttpReply Push(const HttpRequest& request, SharedState& state, const Caller& caller) {
    std::optional<Json> body = ObjectBody(request);
    const std::string playerId = body ? TextField(*body, "playerId") : std::string();
    const auto message = body ? body->find("message") : Json::iterator{};
    // The order of the tests matters: without a body `message` is an empty iterator, and
    // body->end() may be evaluated only once !body has been ruled out.
    if (!body || playerId.empty() || message == body->end() || !message->is_object()) {
        return Error(400, "the body must be {\"playerId\": \"<id>\", \"message\": {...}}");
    }
    // The id has to be a valid database key; checking it first lets the reply say what is wrong
    // with it.
    if (Core::Status key = Core::ValidateKey(playerId); !key.Ok()) return Error(400, "bad player id: " + key.error);
    Core::Result<size_t> sent = state.core.QueuePushToAccount(caller.identity, playerId, message->dump());
    if (!sent.Ok()) return CoreError(sent.error, state, request);
    // Zero means that nothing was queued, which the sender must hear about. The success reply says
    // that the message was queued, not that it arrived.
    if (sent.value == 0) {
        return Error(404,
                     "the player " + playerId + " has no push registration yet (it comes with a sign-in on a device)");
    }
    return JsonReply(200, "{}");
}

// The reviewers' queue a page at a time (BackendCore::PendingReviews).
HttpReply ReviewPending(const HttpRequest& request, SharedState& state, const Caller& caller) {
    int64_t limit = 100;
    if (const std::string* given = request.Query("limit")) {
        // The limit stays 100 unless the query gives one, and the text has to be a number to its
        // last character: "20" passes, "20a" does not.
        const auto [end, error] = std::from_chars(given->data(), given->data() + given->size(), limit);
        if (error != std::errc() || end != given->data() + given->size()) {
            return Error(400, "limit must be a whole number of submissions");
        }
    }
    const std::string* after = request.Query("after");
    Core::Result<std::string> page = state.core.PendingReviews(caller.identity, after ? *after : std::string(), limit);
    if (!page.Ok()) return CoreError(page.error, state, request);
    // The core delivers the page as finished JSON text, so it goes out without being parsed again.
    return JsonReply(200, std::move(page.value));
}

}  // namespace

HttpReply HandleAdmin(const HttpRequest& request, SharedState& state, const std::string& action) {
    // One row for each action. Handlers share a signature so that plain function pointers fit in a
    // constexpr table; a new endpoint needs its function and a row here.
    struct Endpoint {
        const char* action;
        const char* method;
        HttpReply (*handle)(const HttpRequest&, SharedState&, const Caller&);
    };
    static constexpr Endpoint endpoints[] = {
        {"me", "GET", Me},
        {"accounts", "GET", Accounts},
        {"role", "POST", Role},
        {"events/daily", "GET", DailyCounts},
        {"events", "GET", EventList},
        {"push", "POST", Push},
        {"review/pending", "GET", ReviewPending},
    };
    for (const Endpoint& endpoint : endpoints) {
        // The whole action is compared, so "events" does not catch "events/daily" and the order of
        // the rows is free.
        if (action != endpoint.action) continue;
        // Tested before sign-in, so a wrong method is answered 405 even without a token, and the
        // handlers can count on the method of their row.
        if (request.method != endpoint.method) {
            HttpReply reply = Error(405, std::string("use ") + endpoint.method);
            reply.headers.emplace_back("Allow", endpoint.method);
            return reply;
        }
        HttpReply refused;
        std::optional<Caller> caller = SignedInOrReply(request, state, refused);
        if (!caller) return refused;
        return endpoint.handle(request, state, *caller);
    }
    return Error(404, "no admin endpoint " + action);
}

}  // namespace Server
