// The output callback works block by block: any split of the same stream into calls, from single frames
// to whole callbacks, plays bit-identical samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "client/sound/mix.h"

namespace {

// One complete output: shared state, the graph that reads it and a music player. Two of these get
// the same script, one mixed in whole callbacks and one in pieces. The graph is built on the
// shared state, so that is declared first and destroyed last.
struct Rig {
  sound::Shared shared;
  std::unique_ptr<sound::MixGraph> graph;
  sound::Player music;
  Rig() {
    shared.ambience_level.store(1.0f);
    graph = std::make_unique<sound::MixGraph>(shared);
  }
  ~Rig() { music.stop.store(true); }

  // The same change to the shared state and the hand-offs, at the same stream position in both rigs.
  void script(int step, const std::shared_ptr<const std::vector<float>>& track) {
    // The track holds 5000 stereo frames and starts at 1234, so after 3766 frames, in the ninth
    // callback, playback wraps and the loop seam is covered too.
    if (step == 0) {
      music.track = track;
      music.repeat = true;
      music.first_frame = 1234;
      music.volume.store(0.3f);
      graph->add_player(music);
    }
    if (step % 3 == 0 && step < 60) {
      auto voice = std::make_unique<sound::Voice>();
      // Two floats a frame; the length grows with the step, so voices end at different places
      // inside a callback.
      voice->samples.resize(2 * (300 + 37 * static_cast<std::size_t>(step)));
      for (std::size_t i = 0; i < voice->samples.size(); ++i) voice->samples[i] = 0.001f * static_cast<float>((i * 7 + step) % 200);
      // Delays run over 0, 173, 346 and 519 frames; the last is longer than a 441-frame callback,
      // so that voice begins in the next one.
      voice->delay = static_cast<std::uint64_t>(step % 4) * 173;
      voice->gain = 0.5f + 0.01f * static_cast<float>(step);
      graph->add_voice(std::move(voice));
    }
    if (step % 5 == 1 && step < 60) {
      auto send = std::make_unique<sound::ReverbSend>();
      send->reversed.resize(900 + 11 * static_cast<std::size_t>(step));
      for (std::size_t i = 0; i < send->reversed.size(); ++i) send->reversed[i] = 0.002f * static_cast<float>(i % 97);
      send->delay = static_cast<std::uint64_t>(step) * 29;
      graph->add_send(std::move(send));
    }
    if (step < 40) {  // then nothing changes: drones and layers go quiet mid-block
      const std::size_t k = static_cast<std::size_t>(step) % 8;
      shared.drone_voices[k].level.store(0.6f + 0.01f * static_cast<float>(step));
      shared.drone_voices[k].pitch.store(step % 2 ? -0.4f : 0.9f);
      shared.drone_voices[k].pan.store(0.1f * static_cast<float>(step % 11) - 0.5f);
      shared.drone_voices[k].far.store(0.3f);
      shared.drone_voices[k].kind.store(static_cast<std::uint8_t>(step % 4));
      // The generation is raised after the values of this step are stored, so a reader that sees
      // the new count can find them all.
      shared.drone_generation.fetch_add(1);
      const std::size_t b = static_cast<std::size_t>(step) % 4;
      shared.beds[b].gain.store(0.7f);
      shared.beds[b].cutoff.store(800.0f + 300.0f * static_cast<float>(step));
      shared.beds[b].loop.store(static_cast<std::uint8_t>(step % 2));
      shared.beds_generation.fetch_add(1);
      shared.room.size.store(static_cast<float>(5 + step));
      shared.room.enclosure.store(0.6f);
      shared.ambience_setting.store(static_cast<std::uint32_t>(step % 4));
    }
    if (step == 20) {
      shared.duck.store(0.8f);
      shared.duck_generation.fetch_add(1);
    }
    graph->collect();
  }
};

TEST(Blocks, AnySplitOfTheStreamPlaysTheSameSamples) {
  sound::force_loops();
  auto track = std::make_shared<const std::vector<float>>([] {
    std::vector<float> t(2 * 5000);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = 0.0005f * static_cast<float>(i % 301);
    return t;
  }());
  Rig whole, split;
  constexpr std::size_t CALLBACK = 441;
  // Each step covers four callbacks, 40 ms. The last shared change falls at step 39, 1.56 s in,
  // which leaves about two seconds for the quiet-down.
  constexpr int CALLBACKS = 90 * 4;  // 3.6 s: past the drones' and layers' quiet-down after the last change
  // The sizes add up to 441, so every callback takes the six pieces once, with cuts after 1, 8,
  // 72, 372 and 374 frames.
  const std::size_t pieces[] = {1, 7, 64, 300, 2, 67};
  std::vector<float> a(2 * CALLBACK), b(2 * CALLBACK);
  std::size_t piece = 0;
  for (int c = 0; c < CALLBACKS; ++c) {
    if (c % 4 == 0) {
      whole.script(c / 4, track);
      split.script(c / 4, track);
    }
    sound::mix(*whole.graph, a.data(), CALLBACK);
    for (std::size_t done = 0; done < CALLBACK;) {
      const std::size_t n = std::min(pieces[piece++ % std::size(pieces)], CALLBACK - done);
      sound::mix(*split.graph, b.data() + 2 * done, n);
      done += n;
    }
    // Compares bytes rather than values, so even a rounding difference in the last bit fails.
    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "callback " << c;
    if (c == 10) {
      float peak = 0.0f;
      for (float s : a) peak = std::max(peak, std::fabs(s));
      ASSERT_GT(peak, 0.01f);  // the scene is audible, not a comparison of silences
    }
  }
}

}  // namespace
