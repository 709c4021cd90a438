#include "support/Settle.h"

#include <gtest/gtest.h>

#include "cloud/LocalBackend.h"
#include "engine/CompletionQueue.h"
#include "engine/Runtime.h"

namespace TestSupport {

bool Settle(Engine::Runtime& runtime, Cloud::LocalBackend& backend, const std::function<bool()>& done,
            std::source_location where) {
    constexpr int frames = 100;
    // Settled takes two quiet frames in a row: a scene loaded at the end of one frame starts
    // its behaviours in the next, and they may ask the backend for more.
    bool quiet = false;
    for (int frame = 0; frame < frames; ++frame) {
        // What was asked before this frame has posted its completions: the frame runs them.
        backend.WaitForIdle();
        runtime.Step(0.02f);
        backend.WaitForIdle();
        const bool settled = runtime.Completions().Empty() && (!done || done());
        if (settled && quiet) return true;
        quiet = settled;
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "the game did not settle within " << frames << " frames";
    return false;
}

}  // namespace TestSupport
