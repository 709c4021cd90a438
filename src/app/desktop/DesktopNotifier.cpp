/*
 * Shows notes through the desktop's notification service over D-Bus without holding up the caller.
 * Notify queues a title and body under the mutex and wakes the worker thread, which takes them in
 * order and sends each with the mutex released. The first failure ends the service for this
 * object: the silent flag is set, the queue is emptied, and later notes are dropped on arrival.
 * The one log line about it goes through the runtime's completion queue instead of being written
 * by the worker.
 */
#include "app/desktop/DesktopNotifier.h"

#include <dbus/dbus.h>

#include "engine/CompletionQueue.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace Desktop {

namespace {

// Serves as both the bus name and the interface name of the call.
constexpr const char* Service = "org.freedesktop.Notifications";
constexpr const char* ObjectPath = "/org/freedesktop/Notifications";
// Bounds the wait for a reply, and so how long a send under way can hold up the join in the
// destructor at that step.
constexpr int ReplyMilliseconds = 3000;

// Notification services may read the body as markup.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // One pass over the input, so the ampersands that the replacements bring in are not
        // escaped again.
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Owns the D-Bus error so that its message is freed on every return path; Text copies the message
// out before that.
struct Error {
    DBusError error;
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    std::string Text() const { return dbus_error_is_set(&error) ? error.message : "no answer"; }
};

}  // namespace

// The worker's own connection to the session bus, made at the first note.
struct DesktopNotifier::Bus {
    DBusConnection* connection = nullptr;
    ~Bus() {
        if (!connection) return;
        // A private connection must be closed by its owner before the last reference is dropped.
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }

    // Empty on success, else why the note was not shown.
    std::string Send(const std::string& title, const std::string& body) {
        if (!connection) {
            Error error;
            connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error.error);
            if (!connection) return "no session bus (" + error.Text() + ")";
            // Bus connections by default end the process when the bus goes away; losing it should
            // cost the notes, not the game.
            dbus_connection_set_exit_on_disconnect(connection, FALSE);
        }
        DBusMessage* call = dbus_message_new_method_call(Service, ObjectPath, Service, "Notify");
        if (!call) return "out of memory";
        const char* app = "Meal Village";
        // 0 replaces no earlier note, and the timeout of -1 below leaves the display time to the
        // service.
        const dbus_uint32_t replaces = 0;
        const char* icon = "";
        const std::string markup = Escaped(body);
        const char* summary = title.c_str();
        const char* text = markup.c_str();
        const dbus_int32_t timeout = -1;
        DBusMessageIter args, actions, hints;
        dbus_message_iter_init_append(call, &args);
        // The service reads the arguments by position and type, so this order is fixed, and the
        // empty action and hint arrays have to be there too. The chain stops at the first append
        // that fails.
        bool built = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app) &&
                     dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
                     dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon) &&
                     dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary) &&
                     dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &text) &&
                     dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
                     dbus_message_iter_close_container(&args, &actions) &&
                     dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
                     dbus_message_iter_close_container(&args, &hints) &&
                     dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);
        if (!built) {
            dbus_message_unref(call);
            return "out of memory";
        }
        Error error;
        // An error answer also comes back as null with the error set. The content of a good reply
        // is not used, just that it came.
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(connection, call, ReplyMilliseconds, &error.error);
        dbus_message_unref(call);
        if (!reply) return "no notification service on the session bus (" + error.Text() + ")";
        dbus_message_unref(reply);
        return "";
    }
};

DesktopNotifier::DesktopNotifier(Engine::Runtime& runtime)
    : runtime(runtime), bus(std::make_unique<Bus>()), worker([this] { Run(); }) {}

DesktopNotifier::~DesktopNotifier() {
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep.
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

void DesktopNotifier::Notify(const std::string& title, const std::string& body) {
    {
        std::lock_guard lock(mutex);
        if (silent) return;
        waiting.emplace_back(title, body);
    }
    wake.notify_one();
}

void DesktopNotifier::Run() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        // Tested before the queue, so notes still waiting at shutdown are dropped.
        if (stopping) return;
        const auto [title, body] = std::move(waiting.front());
        waiting.pop_front();
        // Sending may block for seconds; with the lock released, Notify can still queue meanwhile.
        lock.unlock();
        const std::string why = bus->Send(title, body);
        lock.lock();
        if (why.empty() || silent) continue;
        // Nothing will show notes here: say so once, and try no more.
        silent = true;
        waiting.clear();
        // The posted function holds the runtime and a copy of the reason, not this object, so it
        // may run after the notifier is gone.
        Engine::Runtime* frame = &runtime;
        runtime.Completions().Post([frame, why] {
            frame->GetLog().Info("desktop notifications are not shown: " + why + "; reminders show in the game only");
        });
    }
}

}  // namespace Desktop
