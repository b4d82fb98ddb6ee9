// The floating "+N" and its burst: what a scoring hit costs once the pool is made.

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "ui/ScorePopupEffect.h"

namespace vm {
namespace {

// A hit every frame, faster than any run scores, so the pool is always full and the oldest
// popup keeps giving way.
void BM_ScorePopupHitEachFrame(benchmark::State& state) {
    Screen::SetSize(540, 960);
    Scene scene;
    GameObject& go = scene.CreateObject("ScorePopups");
    go.AddComponent<Canvas>();
    go.AddComponent<RectTransform>();
    ScorePopupEffect* effect = go.AddComponent<ScorePopupEffect>();
    // Warm-up: the pool is made and every slot has been taken once.
    for (int i = 0; i < 20; ++i) {
        effect->ShowAtCanvas(100 + i, {540, 960});
        scene.RunFrame(1.0f / 60.0f);
    }
    const uint64_t before = bench::AllocationCount();
    int64_t hits = 0;
    for (auto _ : state) {
        effect->ShowAtCanvas(static_cast<int>(hits % 500) + 1,
                             {static_cast<float>(hits % 1000), 900});
        scene.RunFrame(1.0f / 60.0f);
        ++hits;
    }
    const uint64_t allocations = bench::AllocationCount() - before;
    state.counters["allocs_per_hit"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(hits));
    state.counters["busy"] = effect->busyCount();
}
BENCHMARK(BM_ScorePopupHitEachFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vm
