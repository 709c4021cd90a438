/*
 * Checks how push messages are read from JSON and how event parameters are written to it, each
 * through a table of named cases. Reading has to accept anything, down to broken or empty text,
 * and keep the parts that fit; writing has to keep order and types and still give valid UTF-8.
 */
#include "cloud/BackendJson.h"

#include <gtest/gtest.h>

namespace {

using namespace Cloud;

// An absent channel and an empty one count as different, which the cases below rely on.
// GoogleTest's own templates would not find this operator in the unnamed namespace, so the test
// applies it itself inside EXPECT_TRUE.
bool operator==(const PushNotification& a, const PushNotification& b) {
    return a.title == b.title && a.body == b.body && a.androidChannelId == b.androidChannelId;
}

TEST(BackendJson, PushMessagesReadWhatIsThereAndIgnoreTheRest) {
    struct Case {
        const char* name;
        std::string json;
        PushMessage message;
    };
    // Data values become text, so the number 3 is read as "3". A part of the wrong type counts as
    // missing and does not spoil the rest.
    const std::vector<Case> cases = {
        {"everything",
         R"({"from":"reviewer","link":"https://x.test/a",)"
         R"("notification":{"title":"Reply","body":"Nice lunch","android":{"channel_id":"meals"}},)"
         R"("data":{"quest":"lunch","gift":3}})",
         {"reviewer",
          PushNotification{"Reply", "Nice lunch", std::string("meals")},
          "https://x.test/a",
          {{"gift", "3"}, {"quest", "lunch"}}}},
        {"android part without a channel",
         R"({"notification":{"title":"T","android":{}}})",
         {"", PushNotification{"T", "", std::string("")}, "", {}}},
        {"no android part", R"({"notification":{"body":"B"}})", {"", PushNotification{"", "B", std::nullopt}, "", {}}},
        {"mistyped parts", R"({"from":7,"notification":"text","data":[1,2],"link":null})", {}},
        {"not an object", R"(["from","x"])", {}},
        {"not JSON", "{from", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PushMessage read = ParsePushMessage(c.json);
        EXPECT_EQ(read.from, c.message.from);
        EXPECT_EQ(read.link, c.message.link);
        // Compared first, so that a notification on one side only is a failure and is never
        // dereferenced.
        EXPECT_EQ(read.notification.has_value(), c.message.notification.has_value());
        if (read.notification && c.message.notification) { EXPECT_TRUE(*read.notification == *c.message.notification); }
        EXPECT_EQ(read.data, c.message.data);
    }
}

TEST(BackendJson, EventParametersKeepTheirOrderAndTypes) {
    struct Case {
        const char* name;
        EventParams params;
        std::string json;
    };
    // The keys z, a, n, d are out of alphabetical order on purpose: a JSON object that sorts its
    // keys would fail. The stray byte 0xFF comes out as EF BF BD, the replacement character
    // U+FFFD.
    const std::vector<Case> cases = {
        {"none", {}, "{}"},
        {"every type in order",
         {{"z", std::string("text")}, {"a", true}, {"n", int64_t{-3}}, {"d", 2.5}},
         R"({"z":"text","a":true,"n":-3,"d":2.5})"},
        {"text that is not UTF-8", {{"email", std::string("a\xff@b.c")}}, "{\"email\":\"a\xef\xbf\xbd@b.c\"}"},
    };
    for (const Case& c : cases) EXPECT_EQ(EventParamsJson(c.params), c.json) << c.name;
}

}  // namespace
