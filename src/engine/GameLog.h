#pragma once
// The log of the runtime alive now, for code that holds no runtime of its own: singletons,
// static helpers and completion handlers.
#include "Log.h"

namespace Engine {

// With no runtime alive (before start-up, after teardown) the lines go to standard error.
Log& GameLog();

}  // namespace Engine
