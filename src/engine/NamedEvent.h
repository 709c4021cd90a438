#pragma once
// A list of listeners, each bound under the name of the operation it stands for
// ("GuestLogin", "BtnAttack"), so that drivers and tests can find controls by operation.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// Logs a listener's exception on the current runtime's log (standard error without one).
void ReportListenerError(std::string_view listenerName, std::string_view what);

template <class... Args>
class NamedEvent {
public:
    using Handler = std::function<void(Args...)>;

    void AddListener(std::string operationName, Handler handler) {
        if (handler) listeners.push_back({std::move(operationName), std::move(handler)});
    }
    // Removes every listener bound under the name; false when there was none.
    bool RemoveListener(std::string_view operationName) {
        return std::erase_if(listeners, [&](const Listener& l) { return l.name == operationName; }) > 0;
    }
    void RemoveAllListeners() { listeners.clear(); }

    // Operation names in the order the listeners were added.
    std::vector<std::string> Bindings() const {
        std::vector<std::string> names;
        for (const auto& l : listeners) names.push_back(l.name);
        return names;
    }
    bool IsBoundTo(std::string_view operationName) const {
        for (const auto& l : listeners)
            if (l.name == operationName) return true;
        return false;
    }
    size_t ListenerCount() const { return listeners.size(); }

    // Calls the listeners present when the call begins, in order; one that throws is logged
    // and the others still run.
    void Invoke(Args... args) const {
        auto snapshot = listeners;
        for (const auto& l : snapshot) {
            try {
                l.handler(args...);
            } catch (const std::exception& error) { ReportListenerError(l.name, error.what()); } catch (...) {
                ReportListenerError(l.name, "unknown error");
            }
        }
    }

private:
    struct Listener {
        std::string name;
        Handler handler;
    };
    std::vector<Listener> listeners;
};

}  // namespace Engine
