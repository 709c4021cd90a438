#pragma once
// The JSON forms of Backend.h's values that every transport shares with the backend.
#include <string>

#include "cloud/Backend.h"

namespace Cloud {

// A push message as the backend delivers it:
//   {"from", "link", "notification": {"title", "body", "android": {"channel_id"}}, "data": {…}}
// Missing or mistyped parts read as empty; a data value that is not text keeps its JSON
// text. Anything but an object reads as an empty message.
PushMessage ParsePushMessage(const std::string& json);

// An event's parameters as one JSON object, in their order; bytes that are not UTF-8 become
// U+FFFD.
std::string EventParamsJson(const EventParams& params);

}  // namespace Cloud
