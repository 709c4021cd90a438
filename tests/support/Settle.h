#pragma once
#include <functional>
#include <source_location>

namespace Cloud {
class LocalBackend;
}

namespace Engine {
class Runtime;
}

namespace TestSupport {

// Steps frames of 0.02 s until, two frames in a row, the backend has run every request,
// nothing waits in the completion queue and `done` (when given) holds. Adds a test failure
// at the caller's line, and returns false, when that has not happened within a hundred frames.
bool Settle(Engine::Runtime& runtime, Cloud::LocalBackend& backend, const std::function<bool()>& done = {},
            std::source_location where = std::source_location::current());

}  // namespace TestSupport
