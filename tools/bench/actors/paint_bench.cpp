// The decal painters, as a body's paint job runs them on the compute pool. Target: painting a decal into
// the colour map and the metallic-roughness map of the paint maps' atlas, mip chains included, under
// 15 ms.

#include <benchmark/benchmark.h>

#include "base/decals/projectors.h"
#include "client/actors/paint.h"

namespace {

void paint_job_both_maps(benchmark::State& state) {
  const auto& maps = decals::projectors();
  if (!maps) {
    state.SkipWithError("no paint maps");
    return;
  }
  const std::uint32_t side = maps->atlas;
  const std::vector<std::uint8_t> plain(std::size_t{side} * side * 4, 200);
  for (auto _ : state) {
    actors::paint::PaintInput input{plain, plain, side, side, 0, decals::colour(0)};
    benchmark::DoNotOptimize(actors::paint::paint_job(std::move(input)));
  }
}
BENCHMARK(paint_job_both_maps)->Unit(benchmark::kMillisecond);

}  // namespace
