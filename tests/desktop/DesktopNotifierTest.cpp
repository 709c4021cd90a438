// Desktop notifications on a session bus of the test's own (dbus-daemon), with a stand-in
// notification service that records what it is asked to show; and on no bus at all.
#include "app/desktop/DesktopNotifier.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/CompletionQueue.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

using namespace std::chrono_literals;

Engine::RuntimeOptions Options() {
    Engine::RuntimeOptions options;
    options.seed = 1;
    return options;
}

// Runs the frame thread's completions until `done` or `limit` has passed.
bool Until(Engine::Runtime& runtime, const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    // The time is counted in sleeps, so the real wait runs somewhat over the limit. Completions
    // run on this thread, and without RunPending their effects, such as log lines, would not
    // appear while waiting.
    for (auto waited = 0ms; waited < limit && !done(); waited += 10ms) {
        runtime.Completions().RunPending();
        std::this_thread::sleep_for(10ms);
    }
    // Runs what was queued since the last round, even when the condition already holds.
    runtime.Completions().RunPending();
    return done();
}

// Points the session bus at `address` for the test, and back afterwards.
struct SessionBusAddress {
    std::string before;
    // Tells an unset variable from an empty one, so the destructor can unset it again.
    bool had;
    explicit SessionBusAddress(const std::string& address) {
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        had = old != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (had) before = old;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SessionBusAddress() {
        if (had)
            setenv("DBUS_SESSION_BUS_ADDRESS", before.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
};

// A session bus of its own, and on it a notification service that answers Notify.
class StandInService {
public:
    // The address is read first and the pid second. If the daemon cannot start, the fields keep
    // their empty values and Started says no, which lets the tests skip.
    StandInService() {
        // With --fork the daemon prints its address and pid, then runs on by itself.
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out) return;
        char line[512] = {};
        // fgets keeps the line end, which is trimmed off the address below; atoi stops at it by
        // itself.
        if (std::fgets(line, sizeof line, out)) address = line;
        if (std::fgets(line, sizeof line, out)) pid = std::atoi(line);
        pclose(out);
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
    }
    // The worker is joined before the bus is ended, so it closes its connection while the daemon
    // still runs. Destroying a thread that is still joinable would end the program.
    ~StandInService() {
        stop = true;
        if (worker.joinable()) worker.join();
        // A pid of 0 or less would make kill signal a whole group of processes.
        if (pid > 0) kill(pid, SIGTERM);
    }

    bool Started() const { return !address.empty() && pid > 0; }
    const std::string& Address() const { return address; }

    // Takes the service's name on the bus and answers its calls on a thread.
    bool Serve() {
        DBusError error;
        dbus_error_init(&error);
        // A private connection is not shared with other libdbus users in this process, such as the
        // notifier under test, so the worker may close it.
        DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
        if (!connection || !dbus_bus_register(connection, &error)) return false;
        const int owned =
            dbus_bus_request_name(connection, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
        dbus_error_free(&error);
        // Without queueing, a name already taken fails at once. The name is owned before Serve
        // returns, so a notifier made afterwards finds the service there.
        if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) return false;
        worker = std::thread([this, connection] {
            // The 50 ms timeout bounds how long the destructor waits for stop to be seen; a lost
            // connection also ends the loop.
            while (!stop && dbus_connection_read_write(connection, 50)) {
                // One read can bring several messages, so the queue is emptied each round. Popping
                // passes ownership, hence the unref.
                while (DBusMessage* call = dbus_connection_pop_message(connection)) {
                    Answer(connection, call);
                    dbus_message_unref(call);
                }
            }
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        });
        return true;
    }

    // Returns a copy made under the lock, as the worker may append at any moment.
    std::vector<std::string> Shown() {
        std::lock_guard lock(mutex);
        return shown;
    }

private:
    void Answer(DBusConnection* connection, DBusMessage* call) {
        // Other traffic, such as the bus's own signals to a new connection, is passed over without
        // a reply.
        if (!dbus_message_is_method_call(call, "org.freedesktop.Notifications", "Notify")) return;
        // These will point into the message, which is released after Answer returns, so the text
        // is copied into a string below.
        const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        dbus_uint32_t replaces = 0;
        DBusError error;
        dbus_error_init(&error);
        // The signature the service expects: susss as a{sv} i.
        const bool read =
            std::string(dbus_message_get_signature(call)) == "susssasa{sv}i" &&
            dbus_message_get_args(call, &error, DBUS_TYPE_STRING, &app, DBUS_TYPE_UINT32, &replaces, DBUS_TYPE_STRING,
                                  &icon, DBUS_TYPE_STRING, &summary, DBUS_TYPE_STRING, &body, DBUS_TYPE_INVALID);
        dbus_error_free(&error);
        {
            std::lock_guard lock(mutex);
            // A malformed call is recorded too, so the count still fills up and the comparison
            // shows what went wrong.
            shown.push_back(read ? std::string(app) + " | " + summary + " | " + body : "unreadable call");
        }
        // Notify returns the id of the note; one fixed id is enough here. Sending takes its own
        // reference, so this one is released afterwards.
        DBusMessage* reply = dbus_message_new_method_return(call);
        const dbus_uint32_t id = 1;
        dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
        dbus_connection_send(connection, reply, nullptr);
        dbus_connection_flush(connection);
        dbus_message_unref(reply);
    }

    std::string address;
    int pid = 0;
    // Atomic because the test's thread sets it while the worker reads it.
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex mutex;
    std::vector<std::string> shown;
};

TEST(DesktopNotifier, TheNotificationServiceShowsEachNote) {
    StandInService service;
    if (!service.Started()) GTEST_SKIP() << "dbus-daemon could not start a session bus here";
    ASSERT_TRUE(service.Serve());
    // Set before the notifier is built, so that it finds this bus and not the desktop's own.
    SessionBusAddress bus(service.Address());
    Engine::Runtime runtime{Options()};
    Engine::LogCapture log(runtime.GetLog());
    {
        Desktop::DesktopNotifier notifier(runtime);
        notifier.Notify("Meal Village", "Time for lunch! Send a photo or a note of your meal.");
        notifier.Notify("Meal Village", "Fish & <chips>");
        // Both notes must arrive before the notifier leaves its scope and is destroyed.
        ASSERT_TRUE(Until(runtime, [&] { return service.Shown().size() == 2; }));
    }
    // The parts are the application name, the title and the body. The body may carry markup under
    // the notification standard, so & and the angle brackets arrive escaped.
    EXPECT_EQ(service.Shown(), (std::vector<std::string>{
                                   "Meal Village | Meal Village | Time for lunch! Send a photo or a note of your meal.",
                                   "Meal Village | Meal Village | Fish &amp; &lt;chips&gt;"}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DesktopNotifier, WithoutAServiceItSaysSoOnceAndStaysSilent) {
    StandInService service;  // a bus, but nobody shows notes on it
    if (!service.Started()) GTEST_SKIP() << "dbus-daemon could not start a session bus here";
    // Two ways to have no service: a bus where nobody owns the name, and an address where no bus
    // listens.
    for (const std::string& address : {service.Address(), std::string("unix:path=/nonexistent/mv-no-bus")}) {
        SCOPED_TRACE(address);
        SessionBusAddress bus(address);
        Engine::Runtime runtime{Options()};
        Engine::LogCapture log(runtime.GetLog());
        Desktop::DesktopNotifier notifier(runtime);
        notifier.Notify("Meal Village", "one");
        ASSERT_TRUE(Until(runtime, [&] { return !log.Lines().empty(); }));
        notifier.Notify("Meal Village", "two");
        // The condition is never true, so completions run for the full 300 ms, giving a second log
        // line time to appear if the second note caused one.
        Until(
            runtime, [] { return false; }, 300ms);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].text.find("desktop notifications are not shown"), std::string::npos)
            << log.Lines()[0].text;
    }
}

}  // namespace
