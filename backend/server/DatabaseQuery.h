#pragma once
// The read parameters of a database GET: shallow reads and ordered, filtered, limited
// queries of a node's children, applied to the value the caller may read.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Result.h"
#include "server/HttpMessage.h"

namespace Server {

struct DatabaseQuery {
    enum class Order { None, Key, Value, Child };
    Order order = Order::None;
    std::vector<std::string> child;  // Order::Child: the path below each child
    std::optional<nlohmann::ordered_json> startAt, endAt, equalTo;
    std::optional<size_t> limitToFirst, limitToLast;
    bool shallow = false;

    bool Any() const { return shallow || order != Order::None; }
    // The friend search's form: one child field equal to a text, nothing else.
    bool IsFieldEquality() const;
};

// The query of a request's parameters; the error says what is wrong with them.
Core::Result<DatabaseQuery> ParseDatabaseQuery(const HttpRequest& request);

// The value the query answers with: for an ordered query an object of the chosen children in
// their order (empty when nothing matches), for a shallow read the keys with `true`.
nlohmann::ordered_json ApplyDatabaseQuery(const DatabaseQuery& query,
                                          const std::optional<nlohmann::ordered_json>& value);

// A stream's view of each value under the query (StreamSpec::shape): no match is nothing.
std::function<std::shared_ptr<const std::string>(const std::shared_ptr<const std::string>&)> StreamShape(
    DatabaseQuery query);

}  // namespace Server
