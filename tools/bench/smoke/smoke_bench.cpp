// The smoke script's frame: the steps of one frame looked up in the main table (well under the harness
// systems' 0.2 ms a frame besides the stills).
#include <benchmark/benchmark.h>

#include "client/smoke/script.h"

namespace {

void BM_MainScriptStepsOfAFrame(benchmark::State& state) {
  const auto steps = smoke::script(smoke::Variant::Main);
  std::uint32_t frame = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(smoke::steps_at(steps, frame));
    frame = frame % 4220 + 1;
  }
}
BENCHMARK(BM_MainScriptStepsOfAFrame);

}  // namespace
