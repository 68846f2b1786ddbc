// The figure pose builder and the figure shapes. Targets: one `figure_pose` call under 2 µs (34
// actors take 1 % of a 6.94 ms frame); every kit and rifle shape built at start under 20 ms.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "game/figure/shapes.h"
#include "game/poses/figure_pose.h"

namespace {

constexpr int ACTORS = 34;
constexpr float DT = 1.0f / 144.0f;

// 34 actors walking, running, crouching, reloading and turning at once, posed frame after frame.
void figure_pose(benchmark::State& state) {
  std::array<actors::motion::Motion, ACTORS> motions{};
  const auto ground = [](glm::vec3 p) { return 0.05f * std::sin(p.x) * std::cos(p.z); };
  float time = 0.0f;
  for (auto _ : state) {
    time += DT;
    for (int a = 0; a < ACTORS; ++a) {
      const float speed = 0.5f + 0.15f * static_cast<float>(a);
      poses::FigureInput in;
      in.health = 100;
      in.grounded = 1;
      in.dt = DT;
      in.yaw = 0.1f * static_cast<float>(a) + 0.3f * std::sin(time);
      in.position = {static_cast<float>(a) * 3.0f, 0.0f, -speed * std::fmod(time, 20.0f)};
      in.crouched = a % 5 == 0 ? 1 : 0;
      in.scoped = a % 7 == 0 ? 1 : 0;
      in.reload_time = a % 3 == 0 ? 3.7f - std::fmod(time, 3.7f) : 0.0f;
      in.bolt_time = a % 4 == 1 ? 1.455f - std::fmod(time, 1.455f) : 0.0f;
      in.hands_off = a % 6 == 2 ? 1 : 0;
      benchmark::DoNotOptimize(poses::figure_pose(motions[a], in, ground));
    }
  }
  state.SetItemsProcessed(state.iterations() * ACTORS);
  state.counters["per_call_us"] =
      benchmark::Counter(static_cast<double>(state.iterations() * ACTORS), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000) ;
}
BENCHMARK(figure_pose)->Unit(benchmark::kMicrosecond);

// Every shape the soldier kit and the rifle builder ask for at start.
void figure_shapes(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(figure::kit_shape_a());
    benchmark::DoNotOptimize(figure::kit_shape_b());
    benchmark::DoNotOptimize(figure::kit_shape_sided(-1.0f));
    benchmark::DoNotOptimize(figure::kit_shape_sided(1.0f));
    benchmark::DoNotOptimize(figure::kit_shape_c());
    benchmark::DoNotOptimize(figure::kit_shape_d());
    benchmark::DoNotOptimize(figure::kit_shape_e());
    benchmark::DoNotOptimize(figure::kit_shape_f());
    for (const figure::KitProfile& p : figure::kit_profiles()) {
      benchmark::DoNotOptimize(figure::into_mesh(figure::revolve(p.rows, p.tall, p.segments, p.steps, p.squareness)));
    }
    benchmark::DoNotOptimize(figure::rifle_shape_a());
    benchmark::DoNotOptimize(figure::rifle_shape_b());
    for (std::size_t t = 0; t < figure::RIFLE_TABLE_COUNT; ++t) benchmark::DoNotOptimize(figure::from_table(figure::rifle_table(t)));
    benchmark::DoNotOptimize(figure::rifle_shape_c());
    benchmark::DoNotOptimize(figure::rifle_shape_d());
    benchmark::DoNotOptimize(figure::shell(0.045f, 0.06f, 0.054f));
  }
}
BENCHMARK(figure_shapes)->Unit(benchmark::kMillisecond);

}  // namespace
