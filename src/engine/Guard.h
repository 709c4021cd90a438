#pragma once
// Runs game code so that an exception it throws becomes an error line instead of leaving the
// frame loop. describe() is only called when something was thrown.
#include <exception>
#include <string>

#include "Log.h"

namespace Engine {

template <class Describe, class Fn>
bool GuardedCall(Log& log, Describe&& describe, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& error) {
        log.Error("Exception in " + std::string(describe()) + ": " + error.what() +
                  " (the frame goes on; fix the code that threw)");
    } catch (...) {
        log.Error("Exception in " + std::string(describe()) +
                  ": unknown error (the frame goes on; fix the code that threw)");
    }
    return false;
}

}  // namespace Engine
