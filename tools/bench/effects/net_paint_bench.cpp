// The netted player's overlay pictures on the CPU at the largest size the window asks for (1600 x 900),
// hip and scoped. Target: each within 50 ms (a picture is painted ahead of time, one a frame, while the
// overlay is hidden, so a repaint must not stall more than a few frames).
#include <benchmark/benchmark.h>

#include "client/net_overlay/paint.h"

namespace {

void paint_net(benchmark::State& state) {
  const bool scoped = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(net_overlay::paint::paint_net(1600, 900, 0.455f * 900, scoped));
  state.SetLabel(scoped ? "scoped" : "hip");
}
BENCHMARK(paint_net)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
