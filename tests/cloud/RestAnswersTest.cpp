// What a REST transport reads out of the backend's answers and event streams.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud/RestAnswers.h"

namespace {

using Json = nlohmann::json;

struct EventCase {
    const char* name;
    const char* before;  // the value the stream holds
    const char* event;
    const char* data;
    const char* after;  // nullptr: the event is no change and the value stays
};

TEST(RestAnswers, StreamEventsChangeTheValueTheStreamHolds) {
    // Between them the cases cover replacing, going down a path, making missing objects and
    // leaving the value alone. In a patch, null removes a child: coin 1 and shield 2 patched with
    // coin 3 and shield null leave just coin 3.
    const EventCase cases[] = {
        {"a put at the root replaces all", R"({"coin":1})", "put", R"({"path":"/","data":{"shield":2}})",
         R"({"shield":2})"},
        {"a put below the root replaces that child", R"({"coin":1,"menu":{"a":1}})", "put",
         R"({"path":"/menu/a","data":5})", R"({"coin":1,"menu":{"a":5}})"},
        {"a put into nothing makes the objects on its way", "null", "put", R"({"path":"/a/b","data":1})",
         R"({"a":{"b":1}})"},
        {"a patch sets and removes children", R"({"coin":1,"shield":2})", "patch",
         R"({"path":"/","data":{"coin":3,"shield":null}})", R"({"coin":3})"},
        {"a patch that is no object is no change", R"({"coin":1})", "patch", R"({"path":"/","data":4})", nullptr},
        {"an event without a path is no change", R"({"coin":1})", "put", R"({"data":4})", nullptr},
        {"data that is not JSON is no change", R"({"coin":1})", "put", "{", nullptr},
    };
    for (const EventCase& c : cases) {
        // ApplyStreamEvent changes the value in place and returns whether the event was a change,
        // so each case starts from a freshly parsed value. Where after is nullptr the value is
        // compared with before, which catches an event that was refused but had already changed
        // something.
        Json value = Json::parse(c.before);
        EXPECT_EQ(Cloud::ApplyStreamEvent(value, c.event, c.data), c.after != nullptr) << c.name;
        EXPECT_EQ(value, Json::parse(c.after ? c.after : c.before)) << c.name;
    }
}

TEST(RestAnswers, WhatTheGameSeesDropsEmptyValues) {
    EXPECT_EQ(Cloud::VisibleValue(Json::parse(R"({"coin":1,"menu":{},"friends":[],"x":null})")), R"({"coin":1})");
    // Dropping works from the inside out: without inbox the menu is empty, without menu the root
    // is empty, and an empty root counts as no value.
    EXPECT_EQ(Cloud::VisibleValue(Json::parse(R"({"menu":{"inbox":{}}})")), std::nullopt);
}

TEST(RestAnswers, KeysAndQueryValuesArePercentEncoded) {
    // A '+' left as it is would reach the server as a space.
    EXPECT_EQ(Cloud::PercentEncoded("\"ann+1@example.com\""), "%22ann%2B1%40example.com%22");
    // The slash is encoded too, so a path passed whole would lose its separators.
    EXPECT_EQ(Cloud::PercentEncoded("a b/c"), "a%20b%2Fc");
    // Encoding goes by UTF-8 byte, which makes two escapes of the one letter ë.
    EXPECT_EQ(Cloud::PercentEncoded("Zoë-1_2.~"), "Zo%C3%AB-1_2.~");
}

TEST(RestAnswers, RefusalsAreTheServersOwnWords) {
    Cloud::HttpAnswer plain{401, "", R"({"error":"Permission denied"})", ""};
    Cloud::HttpAnswer accounts{400, "", R"({"error":{"code":400,"message":"EMAIL_EXISTS"}})", ""};
    Cloud::HttpAnswer other{502, "", "<html>bad gateway</html>", ""};
    // The text is looked for first as error itself, then as error.message; a body that is not JSON
    // falls back to the status.
    EXPECT_EQ(Cloud::RefusalOf(plain), "Permission denied");
    EXPECT_EQ(Cloud::RefusalOf(accounts), "EMAIL_EXISTS");
    EXPECT_EQ(Cloud::RefusalOf(other), "the backend answered HTTP status 502");
    EXPECT_TRUE(Cloud::Unreachable(other)) << "a server fault is tried again later";
    EXPECT_FALSE(Cloud::Unreachable(plain));
}

}  // namespace
