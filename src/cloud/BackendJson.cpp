/*
 * Turns push messages from JSON text into PushMessage, and event parameters into JSON text. Text
 * fields are read through one helper that checks the member's type, so a malformed part leaves its
 * own field empty while the rest is still read.
 */
#include "cloud/BackendJson.h"

#include <nlohmann/json.hpp>

namespace Cloud {
namespace {

std::string Text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

PushMessage ParsePushMessage(const std::string& json) {
    PushMessage message;
    const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_object()) return message;
    message.from = Text(value, "from");
    message.link = Text(value, "link");
    if (const auto note = value.find("notification"); note != value.end() && note->is_object()) {
        PushNotification notification{Text(*note, "title"), Text(*note, "body"), std::nullopt};
        if (const auto android = note->find("android"); android != note->end() && android->is_object()) {
            // An android object without a channel_id still sets this, to an empty string; a
            // missing or mistyped android object leaves it unset.
            notification.androidChannelId = Text(*android, "channel_id");
        }
        message.notification = std::move(notification);
    }
    if (const auto data = value.find("data"); data != value.end() && data->is_object()) {
        for (const auto& [key, item] : data->items()) {
            message.data.emplace_back(key, item.is_string() ? item.get<std::string>() : item.dump());
        }
    }
    return message;
}

std::string EventParamsJson(const EventParams& params) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, value] : params) {
        // A name given twice keeps its first position and takes the later value: a=1, b=2, a=3
        // gives {"a":3,"b":2}.
        std::visit([&, &key = name](const auto& v) { object[key] = v; }, value);
    }
    // Text that is not UTF-8 is replaced, not thrown about: an event is never worth a crash.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Cloud
