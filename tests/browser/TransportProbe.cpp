// A page program that lets the browser tests drive the browser transport as the game does:
// the page's script sends one command at a time (mv_probe), the transport's completions
// and notifications run on the frame loop through the completion queue, and each answer
// goes back to the page as JSON (Module.probeAnswer). The profile folder is /profile,
// mounted on IndexedDB by the page before this starts.
#include <emscripten/emscripten.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/BrowserBackend.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"

namespace {

using Json = nlohmann::json;

// State shared by the commands, the call-backs and the frame loop. The results kept here are not
// cleared by reading them, nor by unsubscribing or closing the transport.
struct Probe {
    Engine::CompletionQueue queue;
    Engine::Log log;
    std::unique_ptr<Cloud::BrowserBackend> backend;
    std::map<Cloud::Backend::SubscriptionId, Json> received;  // each subscription's results, in order
    Json written = Json::object();                            // completions of setLater, by key
    Json messages = Json::array();
    std::vector<std::string> logLines;
};

// The one probe of this page: the page's script has no other way to reach it.
Probe* probe = nullptr;

// clang-format off
EM_JS(void, ProbeAnswer, (int request, const char* json), {
    Module.probeAnswer(request, UTF8ToString(json));
});
// clang-format on

void Answer(int request, const Json& answer) { ProbeAnswer(request, answer.dump().c_str()); }

// No user becomes JSON null, so the page can tell "signed out" from an error, which comes under
// its own key.
Json UserJson(const std::optional<Cloud::BackendUser>& user) {
    if (!user) return nullptr;
    return Json{{"id", user->id}, {"email", user->email}, {"displayName", user->displayName}};
}

// Three outcomes stay distinct for the page: "error" for a failed read, "json" with a value, and
// "json" with null when the read succeeded but found nothing.
Json ValueJson(const Cloud::ValueResult& result) {
    if (!result.Ok()) return Json{{"error", result.error}};
    return Json{{"json", result.json ? Json(*result.json) : Json(nullptr)}};
}

// A missing key and a value that is not a string both give empty text, so a number under "path"
// reaches the transport as "" and does not throw here.
std::string Text(const Json& args, const char* key) {
    const auto found = args.find(key);
    return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The page may shorten the waits for a test; a time it leaves out takes the default given here, in
// milliseconds.
void Open(int request, const Json& args) {
    Cloud::BrowserBackendOptions options;
    options.profileFolder = "/profile";
    options.bucket = "mealvillage";
    options.installationId = "browser";
    options.firstRetry = std::chrono::milliseconds(args.value("firstRetryMs", 100));
    options.longestRetry = std::chrono::milliseconds(args.value("longestRetryMs", 1000));
    options.streamSilence = std::chrono::milliseconds(args.value("silenceMs", 5000));
    options.requestTimeout = std::chrono::milliseconds(args.value("timeoutMs", 5000));
    options.pollInterval = std::chrono::milliseconds(args.value("pollMs", 5000));
    // The old transport goes first: in a plain assignment the new one would be opened while the
    // old one still used the same profile folder.
    probe->backend.reset();
    std::string error;
    probe->backend = Cloud::BrowserBackend::Open(options, probe->queue, probe->log, error);
    // A null backend is the sign of failure. It also stays null afterwards, so later commands are
    // told to open the transport first.
    Answer(request, probe->backend ? Json{{"ok", true}} : Json{{"error", error}});
}

// Needs an open transport, which mv_probe checks. The call-backs hold `request` by value because
// they may run on a later frame, when this call has long returned.
void Run(int request, const std::string& op, const Json& args) {
    Cloud::BrowserBackend& backend = *probe->backend;
    auto auth = [request](const Cloud::AuthResult& result) {
        Answer(request, result.Ok() ? Json{{"user", UserJson(result.user)}} : Json{{"error", result.error}});
    };
    auto address = [request](const Cloud::AddressResult& result) {
        Answer(request, result.Ok() ? Json{{"address", result.downloadAddress}} : Json{{"error", result.error}});
    };
    if (op == "signUp") {
        backend.CreateAccount(Text(args, "email"), Text(args, "password"), auth);
    } else if (op == "signIn") {
        backend.SignIn(Text(args, "email"), Text(args, "password"), auth);
    } else if (op == "attachEmail") {
        backend.AttachEmail(Text(args, "currentPassword"), Text(args, "email"), Text(args, "password"), auth);
    } else if (op == "signOut") {
        backend.SignOut();
        Answer(request, Json{{"ok", true}});
    } else if (op == "currentUser") {
        Answer(request, Json{{"user", UserJson(backend.CurrentUser())}});
    } else if (op == "set") {
        // The page gets its answer only when the write completes, so a test that wants to go on
        // with a write still waiting uses setLater.
        backend.Set(Text(args, "path"), Text(args, "json"), [request](const Cloud::BackendStatus& status) {
            Answer(request, status.Ok() ? Json{{"ok", true}} : Json{{"error", status.error}});
        });
    } else if (op == "setLater") {
        // Answers at once; the completion is recorded under "written".
        const std::string key = Text(args, "key");
        // Until the write completes its key is absent from "written", which is how the page sees
        // that it still waits. Two writes under one key leave only the later completion.
        backend.Set(Text(args, "path"), Text(args, "json"), [key](const Cloud::BackendStatus& status) {
            probe->written[key] = status.Ok() ? Json{{"ok", true}} : Json{{"error", status.error}};
        });
        Answer(request, Json{{"ok", true}});
    } else if (op == "written") {
        Answer(request, probe->written);
    } else if (op == "get") {
        backend.GetOnce(Text(args, "path"),
                        [request](const Cloud::ValueResult& result) { Answer(request, ValueJson(result)); });
    } else if (op == "subscribe") {
        // Nothing arrives before Subscribe returns, so the id is known to the call-back.
        auto id = std::make_shared<Cloud::Backend::SubscriptionId>(0);
        *id = backend.Subscribe(Text(args, "path"), [id](const Cloud::ValueResult& result) {
            probe->received[*id].push_back(ValueJson(result));
        });
        // The empty list lets "received" answer before the first result. It is set in the same
        // turn as Subscribe, before a frame can run a call-back, so it can't wipe a result.
        probe->received[*id] = Json::array();
        Answer(request, Json{{"id", *id}});
    } else if (op == "received") {
        // An unknown id gives an empty list, not an error. The type of the default makes the id be
        // read as 64 bits.
        const auto found = probe->received.find(args.value("id", int64_t{0}));
        Answer(request, Json{{"values", found == probe->received.end() ? Json::array() : found->second}});
    } else if (op == "unsubscribe") {
        backend.Unsubscribe(args.value("id", int64_t{0}));
        Answer(request, Json{{"ok", true}});
    } else if (op == "unsent") {
        Answer(request, Json{{"count", backend.UnsentWrites()}});
    } else if (op == "query") {
        backend.QueryChildKeysEqual(
            Text(args, "path"), Text(args, "field"), Text(args, "value"), [request](const Cloud::KeysResult& result) {
                Answer(request, result.Ok() ? Json{{"keys", result.keys}} : Json{{"error", result.error}});
            });
    } else if (op == "upload") {
        const std::string file = "/tmp/upload.bin";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when Upload is called. Each upload command writes the same path and replaces
        // the earlier content.
        std::ofstream(file, std::ios::binary) << Text(args, "bytes");
        backend.Upload(file, Text(args, "name"), address);
    } else if (op == "downloadAddress") {
        backend.GetDownloadAddress(Text(args, "name"), address);
    } else if (op == "register") {
        // The handler is set before the registration starts, so a message that comes right after
        // it has somewhere to go.
        backend.SetMessageHandler([](const Cloud::PushMessage& message) {
            Json data = Json::object();
            for (const auto& [key, value] : message.data) data[key] = value;
            probe->messages.push_back(Json{{"from", message.from},
                                           {"title", message.notification ? message.notification->title : ""},
                                           {"data", data}});
        });
        backend.RegisterInstallation([request](const Cloud::TokenResult& result) {
            Answer(request, result.Ok() ? Json{{"token", result.token}} : Json{{"error", result.error}});
        });
    } else if (op == "messages") {
        Answer(request, Json{{"messages", probe->messages}});
    } else if (op == "logEvent") {
        // The page chooses the name and the number; the one parameter is fixed, which is enough to
        // see a parameter travel.
        backend.LogEvent(Text(args, "name"), args.value("value", 0.0), {{"meal", std::string("lunch")}});
        Answer(request, Json{{"ok", true}});
    } else if (op == "log") {
        Answer(request, Json{{"lines", probe->logLines}});
    } else if (op == "close") {
        // After this, mv_probe refuses every command but "open", even those that only read the
        // probe's own lists, such as "log" and "messages".
        probe->backend.reset();
        Answer(request, Json{{"ok", true}});
    } else {
        // Input that was not a JSON object also ends here when a transport is open, with an empty
        // command name.
        Answer(request, Json{{"error", "no such command: " + op}});
    }
}

void Frame() { probe->queue.RunPending(); }

}  // namespace

int main() {
    // Never deleted: the frame loop and mv_probe go on using it after main has returned.
    probe = new Probe();
    probe->log.AddSink(Engine::StandardErrorSink());
    // The text is only a view, so it is copied into a line such as "level: text" that the page can
    // ask for later.
    probe->log.AddSink([](Engine::LogLevel level, std::string_view text) {
        probe->logLines.push_back(std::string(Engine::LogLevelName(level)) + ": " + std::string(text));
    });
    // The last argument, 0, lets this call return. With 1 it would leave main by a throw, and the
    // page would never hear that the probe is ready.
    emscripten_set_main_loop(Frame, 60, 0);
    // Called last, when the probe exists and frames are set to run; a command sent before this
    // would find a null probe.
    EM_ASM({
        if (Module.onProbeReady) Module.onProbeReady();
    });
    return 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void mv_probe(int request, const char* command) {
    // With exceptions off, text that doesn't parse gives a discarded value, which is not an
    // object; the command then has an empty name and empty arguments, and the page still gets an
    // answer.
    const Json parsed = Json::parse(command ? command : "", nullptr, false);
    const std::string op = parsed.is_object() ? Text(parsed, "op") : std::string();
    const Json args = parsed.is_object() && parsed.contains("args") ? parsed["args"] : Json::object();
    // The only command that works without a transport, so it is handled before the check below.
    if (op == "open") {
        Open(request, args);
        return;
    }
    if (!probe->backend) {
        Answer(request, Json{{"error", "open the transport first"}});
        return;
    }
    // Catches what a command throws at once, for example a text under "id" where a number is read.
    // Call-backs run later from Frame, outside this block.
    try {
        Run(request, op, args);
    } catch (const std::exception& error) {
        Answer(request, Json{{"error", std::string("the command failed: ") + error.what()}});
    }
}
