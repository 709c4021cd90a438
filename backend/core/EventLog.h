#pragma once
// Internal: analytics events, append-only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Store.h"

namespace Core {

struct Event {
    int64_t id = 0;
    std::string name;
    double value = 0;
    std::string params;  // a JSON object
    int64_t time = 0;    // seconds since 1970-01-01 UTC
    std::string userId;  // empty when nobody was signed in
};

class EventLog {
public:
    explicit EventLog(Store& store) : store(store) {}
    // Names: 1 to 100 printable ASCII characters. Parameters: a JSON object of at most 64 KiB.
    Status Append(const std::string& name, double value, const std::string& params, int64_t time,
                  const std::string& userId);
    Result<std::vector<Event>> List(const std::optional<std::string>& name);

private:
    Store& store;
};

}  // namespace Core
