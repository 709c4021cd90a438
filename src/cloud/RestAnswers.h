#pragma once
// What a transport speaking the backend's REST protocol (backend/server/PROTOCOL.md) reads
// out of its answers and event streams, apart from how the bytes travel.
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "cloud/HttpTransfers.h"
#include "cloud/JsonMerge.h"
#include "common/PercentEncoding.h"

namespace Cloud {

// The refusal the backend gives when an id token has run out: renew it and ask again.
inline constexpr const char* ExpiredTokenRefusal = "Auth token is expired";

// The server's own words for a refusal: {"error": "text"} or {"error": {"message": "text"}},
// else the status.
std::string RefusalOf(const HttpAnswer& answer);
// Whether the backend cannot take the request now but may later (offline, a fault, busy).
bool Unreachable(const HttpAnswer& answer);
// The answer's body as a value the game reads (SortedJsonText).
JsonText BodyValue(const HttpAnswer& answer);

// A text field of a JSON object; empty when missing or not text.
std::string TextField(const nlohmann::json& object, const char* key);
// Seconds given as a number or as text ("3600"); 0 when missing.
int64_t SecondsField(const nlohmann::json& object, const char* key);

// A stream's "put" or "patch" event, applied to the value the stream holds; false when
// the event's data is no change.
bool ApplyStreamEvent(nlohmann::json& value, const std::string& name, const std::string& dataText);
// The value as the game sees it: empty values dropped, none when nothing is left.
JsonText VisibleValue(nlohmann::json value);

// Percent-encoding of a path key or a query value: everything but A-Z a-z 0-9 - . _ ~.
using Common::PercentEncoded;

}  // namespace Cloud
