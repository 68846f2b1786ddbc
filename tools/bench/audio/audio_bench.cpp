// Audio costs: the output callback's mix of one 10 ms block (the budget is a share of one core), rendering
// a played cue on the audio thread, building the cue set, and the frame side of a placed shot.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "client/sound/engine.h"
#include "client/sound/mix.h"
#include "game/maps/assembly.h"
#include "game/world/arena.h"

namespace {

constexpr std::size_t BLOCK = 441;  // 10 ms

// A full mixing load with the graph driven by hand. The shared state is declared before the graph
// built on it, so it is constructed first and destroyed after it.
struct Scene {
  sound::Shared shared;
  std::unique_ptr<sound::MixGraph> graph;
  // Five seconds of interleaved stereo, 441000 floats, held once and shared by both players.
  std::shared_ptr<const std::vector<float>> track = std::make_shared<const std::vector<float>>(2 * 44100 * 5, 0.1f);
  sound::Player music, bed;
  // BLOCK counts frames, so a stereo block needs 882 floats.
  std::vector<float> out = std::vector<float>(2 * BLOCK);
  std::vector<std::size_t> send_lengths;

  explicit Scene(std::size_t voices) {
    sound::force_loops();
    shared.ambience_level.store(1.0f);
    shared.ambience_setting.store(3);
    graph = std::make_unique<sound::MixGraph>(shared);
    for (std::size_t k = 0; k < 8; ++k) {
      shared.drone_voices[k].level.store(0.8f);
      shared.drone_voices[k].pitch.store(0.9f);
      // Eight drone voices over four kinds: each kind from 0 to 3 sounds twice.
      shared.drone_voices[k].kind.store(static_cast<std::uint8_t>(k % 4));
    }
    for (std::size_t i = 0; i < 4; ++i) {
      shared.beds[i].gain.store(0.8f);
      shared.beds[i].cutoff.store(4000.0f);
      shared.beds[i].muffle.store(0.5f);
      // The beds alternate between loops 0 and 1, so both are read while mixing.
      shared.beds[i].loop.store(static_cast<std::uint8_t>(i % 2));
    }
    music.track = bed.track = track;
    bed.repeat = true;
    music.repeat = true;  // keeps playing for the whole run
    graph->add_player(music);
    graph->add_player(bed);
    music.volume.store(0.2f);
    bed.volume.store(0.2f);
    for (std::size_t v = 0; v < voices; ++v) {
      auto voice = std::make_unique<sound::Voice>();
      // A small constant that is not zero. The buffer is far longer than one block, so a voice
      // rewound before each block cannot run out inside it.
      voice->samples.assign(2 * 44100, 0.01f);
      graph->add_voice(std::move(voice));
    }
    for (int s = 0; s < 24; ++s) {
      auto send = std::make_unique<sound::ReverbSend>();
      send->reversed.assign(44100, 0.01f);
      graph->add_send(std::move(send));
    }
    // One block is mixed here untimed, so that the work of the first mix falls into the setup and
    // not into the measurement.
    sound::mix(*graph, out.data(), BLOCK);
  }
  // The stop flags are raised in the body, which runs before any member is destroyed.
  ~Scene() {
    music.stop.store(true);
    bed.stop.store(true);
  }
  // Keeps every voice and send sounding and the drones and layers fresh, as a busy match would.
  void refresh() {
    // Rewinding each voice to its first frame means the voice count does not fall as iterations
    // pile up, however long the run lasts.
    for (std::size_t i = 0; i < graph->voice_count; ++i) graph->voices[i]->frame = 0;
    auto& r = graph->reverb->reverb;
    // Each send gets its full 44100 back before a block of 441 uses some of it, so none drains
    // away between iterations.
    for (std::size_t i = 0; i < r.queued; ++i) r.queue[i].remaining = 44100;
    // Only the generation counters move; the levels, pitches and loops stay as the constructor
    // wrote them.
    shared.drone_generation.fetch_add(1);
    shared.beds_generation.fetch_add(1);
  }
};

// The refresh is inside the timed loop, so its small cost per voice and send is counted too. The
// core share is the time spent divided by the audio produced: at 100 blocks a second, 50 us per
// block reads as 0.005.
void mix_block(benchmark::State& state) {
  Scene scene(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    scene.refresh();
    sound::mix(*scene.graph, scene.out.data(), BLOCK);
    benchmark::DoNotOptimize(scene.out.data());
  }
  // The counts are read from the graph after the run, so the report shows what was still sounding
  // at the end and not what was asked for.
  state.counters["voices"] = static_cast<double>(scene.graph->voice_count);
  state.counters["sends"] = static_cast<double>(scene.graph->reverb->reverb.queued);
  // Share of one core: seconds per block over the block's 10 ms.
  state.counters["core_share"] = benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The case of 0 voices shows the fixed cost of players, drones, beds and sends, to set against the
// other two.
BENCHMARK(mix_block)->Arg(0)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// Built on the first call and shared afterwards. The library may call a benchmark function several
// times while it settles the iteration count, and each Renderer made then reuses the same set.
std::shared_ptr<const sound::CueSet> cue_set() {
  static const auto set = std::make_shared<const sound::CueSet>(sound::build_cue_set());
  return set;
}

// An engine whose output is a graph nobody pulls: plays are rendered and handed over, then taken back.
struct Renderer {
  std::shared_ptr<sound::Shared> shared = std::make_shared<sound::Shared>();
  std::unique_ptr<sound::Engine> engine;
  Renderer() {
    sound::EngineOptions o;
    // The device functions are stubs: one device named bench, opened as id 1 without ever touching
    // the graph it is given, so no audio hardware takes part.
    o.devices.count = [] { return std::optional<int>(1); };
    o.devices.name = [](int) { return std::optional<std::string>("bench"); };
    o.devices.default_device = [] { return std::optional<std::optional<std::string>>(std::string("bench")); };
    o.devices.open = [](const std::optional<std::string>&, sound::MixGraph&) { return std::uint32_t{1}; };
    o.devices.stopped = [](std::uint32_t) { return false; };
    o.devices.close = [](std::uint32_t) {};
    // The engine's clock stands at 0 for the whole run.
    o.now = [] { return 0.0; };
    o.watch_devices = false;
    engine = std::make_unique<sound::Engine>(shared, cue_set(), o, std::nullopt);
    sound::engine_start(*engine);
  }
  // The queues carry untyped pointers whose ownership passes to whoever pops them. Each must be
  // cast back to the type its queue holds before it is deleted: Voice for the inbox, ReverbSend
  // for the sends. Without this, rendered buffers would pile up with every play.
  void drain() {
    auto& g = *engine->output.graph;
    while (const auto item = g.inbox.try_pop()) delete static_cast<sound::Voice*>(item->pointer);
    while (const auto item = g.sends.try_pop()) delete static_cast<sound::ReverbSend*>(item->pointer);
    // The waiting count is a field apart from the queue, so it is set back to agree with the
    // emptied queue.
    g.sends_waiting = 0;
  }
};

void render_shot_with_taps(benchmark::State& state) {
  Renderer r;
  sound::CueRequest request = sound::play_request(sound::SHOT, 1.0f, 0.0f, 1.0f);
  request.direct = {0.3f, 0.05f, 0.0003f, 9000, 6000, 0.2f, 0.6f};
  // All four taps are switched on with spread values: the first number runs -0.3, -0.1, 0.1, 0.3
  // and the second rises from 0.07 to 0.10.
  for (std::size_t t = 0; t < 4; ++t) request.taps[t] = {true, {0.2f * float(t) - 0.3f, 0.07f + 0.01f * float(t), 0.0002f, 7000, 5000, 0.1f, 0.2f}};
  for (auto _ : state) {
    sound::play_cue(*r.engine, request);
    // Freeing the last play is kept out of the timing, yet must happen in every iteration so that
    // each play meets empty queues.
    state.PauseTiming();
    r.drain();
    state.ResumeTiming();
  }
}
BENCHMARK(render_shot_with_taps)->Unit(benchmark::kMicrosecond);

void render_long_call_filtered(benchmark::State& state) {
  Renderer r;
  sound::CueRequest request = sound::play_request(2, 0.35f, 0.0f, 1.0f);  // the 7.5 s call
  request.direct = {-0.4f, 0.2f, -0.0004f, 3000, 4000, 0.5f, 0.4f};
  // Unlike the shot above, this request sets no taps but does set a send amount.
  request.send = 0.36f;
  for (auto _ : state) {
    sound::play_cue(*r.engine, request);
    state.PauseTiming();
    r.drain();
    state.ResumeTiming();
  }
}
BENCHMARK(render_long_call_filtered)->Unit(benchmark::kMicrosecond);

void build_cue_set(benchmark::State& state) {
  // The set is a temporary destroyed in each iteration, so the time covers freeing it as well as
  // building it.
  for (auto _ : state) benchmark::DoNotOptimize(sound::build_cue_set());
}
BENCHMARK(build_cue_set)->Unit(benchmark::kMillisecond)->Iterations(5);

void play_at_shot_lantern_wilds(benchmark::State& state) {
  const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  // Builds the grid up front, so the first timed request does not pay for it.
  arena.ensure_box_grid();
  sound::Shared shared;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coord(-arena.hx * 0.8f, arena.hx * 0.8f);
  std::vector<std::pair<glm::vec3, glm::vec3>> places;
  // The 64 listener and source pairs are drawn before the loop with a fixed seed, both ends at
  // height 1.6, so drawing them costs no measured time.
  for (int i = 0; i < 64; ++i) places.push_back({{coord(random), 1.6f, coord(random)}, {coord(random), 1.6f, coord(random)}});
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [listener, source] = places[i++ % places.size()];
    const sound::PlayContext context{&arena, {listener, 0.3f}};
    // Just the request is computed and then dropped; there is no engine here to render it.
    benchmark::DoNotOptimize(sound::play_at_request(shared, sound::SHOT, 0, context, source, 1.0f, 35.0f));
  }
  state.counters["boxes"] = static_cast<double>(arena.boxes.size());
}
BENCHMARK(play_at_shot_lantern_wilds)->Unit(benchmark::kMicrosecond);

}  // namespace
