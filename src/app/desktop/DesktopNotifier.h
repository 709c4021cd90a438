#pragma once
// Desktop notifications through the session bus's notification service
// (org.freedesktop.Notifications), sent from a thread of their own so that a slow bus never
// holds up a frame. Where there is no session bus or no notification service, the first
// note says so in one info line (on the frame thread) and the rest go nowhere.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace Engine {
class Runtime;
}

namespace Desktop {

class DesktopNotifier {
public:
    explicit DesktopNotifier(Engine::Runtime& runtime);
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // Any thread; returns at once.
    void Notify(const std::string& title, const std::string& body);

    struct Bus;

private:
    void Run();

    Engine::Runtime& runtime;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<std::string, std::string>> waiting;
    bool stopping = false;
    bool silent = false;  // the service is missing: nothing more is tried
    std::unique_ptr<Bus> bus;
    std::thread worker;
};

}  // namespace Desktop
