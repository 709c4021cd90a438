#pragma once
// Errors are values: every core call returns a Status or a Result whose error text says
// what went wrong and, where it can, what to do about it.
#include <string>
#include <utility>

namespace Core {

struct Status {
    std::string error;
    bool Ok() const { return error.empty(); }
    static Status Success() { return {}; }
    static Status Fail(std::string text) { return Status{std::move(text)}; }
};

template <class T>
struct Result {  // NOLINT(bugprone-exception-escape): a T whose move throws is T's to answer for
    T value{};
    std::string error;
    bool Ok() const { return error.empty(); }
    static Result Fail(std::string text) {
        Result result;
        result.error = std::move(text);
        return result;
    }
    static Result Of(T value) {
        Result result;
        result.value = std::move(value);
        return result;
    }
};

}  // namespace Core
