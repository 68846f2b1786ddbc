/*
 * Renders the reverb, the ambience bed, the drones and the full mix sample by sample and measures
 * the result. Inputs are chosen so that the output reads directly as the quantity under test: an
 * impulse shows the decay, constant loops show the gain envelope, a sine shows the playback speed.
 * Parameters travel through sound::Shared, and the layer and drone sources also need a changed
 * generation before they sound. Time is counted in frames at 44100 per second, so no test waits on
 * a clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "client/sound/mix.h"
#include "client/sound/sources.h"
#include "test_audio.h"

namespace {

using sound::Buffer;

// Queues a single sample of 1 and steps the reverb once per frame. The right channel is written
// only if the caller passes a vector for it. The sample is static because the send carries just a
// pointer to it.
std::vector<float> impulse_response(const sound::reverb::Tuning& tuning, std::size_t frames, std::vector<float>* right = nullptr) {
  auto reverb = std::make_unique<sound::reverb::Reverb>(sound::reverb::Reverb::make(tuning));
  static const std::vector<float> one{1.0f};
  sound::reverb::queue_send(*reverb, {one.data(), 1, 0, nullptr});
  std::vector<float> left(frames);
  if (right) right->resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto [l, r] = sound::reverb::step(*reverb);
    left[i] = l;
    if (right) (*right)[i] = r;
  }
  return left;
}

// Decay time from the slope of the energy envelope between -10 and -40 dB (in 10 ms windows), below the
// damping filter's reach (two one-pole low-passes at 200 Hz), where the loop gains alone set it.
double t60(std::vector<float> x) {
  // Each pass is a one-pole low-pass run in place: y carries the filter state and v receives the
  // result. The factor is 1 - e^(-2 pi 200 / 44100), about 0.0281.
  for (int pass = 0; pass < 2; ++pass) {
    float y = 0;
    for (float& v : x) v = y += (v - y) * 0.0281f;
  }
  std::vector<double> db;
  for (std::size_t i = 0; i + 441 <= x.size(); i += 441) {
    double e = 0;
    for (std::size_t k = i; k < i + 441; ++k) e += double(x[k]) * x[k];
    // The tiny offset keeps the logarithm finite for a silent window, which then reads -300 dB.
    db.push_back(10 * std::log10(e + 1e-30));
  }
  // The search starts at the loudest window, so the quiet predelay before it is not mistaken for
  // decay.
  const auto peak = std::max_element(db.begin(), db.end());
  const double top = *peak;
  double t_hi = -1, t_lo = -1;
  for (auto it = peak; it != db.end(); ++it) {
    const double t = double(it - db.begin()) * 0.01;
    if (t_hi < 0 && *it < top - 10) t_hi = t;
    if (t_lo < 0 && *it < top - 40) t_lo = t;
  }
  // The two crossings are 30 dB apart, so their distance is doubled to give the time for 60 dB:
  // crossings at 0.2 s and 0.8 s give 1.2 s. If the -40 dB point is never reached, t_lo stays -1
  // and the result falls far below the expected decay.
  return (t_lo - t_hi) * 60.0 / 30.0;
}

TEST(Reverb, ImpulseDecaysIn60DbWithinItsDecayTime) {
  for (const float decay : {0.6f, 1.2f, 2.5f}) {
    // One and a half decay times cover a fall of about 90 dB, well past the -40 dB point that t60
    // needs.
    const auto ir = impulse_response({decay, 16000, 1, 0.005f}, static_cast<std::size_t>(44100 * decay * 1.5f));
    EXPECT_NEAR(t60(ir), decay, decay * 0.15) << decay;
  }
}

TEST(Reverb, PredelayAndDecorrelatedChannels) {
  std::vector<float> right;
  const auto left = impulse_response({1.0f, 6000, 1, 0.02f}, 44100, &right);
  const std::size_t first = std::find_if(left.begin(), left.end(), [](float v) { return v != 0; }) - left.begin();
  EXPECT_EQ(first, 882u + 1433u);  // predelay samples, then the shortest line
  double lr = 0, ll = 0, rr = 0;
  // The correlation starts 0.1 s in, when the echoes have become dense. Dividing by the root of
  // both energies makes it independent of level, with 1 for identical channels.
  for (std::size_t i = 4410; i < left.size(); ++i) {
    lr += double(left[i]) * right[i];
    ll += double(left[i]) * left[i];
    rr += double(right[i]) * right[i];
  }
  EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.3);
  // Wet 0: silent although the lines ring.
  for (const float v : impulse_response({1.0f, 6000, 0, 0.02f}, 8000)) ASSERT_EQ(v, 0.0f);
}

TEST(Reverb, TuningDriftsAndSendsQueue) {
  auto reverb = std::make_unique<sound::reverb::Reverb>(sound::reverb::Reverb::make({1.0f, 5000, 0.5f, 0.01f}));
  reverb->set_target({2.0f, 5000, 0.5f, 0.01f});
  for (int i = 0; i < 6400; ++i) sound::reverb::step(*reverb);
  // 6400 frames are 100 updates of 64 frames, each closing 1 % of the gap. The decay moves from 1
  // towards 2 and stands near 1.634, since 0.99^100 is about 0.366.
  EXPECT_NEAR(reverb->current.decay, 1.0f + (1 - std::pow(0.99f, 100.0f)), 0.005f);
  // A delayed send enters 22050 frames later; an empty one is handed straight back; a 25th drops the oldest.
  int done = 0;
  // The first argument is done_context, here the counter, so done tells how many sends were handed
  // back.
  reverb->done = [](void* c, void*) { ++*static_cast<int*>(c); };
  reverb->done_context = &done;
  sound::reverb::queue_send(*reverb, {nullptr, 0, 0, nullptr});
  EXPECT_EQ(done, 1);
  static const std::vector<float> samples(10, 0.5f);
  for (int i = 0; i < 25; ++i) sound::reverb::queue_send(*reverb, {samples.data(), 10, 22050, nullptr});
  EXPECT_EQ(reverb->queued, 24u);
  EXPECT_EQ(done, 2);
  // No step ran since the sends were queued, so the delay has not begun to count down.
  EXPECT_EQ(reverb->queue[0].delay, 22050u);
}

// Loops of one constant value: the bed's output is then its gain envelope.
struct ConstantLoops {
  // Each loop holds 0.5 throughout, so the read position and interpolation cannot affect the
  // output.
  std::array<Buffer, 5> bed{Buffer(1000, 0.5f), Buffer(1000, 0.5f), Buffer(1000, 0.5f), Buffer(1000, 0.5f), Buffer(1000, 0.5f)};
  Buffer emitter = Buffer(1000, 0.5f);
};

TEST(BedSource, FadesInSquaredAndDucks) {
  ConstantLoops loops;
  sound::Shared shared;
  shared.ambience_level.store(1.0f);
  auto bed = sound::BedSource::make(shared, loops.bed, loops.emitter);
  std::vector<float> out;
  for (int i = 0; i < 30000; ++i) out.push_back(bed.frame().left);
  // The fade lasts 0.48 s, or 21168 frames, so frame 25000 is at full level and serves as the
  // reference. At frame 10000 t is 0.472 and the gain should be 0.223 of it.
  const float full = out[25000];
  ASSERT_GT(full, 0.0f);
  for (const int n : {4000, 10000, 15000, 21000}) {
    const float t = static_cast<float>(n) / (0.48f * 44100);
    EXPECT_NEAR(out[static_cast<std::size_t>(n)] / full, t * t, 0.01f) << n;
  }
  // More than 400 beats in 30000 frames means at least one in about every 75 frames.
  EXPECT_GT(shared.heartbeat.load(), 400u);
  shared.raise_duck(1.0f);
  // 1000 frames are 23 ms, nearly three times the smoothing time. The duck is already recovering
  // by then, so the gain sits a little above its floor of 0.40.
  for (int i = 0; i < 1000; ++i) bed.frame();
  const float ducked = bed.frame().left / full;  // down by up to 60 %, smoothed over 8 ms
  EXPECT_GT(ducked, 0.40f);
  EXPECT_LT(ducked, 0.47f);
  for (int i = 0; i < 3 * 44100; ++i) bed.frame();  // recovers with a 0.7 s time constant
  // Three seconds are about 4.3 time constants, which leaves 0.6 x 0.014, or 0.008, of the dip.
  EXPECT_NEAR(bed.frame().left / full, 1.0f, 0.015f);
  // Master volume 0: the bed is silent.
  shared.master_volume.store(0.0f);
  for (int i = 0; i < 100; ++i) bed.frame();
  EXPECT_EQ(bed.frame().left, 0.0f);
}

TEST(BedSource, GainsFollowHeadingAndRoom) {
  const auto g = sound::bed_gains(0.0f, sound::reverb::Room{});
  // Gains lie four to a channel, so channel 1 starts at index 4 with left and then right. The
  // angle is (pan + 1) pi / 4 with a pan of 0.85.
  EXPECT_NEAR(std::atan2(g[5], g[4]), 1.85f * 3.14159265f / 4, 1e-5);  // channel 1 (+X) pans right
  EXPECT_NEAR(g[4 * 2 + 3] / g[3], 0.55f, 1e-5);                        // channel 2 (+Z) is behind
}

TEST(BedLayers, FreshnessAndStaleness) {
  ConstantLoops loops;
  sound::LayerMix mix;
  std::array<sound::BedLayer, 4> targets{};
  targets[0] = {1.0f, 0.0f, 20000.0f, 0.0f, 1};
  // Silent until the generation first changes.
  EXPECT_EQ(sound::mix_layers(mix, targets, 0, 1.0f, loops.bed[4], loops.emitter).left, 0.0f);
  float heard = 0;
  // 13000 frames are 0.295 s under one unchanged generation, and the layer must still be heard.
  // After 20000 more without a new generation it must have faded out.
  for (int i = 0; i < 13000; ++i) heard = sound::mix_layers(mix, targets, 1, 1.0f, loops.bed[4], loops.emitter).left;
  EXPECT_GT(heard, 0.01f);
  for (int i = 0; i < 20000; ++i) heard = sound::mix_layers(mix, targets, 1, 1.0f, loops.bed[4], loops.emitter).left;
  EXPECT_LT(heard, 0.001f);
}

std::array<sound::DroneLoop, 4> sine_loops() {
  Buffer sine(100);
  // One full cycle in 100 samples loops without a jump and sounds at 441 Hz at normal speed.
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = std::sin(6.2831853f * static_cast<float>(i) / 100.0f) * 0.5f;
  return {{{sine, {}, 1, 0, 1}, {sine, {}, 1, 0, 1}, {sine, {}, 1, 0, 1}, {sine, {}, 1, 0, 1}}};
}

TEST(DroneSource, SilenceSpeedPanAndStaleness) {
  const auto loops = sine_loops();
  sound::Shared shared;
  auto drone = sound::DroneSource::make(shared, loops);
  for (int i = 0; i < 1000; ++i) {
    const auto f = drone.frame();
    ASSERT_EQ(f.left, 0.0f);
    ASSERT_EQ(f.right, 0.0f);
  }
  // Voice 2 (detune 1.03) at pitch 1.6 plays its loop 1.48 times faster, panned fully left.
  shared.drone_voices[2].level.store(1.0f);
  shared.drone_voices[2].pitch.store(1.6f);
  shared.drone_voices[2].pan.store(-1.0f);
  shared.drone_generation.fetch_add(1);
  std::vector<float> left;
  for (int i = 0; i < 44100; ++i) {
    const auto f = drone.frame();
    left.push_back(f.left);
    ASSERT_EQ(f.right, 0.0f);
    // A new generation each 4000 frames, or 91 ms, keeps the voice well within the 0.3 s after
    // which it counts as stale.
    if (i % 4000 == 0) shared.drone_generation.fetch_add(1);  // the frame keeps publishing
  }
  // The first quarter second is cut away so that the start of the voice does not blur the measured
  // pitch, expected near 672.3 Hz.
  const std::vector<float> tail(left.begin() + 11025, left.end());
  EXPECT_NEAR(sound_test::loudest_frequency(tail, 500, 900, 0.5), 441.0 * 1.48 * 1.03, 2.0);
  // Nothing published for 0.3 s: the voice fades out.
  for (int i = 0; i < 13232 + 20000; ++i) drone.frame();
  EXPECT_LT(std::fabs(drone.frame().left), 1e-4f);
  // Pitch -1: amplitude 0, silent though its level is up.
  sound::Shared quiet;
  auto idle = sound::DroneSource::make(quiet, loops);
  quiet.drone_voices[0].level.store(1.0f);
  quiet.drone_voices[0].pitch.store(-1.0f);
  quiet.drone_generation.fetch_add(1);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(idle.frame().left, 0.0f);
}

// Builds its own Shared and graph on each call and drives everything from one thread in a fixed
// order, so two calls can be compared sample for sample. 200 blocks of 441 frames make 2 s of
// stereo.
std::vector<float> scripted_scene() {
  sound::force_loops();
  sound::Shared shared;
  shared.ambience_level.store(1.0f);
  shared.ambience_setting.store(2);
  sound::MixGraph graph(shared);
  auto track = std::make_shared<const std::vector<float>>(2 * 20000, 0.05f);
  sound::Player player;
  player.track = track;
  graph.add_player(player);
  player.volume.store(0.5f);
  std::vector<float> out(2 * 44100 * 2), block(2 * 441);
  for (std::size_t b = 0; b < 200; ++b) {
    if (b % 25 == 0) {
      auto voice = std::make_unique<sound::Voice>();
      voice->samples.assign(2 * 3000, 0.2f);
      voice->delay = 100 * b;
      graph.add_voice(std::move(voice));
      auto send = std::make_unique<sound::ReverbSend>();
      send->reversed.assign(3000, 0.2f);
      graph.add_send(std::move(send));
      // b takes the values 0, 25, up to 175, and b % 8 then runs from 0 to 7, so each of the eight
      // drone voices is raised once.
      shared.drone_voices[b % 8].level.store(0.6f);
      shared.drone_voices[b % 8].pitch.store(0.5f);
      shared.drone_generation.fetch_add(1);
      shared.raise_duck(0.6f);
    }
    sound::mix(graph, block.data(), 441);
    std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(b * 2 * 441));
    graph.collect();
  }
  player.stop.store(true);
  return out;
}

TEST(Mix, AScriptedSceneRendersTwiceTheSame) {
  const auto a = scripted_scene();
  const auto b = scripted_scene();
  EXPECT_EQ(a, b);
  // Two silent runs would also be equal, so the scene must have made some sound.
  EXPECT_GT(std::accumulate(a.begin(), a.end(), 0.0, [](double s, float v) { return s + std::fabs(v); }), 1.0);
  for (const float v : a) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
