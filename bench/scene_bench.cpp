// The engine's frame cost on its own: many objects, one behaviour each.

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace vm {
namespace {

// Bobs and turns a little, like dressing that idles in the level.
class Spinner : public Behaviour {
    VM_COMPONENT(Spinner, Behaviour)
  public:
    float speed = 45;

  protected:
    // The turn is scaled by the frame time, while the height depends on the frame number alone, so
    // all spinners share one height in a given frame.
    void Update() override {
        transform().Rotate(Vector3(0, 1, 0), speed * Time::deltaTime());
        Vector3 p = transform().localPosition();
        // The remainder runs from 0 to 59, so the height climbs from 0 to about 0.098 and then
        // drops straight back to 0.
        p.y = 0.1f * static_cast<float>(Time::frameCount() % 60) / 60.0f;
        transform().setLocalPosition(p);
    }
};

}  // namespace

VM_REFLECT(Spinner) {
    b.Field("speed", &Self::speed);
}

namespace {

void BM_FrameWith2000Behaviours(benchmark::State& state) {
    Scene scene;
    GameObject& tmpl = scene.CreateTemplate("Spinner");
    tmpl.AddComponent<Spinner>();
    GameObject& root = scene.CreateObject("Level");
    for (int i = 0; i < 2000; ++i) {
        GameObject& go = scene.Instantiate(tmpl, &root.transform());
        // Lays the copies out 50 to a row in 40 rows: number 1999 lands at x 49, z 39. The spinner
        // later rewrites only y, so this grid stays.
        go.transform().setLocalPosition(
            Vector3(static_cast<float>(i % 50), 0, static_cast<float>(i / 50)));
    }
    // Warm-up: starts run, lists settle.
    for (int i = 0; i < 10; ++i) {
        scene.RunFrame(1.0f / 60.0f);
    }
    // Read after the warm-up, so that allocations made by the first frames do not count toward the
    // per-frame figure.
    const uint64_t before = bench::AllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        scene.RunFrame(1.0f / 60.0f);
        ++frames;
    }
    const uint64_t allocations = bench::AllocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
    state.counters["objects"] = static_cast<double>(scene.CountActiveObjects());
}
BENCHMARK(BM_FrameWith2000Behaviours)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vm
