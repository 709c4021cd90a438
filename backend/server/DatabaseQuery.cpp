/*
 * Turns the query parameters of a read into a DatabaseQuery and runs it over a JSON value.
 * ParseDatabaseQuery refuses bad combinations, and the later steps rely on that: key order, for
 * example, reads its bounds as strings unchecked. ApplyDatabaseQuery lists the children with the
 * value each is ordered by, drops those outside the bounds, sorts, and then cuts to the limit.
 * StreamShape wraps the same steps for a stream and remembers the last text, so that changes
 * outside the query's result can be told from real ones.
 */
#include "server/DatabaseQuery.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "core/DbPath.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;
using R = Core::Result<DatabaseQuery>;

// Keys that are 32-bit integers sort first, by number; the rest after them, as text.
std::optional<int64_t> KeyNumber(const std::string& key) {
    // The longest 32-bit integer, "-2147483648", has 11 characters.
    if (key.empty() || key.size() > 11) return std::nullopt;
    // Keys such as "07", "-" and "-05" count as text. Each number thus has one spelling, and two
    // different keys never compare as equal.
    if (key != "0" && (key[0] == '0' || (key[0] == '-' && (key.size() == 1 || key[1] == '0')))) return std::nullopt;
    if (key == "-0") return std::nullopt;
    int64_t number = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    // The whole key must be consumed, so "12a" is text; so is "2147483648", one past the range
    // checked next.
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
    return number;
}

// Gives "9", "10", "a" in that order, where plain text order would put "10" before "9".
int CompareKeys(const std::string& a, const std::string& b) {
    const std::optional<int64_t> na = KeyNumber(a), nb = KeyNumber(b);
    if (na && nb) return *na < *nb ? -1 : *na > *nb ? 1 : 0;
    if (na || nb) return na ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

// null, false, true, numbers, texts, then objects (arrays are objects by index).
int Rank(const Json& value) {
    if (value.is_null()) return 0;
    // False and true get ranks of their own, so CompareValues orders them without a branch for
    // booleans.
    if (value.is_boolean()) return value.get<bool>() ? 2 : 1;
    if (value.is_number()) return 3;
    if (value.is_string()) return 4;
    return 5;
}

int CompareValues(const Json& a, const Json& b) {
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 3) {
        // Integers and fractions compare as doubles, so 1 and 1.0 are equal.
        const double da = a.get<double>(), db = b.get<double>();
        return da < db ? -1 : da > db ? 1 : 0;
    }
    if (ra == 4) {
        const std::string& sa = a.get_ref<const std::string&>();
        const std::string& sb = b.get_ref<const std::string&>();
        return sa < sb ? -1 : sa > sb ? 1 : 0;
    }
    // Nulls, equal booleans and any two objects or arrays tie here; Compare then decides by key.
    return 0;
}

// `value` points into the JSON being queried, which must outlive the child; `ordered` is a copy.
struct Child {
    std::string key;
    const Json* value;
    Json ordered;  // what the order compares
};

Json OrderedBy(const DatabaseQuery& query, const std::string& key, const Json& value) {
    switch (query.order) {
        case DatabaseQuery::Order::Key:
            return key;
        case DatabaseQuery::Order::Value:
            return value;
        case DatabaseQuery::Order::Child: {
            const Json* node = &value;
            // Follows the segments of orderBy down from the child. A missing step gives null, so a
            // child without the field is still listed, and sorts first.
            for (const std::string& segment : query.child) {
                if (!node->is_object()) return nullptr;
                const auto found = node->find(segment);
                if (found == node->end()) return nullptr;
                node = &*found;
            }
            return *node;
        }
        case DatabaseQuery::Order::None:
            break;
    }
    return nullptr;
}

// The order of two children; ties are broken by key.
int Compare(const DatabaseQuery& query, const Json& a, const std::string& keyA, const Json& b,
            const std::string& keyB) {
    // In key order OrderedBy has returned the keys themselves, so `a` and `b` hold them already
    // and no tie-break is needed.
    if (query.order == DatabaseQuery::Order::Key)
        return CompareKeys(a.get_ref<const std::string&>(), b.get_ref<const std::string&>());
    if (const int order = CompareValues(a, b); order != 0) return order;
    return CompareKeys(keyA, keyB);
}

// Where a bound sits against a child: by its value only, so every child with the bound's
// value is inside it.
int AgainstBound(const DatabaseQuery& query, const Json& ordered, const Json& bound) {
    // With startAt=3, children valued 3, 3 and 5 all stay. Including keys, as Compare does, would
    // split children of equal value.
    if (query.order == DatabaseQuery::Order::Key) {
        return CompareKeys(ordered.get_ref<const std::string&>(), bound.get_ref<const std::string&>());
    }
    return CompareValues(ordered, bound);
}

std::optional<Json> Parameter(const HttpRequest& request, const char* name, std::string& error) {
    const std::string* text = request.Query(name);
    if (!text) return std::nullopt;
    // Parsing without exceptions gives a discarded value for bad text, such as a word without
    // quotes. The text "null" gives a present optional that holds null, which differs from no
    // parameter: equalTo=null finds children without the field.
    Json value = Json::parse(*text, nullptr, false);
    if (value.is_discarded() || value.is_structured()) {
        error = std::string(name) + " must be a JSON number, boolean, string or null, for example " + name +
                "=\"a\" or " + name + "=3";
        return std::nullopt;
    }
    return value;
}

std::optional<size_t> Limit(const HttpRequest& request, const char* name, std::string& error) {
    const std::string* text = request.Query(name);
    if (!text) return std::nullopt;
    size_t limit = 0;
    const auto [end, failed] = std::from_chars(text->data(), text->data() + text->size(), limit);
    // Refuses 0, signs, trailing characters such as "5x", and numbers too large for size_t.
    if (failed != std::errc() || end != text->data() + text->size() || limit == 0) {
        error = std::string(name) + " must be a positive integer";
        return std::nullopt;
    }
    return limit;
}

}  // namespace

bool DatabaseQuery::IsFieldEquality() const {
    // Read answers this form with bare keys from a lookup by one field and one text, which has no
    // place for bounds or limits; hence each of them must be absent.
    return order == Order::Child && child.size() == 1 && equalTo && equalTo->is_string() && !startAt && !endAt &&
           !limitToFirst && !limitToLast && !shallow;
}

Core::Result<DatabaseQuery> ParseDatabaseQuery(const HttpRequest& request) {
    DatabaseQuery query;
    std::string error;
    if (const std::string* shallow = request.Query("shallow")) {
        if (*shallow != "true" && *shallow != "false") return R::Fail("shallow must be true or false");
        query.shallow = *shallow == "true";
    }
    query.startAt = Parameter(request, "startAt", error);
    // Each step runs only while no error is set, so the first problem is reported and a later one
    // cannot overwrite it.
    if (error.empty()) query.endAt = Parameter(request, "endAt", error);
    if (error.empty()) query.equalTo = Parameter(request, "equalTo", error);
    if (error.empty()) query.limitToFirst = Limit(request, "limitToFirst", error);
    if (error.empty()) query.limitToLast = Limit(request, "limitToLast", error);
    if (!error.empty()) return R::Fail(error);
    const bool filtered = query.startAt || query.endAt || query.equalTo || query.limitToFirst || query.limitToLast;
    const std::string* orderBy = request.Query("orderBy");
    if (query.shallow && (orderBy || filtered)) {
        return R::Fail("shallow cannot be used with orderBy, startAt, endAt, equalTo, limitToFirst or limitToLast");
    }
    // Without orderBy the order stays None, and only shallow can still change the answer.
    if (!orderBy) {
        if (filtered) return R::Fail("orderBy must be defined when other query parameters are defined");
        return R::Of(std::move(query));
    }
    const Json field = Json::parse(*orderBy, nullptr, false);
    if (!field.is_string())
        return R::Fail("orderBy must be a JSON string, for example orderBy=\"$key\" or orderBy=\"score\"");
    const std::string& name = field.get_ref<const std::string&>();
    if (name == "$key") {
        query.order = DatabaseQuery::Order::Key;
    } else if (name == "$value") {
        query.order = DatabaseQuery::Order::Value;
    } else if (name == "$priority") {
        return R::Fail("orderBy=\"$priority\" is not served: this database keeps no priorities");
    } else {
        Core::Result<std::vector<std::string>> path = Core::ParsePath(name);
        if (!path.Ok()) return R::Fail("orderBy names no child path: " + path.error);
        query.order = DatabaseQuery::Order::Child;
        query.child = std::move(path.value);
    }
    if (query.equalTo && (query.startAt || query.endAt)) return R::Fail("equalTo cannot be used with startAt or endAt");
    if (query.limitToFirst && query.limitToLast) return R::Fail("limitToFirst and limitToLast cannot be used together");
    // CompareKeys takes both sides as strings, and get_ref throws on another type, so a bound like
    // startAt=3 must be stopped here.
    if (query.order == DatabaseQuery::Order::Key) {
        for (const auto& bound : {query.startAt, query.endAt, query.equalTo}) {
            if (bound && !bound->is_string())
                return R::Fail("with orderBy=\"$key\", startAt, endAt and equalTo must be strings");
        }
    }
    return R::Of(std::move(query));
}

Json ApplyDatabaseQuery(const DatabaseQuery& query, const std::optional<Json>& value) {
    // Replaces each child by true: {"a":{"b":1},"c":2} becomes {"a":true,"c":true}. A plain value
    // is returned as it is.
    if (query.shallow) {
        if (!value) return nullptr;
        if (!value->is_structured()) return *value;
        Json keys = Json::object();
        if (value->is_array()) {
            for (size_t i = 0; i < value->size(); ++i) {
                // A null in an array is a gap, not a child: [5,null,7] shows the keys "0" and "2".
                if (!(*value)[i].is_null()) keys[std::to_string(i)] = true;
            }
        } else {
            for (const auto& [key, child] : value->items()) keys[key] = true;
        }
        return keys;
    }
    if (!value) return nullptr;
    if (query.order == DatabaseQuery::Order::None) return *value;
    Json result = Json::object();
    // An ordered query on a plain value finds no children and gives {}, while an absent value
    // gives null.
    if (!value->is_structured()) return result;
    std::vector<Child> children;
    if (value->is_array()) {
        for (size_t i = 0; i < value->size(); ++i) {
            if ((*value)[i].is_null()) continue;
            const std::string key = std::to_string(i);
            children.push_back(Child{key, &(*value)[i], OrderedBy(query, key, (*value)[i])});
        }
    } else {
        for (const auto& [key, child] : value->items())
            children.push_back(Child{key, &child, OrderedBy(query, key, child)});
    }
    // Both bounds are inclusive. Parsing has ruled out equalTo together with startAt or endAt, so
    // it can decide alone.
    std::erase_if(children, [&query](const Child& child) {
        if (query.equalTo) return AgainstBound(query, child.ordered, *query.equalTo) != 0;
        if (query.startAt && AgainstBound(query, child.ordered, *query.startAt) < 0) return true;
        return query.endAt && AgainstBound(query, child.ordered, *query.endAt) > 0;
    });
    // Keys are unique and break every tie, so the result does not depend on the sort being stable.
    std::sort(children.begin(), children.end(), [&query](const Child& a, const Child& b) {
        return Compare(query, a.ordered, a.key, b.ordered, b.key) < 0;
    });
    size_t from = 0, to = children.size();
    if (query.limitToFirst) to = std::min(to, *query.limitToFirst);
    // The comparison comes before the subtraction because size_t would wrap below zero. With 5
    // children and limitToLast=2, `from` is 3 and the last two remain.
    if (query.limitToLast && *query.limitToLast < to) from = to - *query.limitToLast;
    // ordered_json keeps the order of insertion, so the answer lists the children as sorted. An
    // array comes out as an object by index.
    for (size_t i = from; i < to; ++i) result[children[i].key] = *children[i].value;
    return result;
}

std::function<std::shared_ptr<const std::string>(const std::shared_ptr<const std::string>&)> StreamShape(
    DatabaseQuery query) {
    using Text = std::shared_ptr<const std::string>;
    // Called on the stream's own thread, one value at a time.
    auto last = std::make_shared<Text>();
    return [query = std::move(query), last](const Text& value) -> Text {
        std::optional<Json> parsed;
        if (value) parsed = Json::parse(*value, nullptr, false);
        // Text that does not parse is treated as an absent value instead of throwing.
        if (parsed && parsed->is_discarded()) parsed.reset();
        const Json shown = ApplyDatabaseQuery(query, parsed);
        Text text;
        // Null and an empty object both become a null pointer: a query that matches nothing looks
        // the same as a path without a value.
        if (!shown.is_null() && !(shown.is_object() && shown.empty()))
            text = std::make_shared<const std::string>(shown.dump());
        const bool same = (!text && !*last) || (text && *last && **last == *text);
        // An unchanged result returns the very pointer returned before. With limitToLast=1, for
        // example, a change to a child outside the result gives the same pointer again.
        if (!same) *last = std::move(text);
        return *last;
    };
}

}  // namespace Server
