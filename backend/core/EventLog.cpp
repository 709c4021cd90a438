/*
 * Writes analytics events to the events table and reads them back in id order. Append checks
 * everything before it touches the store, so a refused event leaves no row, and List returns
 * either the whole selection or an error. Both work through statements prepared by the shared
 * Store.
 */
#include "core/EventLog.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace Core {

Status EventLog::Append(const std::string& name, double value, const std::string& params, int64_t time,
                        const std::string& userId) {
    if (name.empty() || name.size() > 100) return Status::Fail("event name must have 1 to 100 characters");
    for (unsigned char c : name) {
        if (c < 0x20 || c >= 0x7f) return Status::Fail("event name must be printable ASCII");
    }
    if (!std::isfinite(value)) return Status::Fail("event value must be a finite number");
    if (params.size() > 64 * 1024) return Status::Fail("event parameters larger than 64 KiB");
    // Exceptions are turned off, so malformed text yields a discarded value that is not an object
    // and fails the next test. Empty parameters count as "{}".
    const nlohmann::json parsed = nlohmann::json::parse(params.empty() ? std::string("{}") : params, nullptr, false);
    if (!parsed.is_object()) return Status::Fail("event parameters must be a JSON object");

    Result<Statement*> statement =
        store.Prepare("INSERT INTO events (name, value, params, time, user_id) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!statement.Ok()) return Status::Fail(statement.error);
    // The parsed object is written out again, so the stored text is compact JSON and not the
    // caller's own spacing.
    return statement.value->Bind(1, name).BindReal(2, value).Bind(3, parsed.dump()).Bind(4, time).Bind(5, userId).Run();
}

Result<std::vector<Event>> EventLog::List(const std::optional<std::string>& name) {
    using R = Result<std::vector<Event>>;
    Result<Statement*> statement =
        name ? store.Prepare("SELECT id, name, value, params, time, user_id FROM events WHERE name = ?1 ORDER BY id")
             : store.Prepare("SELECT id, name, value, params, time, user_id FROM events ORDER BY id");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    // Only the filtered query has a ?1 to bind.
    if (name) select.Bind(1, *name);
    std::vector<Event> events;
    while (true) {
        Result<bool> row = select.Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        // Columns count from 0 while bound parameters count from 1; the indexes follow the order
        // of both SELECT lists, which must stay alike.
        events.push_back(
            Event{select.Int(0), select.Text(1), select.Real(2), select.Text(3), select.Int(4), select.Text(5)});
    }
    return R::Of(std::move(events));
}

}  // namespace Core
