/*
 * Turns the game's records into JSON text and back. Both directions run over the same per-type
 * tables: Fields and Extras hand each key and member to a callable, so writer and reader agree on
 * the names. ToJson goes through Dump to the Write overloads, which recurse into lists and nested
 * records; FromJson parses the text and lets a Reader walk the tables until the first mismatch. A
 * new field belongs in its type's table; a new record type needs a Fields overload and, to be
 * converted on its own, a MV_RECORD_JSON line.
 */
#include "records/RecordJson.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace {

using Ordered = nlohmann::ordered_json;
using Json = nlohmann::json;

// Accepts T both const and not, so one table serves the writer, which passes a const record, and
// the reader, which passes one to fill.
template <class R, class T>
concept RecordOf = std::is_same_v<std::remove_const_t<R>, T>;

// Each record's fields in declaration order, which is also their order in JSON.
template <class R, class F>
requires RecordOf<R, Building>
void Fields(R& r, F&& f) {
    f("name", r.name);
    f("level", r.level);
    f("brokenness", r.brokenness);
}
template <class R, class F>
requires RecordOf<R, Area>
void Fields(R& r, F&& f) {
    f("name", r.name);
    f("buildings", r.buildings);
}
template <class R, class F>
requires RecordOf<R, Revenge>
void Fields(R& r, F&& f) {
    f("playerName", r.playerName);
    f("playerId", r.playerId);
    f("attackTime", r.attackTime);
}
template <class R, class F>
requires RecordOf<R, UnreadMessages>
void Fields(R& r, F&& f) {
    f("message", r.message);
    f("link", r.link);
}
template <class R, class F>
requires RecordOf<R, Inbox>
void Fields(R& r, F&& f) {
    f("unreadCount", r.unreadCount);
    f("unreadMessages", r.unreadMessages);
}
template <class R, class F>
requires RecordOf<R, Menu>
void Fields(R& r, F&& f) {
    f("revenge", r.revenge);
    f("inbox", r.inbox);
}
template <class R, class F>
requires RecordOf<R, Friend>
void Fields(R& r, F&& f) {
    f("playerName", r.playerName);
    f("playerId", r.playerId);
    f("PPURL", r.PPURL);
}
template <class R, class F>
requires RecordOf<R, PlayerData>
void Fields(R& r, F&& f) {
    f("areas", r.areas);
    f("coin", r.coin);
    f("playerName", r.playerName);
    f("playerId", r.playerId);
    f("areaLevel", r.areaLevel);
    f("charge", r.charge);
    f("shield", r.shield);
    f("energy", r.energy);
    f("star", r.star);
    f("PPURL", r.PPURL);
    f("menu", r.menu);
    f("friends", r.friends);
}
template <class R, class F>
requires RecordOf<R, Gifts>
void Fields(R& r, F&& f) {
    f("type", r.type);
    f("amount", r.amount);
}
template <class R, class F>
requires RecordOf<R, QuestSubmission>
void Fields(R& r, F&& f) {
    f("time", r.time);
    f("submissionId", r.submissionId);
    f("text", r.text);
    f("imageUrl", r.imageUrl);
    f("pending", r.pending);
}
template <class R, class F>
requires RecordOf<R, QuestUnseenReplies>
void Fields(R& r, F&& f) {
    f("time", r.time);
    f("submissionId", r.submissionId);
    f("text", r.text);
    f("gift", r.gift);
    f("firebase_anchor", r.firebase_anchor);
}
template <class R, class F>
requires RecordOf<R, ChildQuest>
void Fields(R& r, F&& f) {
    f("pendingSubmissions", r.pendingSubmissions);
    f("allSubmissions", r.allSubmissions);
    f("unseenReplies", r.unseenReplies);
    f("firebase_anchor", r.firebase_anchor);
}
template <class R, class F>
requires RecordOf<R, PlayerQuestData>
void Fields(R& r, F&& f) {
    f("breakfast", r.breakfast);
    f("lunch", r.lunch);
    f("dinner", r.dinner);
    f("firebase_anchor", r.firebase_anchor);
}
template <class R, class F>
requires RecordOf<R, MealStreak>
void Fields(R& r, F&& f) {
    f("current", r.current);
    f("best", r.best);
    f("lastMealTime", r.lastMealTime);
    f("lastOffset", r.lastOffset);
    f("bonusesPaid", r.bonusesPaid);
}
template <class R, class F>
requires RecordOf<R, MealReminder>
void Fields(R& r, F&& f) {
    f("meal", r.meal);
    f("on", r.on);
    f("hour", r.hour);
    f("minute", r.minute);
}
template <class R, class F>
requires RecordOf<R, StreakBonus>
void Fields(R& r, F&& f) {
    f("days", r.days);
    f("coin", r.coin);
}
template <class R, class F>
requires RecordOf<R, ChildQuestConstants>
void Fields(R& r, F&& f) {
    f("name", r.name);
    f("body", r.body);
    f("gift", r.gift);
}
template <class R, class F>
requires RecordOf<R, QuestConstants>
void Fields(R& r, F&& f) {
    f("breakfast", r.breakfast);
    f("lunch", r.lunch);
    f("dinner", r.dinner);
}
template <class R, class F>
requires RecordOf<R, Token>
void Fields(R& r, F&& f) {
    f("playerId", r.playerId);
    f("token", r.token);
}
template <class R, class F>
requires RecordOf<R, Activities>
void Fields(R& r, F&& f) {
    f("playerId", r.playerId);
    f("dateTime", r.dateTime);
}

// Fields added after a record's first stored shape, after its others: written only when set.
template <class R, class F>
void Extras(R&, F&&) {}
// The constrained overloads win over the empty fallback above for their own type; other records
// have no extras. A member listed here must be an optional, since the writer tests whether it is
// set.
template <class R, class F>
requires RecordOf<R, PlayerQuestData>
void Extras(R& r, F&& f) {
    f("streak", r.streak);
    f("reminders", r.reminders);
}
template <class R, class F>
requires RecordOf<R, QuestConstants>
void Extras(R& r, F&& f) { f("streakBonus", r.streakBonus); }
template <class R, class F>
requires RecordOf<R, ChildQuest>
void Extras(R& r, F&& f) { f("pastReplies", r.pastReplies); }

// A type counts as a record when a Fields overload accepts it. This keeps the record overloads of
// Write and Read apart from those for texts, numbers and lists, and turns a type without a table
// into a compile error.
template <class T>
concept Record = requires(T& r) {
    Fields(r, [](const char*, auto&) {});
};

// ---- writing ----

Ordered Write(double value) {
    // Whole coins print as integers; JSON cannot hold NaN or infinity, which would print as null.
    if (!std::isfinite(value)) return 0;
    // Below 2^53 every whole double converts to int64_t without loss: 2000.0 prints as 2000, while
    // 0.5 and larger values stay doubles.
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) { return static_cast<int64_t>(value); }
    return value;
}
Ordered Write(int32_t value) { return value; }
Ordered Write(int64_t value) { return value; }
Ordered Write(bool value) { return value; }
Ordered Write(const std::string& value) { return value; }
// An unset text is written as "" and reads back as set but empty, so code using a record has to
// treat both as nothing there.
Ordered Write(const std::optional<std::string>& value) { return value ? *value : std::string(); }

// Declared ahead because the list and optional overloads below call it for their elements, and
// ordinary lookup from a template sees only what was declared before it.
template <Record T>
Ordered Write(const T& record);

// An unset list is written as [], so after a round trip it is a set, empty list.
template <class T>
Ordered Write(const std::optional<std::vector<T>>& list) {
    Ordered array = Ordered::array();
    if (list) {
        for (const T& element : *list) array.push_back(Write(element));
    }
    return array;
}

// An unset nested record is written out in full with its default values, and so reads back as set.
template <Record T>
Ordered Write(const std::optional<T>& record) {
    return record ? Write(*record) : Write(T{});
}

template <Record T>
Ordered Write(const T& record) {
    Ordered object = Ordered::object();
    // The ordered JSON type keeps keys as inserted, so the order of the Fields calls is the order
    // in the text.
    Fields(record, [&](const char* key, const auto& field) { object[key] = Write(field); });
    // An unset extra leaves no key at all, unlike an unset member of Fields. A set but empty list
    // is still written, as [].
    Extras(record, [&](const char* key, const auto& field) {
        if (field) object[key] = Write(field);
    });
    return object;
}

// ---- reading ----

const char* TypeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number with a fraction";
        default:
            return "an unsupported value";
    }
}

// Fills records from parsed JSON. Each Read returns false on a mismatch and leaves the reason in
// error; callers pass the false upward without going on, so error describes the first problem met.
class Reader {
public:
    std::string error;

    // Stores a JSON number in Int only if it fits exactly; otherwise fails and leaves out
    // untouched. The parser's three number kinds are checked apart because each needs its own
    // range test.
    template <class Int>
    bool ReadInteger(const Json& value, Int& out, const std::string& field) {
        constexpr auto low = std::numeric_limits<Int>::min();
        constexpr auto high = std::numeric_limits<Int>::max();
        // Tested first because is_number_integer is also true for unsigned values:
        // 18446744073709551615 read as int64_t would turn into -1 and pass the range check.
        if (value.is_number_unsigned()) {
            const uint64_t number = value.get<uint64_t>();
            if (number > static_cast<uint64_t>(high)) return Fail(field, "a whole number in range", value);
            out = static_cast<Int>(number);
            return true;
        }
        if (value.is_number_integer()) {
            const int64_t number = value.get<int64_t>();
            if (number < low || number > high) return Fail(field, "a whole number in range", value);
            out = static_cast<Int>(number);
            return true;
        }
        // Databases speaking JavaScript numbers may hand back 3.0 for 3.
        if (value.is_number_float()) {
            // For int32_t, 3.0 gives 3, while 3.5 and 2147483648.0 are refused. For int64_t the
            // limit comes to 2^63, which is refused as well. The test has to precede the cast,
            // since casting an out-of-range double is undefined.
            const double number = value.get<double>();
            // high + 1 is a power of two, exact as a double; high itself is not for 64 bits.
            if (std::trunc(number) != number || number < static_cast<double>(low) ||
                number >= static_cast<double>(high) + 1.0) {
                return Fail(field, "a whole number in range", value);
            }
            out = static_cast<Int>(number);
            return true;
        }
        return Fail(field, "an integer", value);
    }

    bool Read(const Json& value, int32_t& out, const std::string& field) { return ReadInteger(value, out, field); }
    bool Read(const Json& value, int64_t& out, const std::string& field) { return ReadInteger(value, out, field); }

    bool Read(const Json& value, double& out, const std::string& field) {
        // Whole numbers are accepted too, as Write prints 2000.0 without a fraction.
        if (!value.is_number()) return Fail(field, "a number", value);
        out = value.get<double>();
        return true;
    }

    bool Read(const Json& value, bool& out, const std::string& field) {
        // 0 and 1 are not taken for a bool.
        if (!value.is_boolean()) return Fail(field, "true or false", value);
        out = value.get<bool>();
        return true;
    }

    bool Read(const Json& value, std::string& out, const std::string& field) {
        if (!value.is_string()) return Fail(field, "a string", value);
        out = value.get<std::string>();
        return true;
    }

    bool Read(const Json& value, std::optional<std::string>& out, const std::string& field) {
        std::string text;
        if (!Read(value, text, field)) return false;
        out = std::move(text);
        return true;
    }

    template <class T>
    bool Read(const Json& value, std::optional<std::vector<T>>& out, const std::string& field) {
        if (!value.is_array()) return Fail(field, "an array", value);
        // Built aside and moved into out at the end, so a bad element leaves out as it was.
        std::vector<T> list;
        list.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            // A null element keeps its place with default values, so the elements after it keep
            // their index.
            T element{};
            // A hole left in an array reads as a new element rather than failing the record.
            if (!value[i].is_null() && !Read(value[i], element, field + "[" + std::to_string(i) + "]")) {
                return false;
            }
            list.push_back(std::move(element));
        }
        out = std::move(list);
        return true;
    }

    template <Record T>
    bool Read(const Json& value, std::optional<T>& out, const std::string& field) {
        // The optional is set only after the whole record has been read; on failure it stays as it
        // was.
        T record{};
        if (!Read(value, record, field)) return false;
        out = std::move(record);
        return true;
    }

    // Fills the record member by member, so on failure it may be partly filled. Callers read into
    // a local and discard it then.
    template <Record T>
    bool Read(const Json& value, T& record, const std::string& field) {
        if (!value.is_object()) return Fail(field, "an object", value);
        // The tables cannot be left halfway, so after a failure the remaining calls return at
        // once. Without this a later good field would set ok back to true.
        bool ok = true;
        const auto readField = [&](const char* key, auto& member) {
            if (!ok) return;
            // The lookup goes from member to key: keys that no table names are ignored, and are
            // gone if the record is written again.
            const auto found = value.find(key);
            // null is how some databases spell "nothing here": the field keeps its default.
            if (found == value.end() || found->is_null()) return;
            // Builds the path shown in errors: the id of the third friend is reported as
            // friends[2].playerId. The outermost record has an empty path, so its keys get no
            // leading dot.
            ok = Read(*found, member, field.empty() ? std::string(key) : field + "." + key);
        };
        Fields(record, readField);
        Extras(record, readField);
        return ok;
    }

private:
    // Names the place, the expected kind and the kind found, not the value itself: a text in coin
    // gives field "coin": expected a number, got a string. Returns false so callers can return it
    // directly.
    bool Fail(const std::string& field, const char* expected, const Json& got) {
        error = "field \"" + (field.empty() ? std::string("(record)") : field) + "\": expected " + expected + ", got " +
                TypeName(got);
        return false;
    }
};

// True for an empty text as well; the four characters are the whitespace JSON allows.
bool IsBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

template <class T>
std::string Dump(const T& record) {
    // Texts typed by a player may hold broken UTF-8, which JSON cannot carry: replaced, not thrown.
    return Write(record).dump(-1, ' ', false, Ordered::error_handler_t::replace);
}

}  // namespace

// Has three outcomes: blank text or a bare null fills in neither record nor error, bad JSON or a
// mismatched field fills in error, and anything else fills in record. Parse errors are caught here
// and do not reach the caller.
template <class T>
ReadResult<T> FromJson(std::string_view json) {
    ReadResult<T> result;
    if (IsBlank(json)) return result;
    Json parsed;
    try {
        parsed = Json::parse(json);
    } catch (const Json::exception& e) {
        result.error = std::string("not valid JSON: ") + e.what();
        return result;
    }
    if (parsed.is_null()) return result;
    Reader reader;
    // Handed to the result only when complete, so a failed read never exposes a half-filled
    // record.
    T record{};
    if (!reader.Read(parsed, record, "")) {
        result.error = reader.error;
        return result;
    }
    result.record = std::move(record);
    return result;
}

// FromJson's body is visible only here, so each type is instantiated explicitly; calling it for a
// type not listed below compiles against the header but does not link.
#define MV_RECORD_JSON(T)                                        \
    std::string ToJson(const T& record) { return Dump(record); } \
    template ReadResult<T> FromJson<T>(std::string_view json);

MV_RECORD_JSON(PlayerData)
MV_RECORD_JSON(Area)
MV_RECORD_JSON(Building)
MV_RECORD_JSON(Menu)
MV_RECORD_JSON(Friend)
MV_RECORD_JSON(Revenge)
MV_RECORD_JSON(Inbox)
MV_RECORD_JSON(UnreadMessages)
MV_RECORD_JSON(PlayerQuestData)
MV_RECORD_JSON(ChildQuest)
MV_RECORD_JSON(QuestSubmission)
MV_RECORD_JSON(QuestUnseenReplies)
MV_RECORD_JSON(Gifts)
MV_RECORD_JSON(QuestConstants)
MV_RECORD_JSON(ChildQuestConstants)
MV_RECORD_JSON(MealStreak)
MV_RECORD_JSON(MealReminder)
MV_RECORD_JSON(StreakBonus)
MV_RECORD_JSON(Token)
MV_RECORD_JSON(Activities)
