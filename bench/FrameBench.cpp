// One frame step of a village-sized tree: 1,000 active behaviours under 100 windows.
#include <benchmark/benchmark.h>

#include "engine/Runtime.h"
#include "engine/Text.h"

namespace {

class Counter : public Engine::Behaviour {
public:
    int updates = 0;

protected:
    void Update() override { ++updates; }
};

void BM_FrameStep(benchmark::State& state) {
    Engine::Runtime runtime;
    const int behaviours = static_cast<int>(state.range(0));
    runtime.Build([&] {
        // Arg(1000) gives 100 windows with 10 rows each. The count should be a multiple of 10: the
        // division drops the rest, while the item count below still uses the full number.
        for (int w = 0; w < behaviours / 10; ++w) {
            auto* window = runtime.CreateNode("Window" + std::to_string(w));
            for (int i = 0; i < 10; ++i) {
                auto* row = window->CreateChild("Row" + std::to_string(i));
                row->AddComponent<Counter>();
                row->AddComponent<Engine::Text>();  // plain components ride along unstepped
            }
        }
    });
    // Kept out of the timed loop, so that the one-time first step doesn't enter the measured
    // frames.
    runtime.Step(1.0f / 60);  // Start for everyone
    for (auto _ : state) runtime.Step(1.0f / 60);
    // Counts behaviours instead of frames, so the reported rate is behaviours stepped per second.
    state.SetItemsProcessed(state.iterations() * behaviours);
}
BENCHMARK(BM_FrameStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
