/*
 * Renders the continuous sounds: drone voices, the ambience bed with its four placed layers, and
 * the reverb. A source's make stores pointers to the shared state, and to the decoded loops where
 * it uses them, so those must outlive it. From then on render reads the atomics, glides its own
 * smoothed state toward them frame by frame and limits what it writes. Position, filter and
 * counter state carries over between calls, so a caller may cut the stream into blocks of any
 * size. The single-frame functions are the block versions run with a length of one.
 */
#include "client/sound/sources.h"

#include <algorithm>
#include <cmath>

#include "base/assets/sounds.h"
#include "client/sound/baked.h"

namespace sound {

namespace {

constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.5707964f;
// Playback speed factor per voice, so that voices sharing a loop drift apart instead of sounding
// in step.
constexpr std::array<float, 8> DETUNE{1.0f, 0.985f, 1.03f, 0.975f, 1.012f, 0.99f, 0.955f, 1.045f};
// Both limits count frames since the publisher's counter last changed. A publisher that stops
// updating is thereby faded out instead of sounding on forever.
constexpr std::uint32_t DRONE_STALE = 13232;
constexpr std::uint32_t LAYER_FRESH = 13231;
// Each bed direction reads the same loops from its own starting point, so the four directions do
// not carry identical sound. LAYER_OFFSETS does the same for the layers.
constexpr std::array<std::size_t, 4> CHANNEL_OFFSETS{0, 250027, 500029, 750019};
constexpr std::array<std::size_t, 4> LAYER_OFFSETS{0, 331337, 601193, 157211};
// Frame number of the first bed event, indexed by the ambience variant (0 or 1).
constexpr std::uint64_t FIRST_EVENT[2] = {337948, 879798};

// The finite test has to come first: std::clamp hands NaN straight back.
float clamp_or(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// Keeps the top 24 bits, which a float holds exactly, so the result reaches 0 but never 1.
float random01(std::uint32_t x) { return static_cast<float>(x >> 8) * (1.0f / 16777216.0f); }
std::uint32_t lcg(std::uint32_t x) { return x * 1664525u + 1013904223u; }

// Reads with linear interpolation at pos, then advances pos by step; the last sample blends into
// the first. An empty loop gives silence but still moves pos, kept below 1.
float read_loop(const Buffer& loop, double& pos, double step) {
  if (loop.empty()) {
    pos += step;
    if (pos >= 1.0) pos = std::fmod(pos, 1.0);
    return 0.0f;
  }
  const std::size_t size = loop.size();
  std::size_t i = static_cast<std::size_t>(pos);
  // A position beyond the end, such as one kept from a longer loop, is folded back in. The
  // fraction below is unaffected, because folding removes whole frames.
  if (i >= size) i %= size;
  const std::size_t next = i + 1 == size ? 0 : i + 1;
  const float frac = static_cast<float>(pos - static_cast<double>(static_cast<std::size_t>(pos)));
  const float a = loop[i] + (loop[next] - loop[i]) * frac;
  pos += step;
  const double length = static_cast<double>(size);
  // fmod rather than one subtraction, so that even a step longer than the loop lands inside it.
  if (pos >= length) pos = std::fmod(pos, length);
  return a;
}

float at(const Buffer& loop, std::uint64_t m) { return loop.empty() ? 0.0f : loop[m % loop.size()]; }

// Last guard before the output: a NaN or infinite sample becomes silence instead of reaching the
// mix.
float clamp_out(float v, float limit) { return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f; }

}  // namespace

const std::array<DroneLoop, 4>& drone_loops() {
  static const std::array<DroneLoop, 4> loops = [] {
    namespace s = assets::sounds;
    // Indexed by drone kind. Kinds 1 and 2 have an empty second loop, for which render skips the
    // blend and plays the first loop alone.
    return std::array<DroneLoop, 4>{{
        {decode_cue(s::drone_0a()), decode_cue(s::drone_0b()), 0.702477f, 0.2f, 1.0f},
        {decode_cue(s::drone_1a()), {}, 1.0f, 0.0f, 1.16f},
        {decode_cue(s::drone_2a()), {}, 1.0f, 0.0f, 1.3f},
        {decode_cue(s::drone_3a()), decode_cue(s::drone_3b()), 0.794402f, 0.85f, 1.17f},
    }};
  }();
  return loops;
}

// Loop 0 is the plain bed and loop 1 its alternate variant; loops 2 to 4 are added for ambience
// settings 1 to 3. Loop 4 also feeds the bed layers.
const std::array<Buffer, 5>& bed_loops() {
  static const std::array<Buffer, 5> loops = [] {
    std::array<Buffer, 5> out;
    const auto bytes = assets::sounds::bed_loops();
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = decode_cue(bytes[i]);
    return out;
  }();
  return loops;
}

const Buffer& emitter_loop() {
  static const Buffer loop = decode_cue(assets::sounds::emitter());
  return loop;
}

// Each loop set is a function static, decoded on first use. Calling this early moves that work
// here, away from whichever render would otherwise ask first; repeated calls decode nothing.
void force_loops() {
  drone_loops();
  bed_loops();
  emitter_loop();
}

// ---- Drone source ----

DroneSource DroneSource::make(const Shared& shared, const std::array<DroneLoop, 4>& loops) {
  DroneSource s;
  s.shared = &shared;
  s.loops = &loops;
  // Voices start an eighth of a loop apart: with a loop of 80000 frames, voice 3 starts at 30000.
  // Both positions are laid out for kind 0.
  for (std::size_t k = 0; k < 8; ++k) {
    s.voices[k].pos_a = std::floor(static_cast<double>(k) * static_cast<double>(loops[0].a.size()) / 8.0);
    s.voices[k].pos_b = std::floor(static_cast<double>(k) * static_cast<double>(loops[0].b.size()) / 8.0);
  }
  return s;
}

void DroneSource::render(float* left, float* right, std::size_t frames) {
  // The counter is read before the voices. If a writer bumps it during the copy, the stored value
  // is already old and the next render copies again.
  const std::uint32_t g = shared->drone_generation.load(std::memory_order_acquire);
  if (!copied || copied_generation != g) {
    const auto voices_now = shared->load_drones();
    for (std::size_t k = 0; k < 8; ++k) {
      // A kind above 3 falls back to 0, since the kind indexes four loops.
      targets[k] = {voices_now[k].level, voices_now[k].pan, voices_now[k].pitch, voices_now[k].far,
                    voices_now[k].kind > 3 ? std::uint8_t{0} : voices_now[k].kind};
    }
    copied = true;
    copied_generation = g;
  }
  std::fill_n(left, frames, 0.0f);
  std::fill_n(right, frames, 0.0f);
  // The table goes stale DRONE_STALE frames after its last change: the block splits where it does.
  std::size_t fresh_frames = 0;
  // The counter cannot change within the block, so the fresh frames are always its leading part.
  // Entering with unchanged at 13200, a block of 64 gets 31 fresh frames, counted 13201 to 13231.
  for (std::size_t j = 0; j < frames; ++j) {
    if (g == watched_generation) {
      // Saturates, because wrapping to 0 would make a long stale table look fresh again.
      if (unchanged < UINT32_MAX) ++unchanged;
    } else {
      watched_generation = g;
      unchanged = 0;
    }
    if (unchanged < DRONE_STALE) fresh_frames = j + 1;
  }
  // Voice by voice over the block: each voice's state stays in registers; the sum keeps the voice order.
  for (std::size_t k = 0; k < 8; ++k) {
    for (std::size_t j = 0; j < frames; ++j) {
      const bool stale = j >= fresh_frames;
      Voice& v = voices[k];
      const Target& t = targets[k];
      const std::uint8_t wanted = stale ? 0 : t.kind;
      // While the requested kind differs from the one playing, the target is silence: the old loop
      // fades out before the new one may start.
      const float target_level = stale ? 0.0f : (t.kind == v.kind ? t.level : 0.0f);
      const float target_pan = stale ? 0.0f : t.pan, target_pitch = stale ? 0.0f : t.pitch, target_far = stale ? 0.0f : t.far;
      // Loops are swapped only here, where the voice is inaudible, so a change of kind makes no
      // click. The level is set to exactly 0, which the restart test below relies on.
      if (v.level < 1e-5f && !(target_level > 0.0f)) {
        v.level = 0.0f;
        if (wanted != v.kind) {
          v.kind = wanted;
          const DroneLoop& loop = (*loops)[wanted];
          v.pos_a = std::floor(static_cast<double>(k) * static_cast<double>(loop.a.size()) / 8.0);
          v.pos_b = std::floor(static_cast<double>(k) * static_cast<double>(loop.b.size()) / 8.0);
        }
        continue;
      }
      // A voice starting from silence takes its place and pitch at once; otherwise it would be
      // heard sliding in from wherever it last faded out.
      if (v.level == 0.0f) {
        v.pan = target_pan;
        v.pitch = target_pitch;
        v.far = target_far;
        v.filter = 0.0f;
      }
      // Each line closes a fixed share of the remaining gap per frame. The level covers about 63%
      // in 1103 frames; pitch does so in about 4410 frames rising but 13231 falling.
      v.level += (target_level - v.level) * 0.00090664625f;
      v.pan += (target_pan - v.pan) * 0.00037783384f;
      v.far += (target_far - v.far) * 0.00011336803f;
      v.pitch += (target_pitch - v.pitch) * (target_pitch > v.pitch ? 0.00022673607f : 7.557869e-05f);

      float p = std::isfinite(v.pitch) ? v.pitch : 0.0f;
      p = std::min(std::max(p, -1.0f), 1.6f);
      float speed, amplitude, brightness, b_mix = 0.0f;
      // The two branches meet at p = 0, where speed, amplitude and brightness are all 1. At p = -1
      // the voice is silent at speed 0.35; at 1.6 the speed is 1.48. The second loop enters above
      // 0.2 and is fully in at 1.
      if (p >= 0.0f) {
        speed = 1.0f + 0.3f * p;
        amplitude = 1.0f + 0.45f * p;
        brightness = 1.0f + 1.4f * p;
        b_mix = std::clamp((p - 0.2f) / 0.8f, 0.0f, 1.0f);
      } else {
        const float q = p + 1.0f;
        speed = 0.65f * q + 0.35f;
        amplitude = std::pow(q, 1.5f);
        brightness = 0.5f * q + 0.5f;
      }
      const double step = static_cast<double>(speed * DETUNE[k]);
      const DroneLoop& loop = (*loops)[v.kind];
      const float a = read_loop(loop.a, v.pos_a, step);
      float s = a;
      if (!loop.b.empty()) {
        const float m = std::clamp(b_mix * loop.b_weight, 0.0f, 1.0f);
        if (m != v.cached_mix) {  // the equal-power pair, kept while the mix holds still
          v.cached_mix = m;
          v.mix_a = std::sqrt(1.0f - m);
          v.mix_b = std::sqrt(m);
        }
        const float b = read_loop(loop.b, v.pos_b, step * loop.b_speed);
        s = a * v.mix_a + b * v.mix_b;
      }
      // Distance dulls the voice: at brightness 1 the cutoff falls from 4000 Hz when near to 1800
      // Hz at far = 1.
      const float cutoff = (4000.0f - 2200.0f * v.far) * brightness;
      if (cutoff != v.cached_cutoff) {  // the division only while the voice's colour moves
        v.cached_cutoff = cutoff;
        v.coefficient = std::clamp(TWO_PI * cutoff / SAMPLE_RATE, 0.001f, 0.95f);
      }
      v.filter += (s - v.filter) * v.coefficient;
      const float out = v.filter * v.level * amplitude * loop.gain;
      const float pn = std::clamp(v.pan, -1.0f, 1.0f);
      if (pn != v.cached_pan) {
        v.cached_pan = pn;
        // Equal-power pan: the squares of the two gains add up to 1, and the centre gives 0.707 on
        // each side.
        v.pan_left = std::sqrt((1.0f - pn) / 2.0f);
        v.pan_right = std::sqrt((1.0f + pn) / 2.0f);
      }
      left[j] += out * v.pan_left;
      right[j] += out * v.pan_right;
    }
  }
  const float master = shared->master_volume.load(std::memory_order_relaxed);
  // Read once per block. A volume that is not finite mutes the drones, and one above 1 does not
  // boost them.
  const float m = std::isfinite(master) ? std::clamp(master, 0.0f, 1.0f) : 0.0f;
  for (std::size_t j = 0; j < frames; ++j) {
    left[j] = clamp_out(left[j] * 0.22f * m, 0.5f);
    right[j] = clamp_out(right[j] * 0.22f * m, 0.5f);
  }
}

StereoFrame DroneSource::frame() {
  StereoFrame f;
  render(&f.left, &f.right, 1);
  return f;
}

// ---- Bed layers ----

void mix_layers(LayerMix& mix, const std::array<BedLayer, 4>& targets, std::uint32_t generation, const float* gain,
                const Buffer& bed_loop_4, const Buffer& emitter, float* left, float* right, std::size_t frames) {
  // When a loop length changes, every position is recomputed from the running frame count, as if
  // the new loops had played from the start. An empty loop keeps position 0, which avoids a modulo
  // by zero.
  const std::array<std::size_t, 2> lengths{bed_loop_4.size(), emitter.size()};
  if (lengths != mix.lengths) {
    mix.lengths = lengths;
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t w = 0; w < 2; ++w) {
        mix.positions[i][w] = lengths[w] ? static_cast<std::size_t>((LAYER_OFFSETS[i] + mix.frame) % lengths[w]) : 0;
      }
    }
  }
  // Layers fall silent LAYER_FRESH frames after the list last changed: the block splits where they do.
  std::size_t fresh_frames = 0;
  // As with the drones, the fresh frames form the front of the block, and a new generation makes
  // the whole block fresh.
  for (std::size_t j = 0; j < frames; ++j) {
    bool fresh;
    if (generation == mix.last_generation) {
      if (mix.unchanged < UINT32_MAX) ++mix.unchanged;
      fresh = mix.unchanged < LAYER_FRESH;
    } else {
      mix.last_generation = generation;
      mix.unchanged = 0;
      fresh = true;
    }
    if (fresh) fresh_frames = j + 1;
  }
  std::fill_n(left, frames, 0.0f);
  std::fill_n(right, frames, 0.0f);
  // Layer by layer over the block; the sum keeps the layer order.
  for (std::size_t i = 0; i < 4; ++i) {
    LayerState& s = mix.states[i];
    const BedLayer& t = targets[i];
    std::array<std::size_t, 2> at = mix.positions[i];
    const std::uint8_t flag = t.loop == 1 ? 1 : 0;
    const float pan_target = clamp_or(t.pan, -1.0f, 1.0f, 0.0f);
    const float cutoff_target = clamp_or(t.cutoff, 200.0f, 20000.0f, 20000.0f);
    const float muffle_target = clamp_or(t.muffle, 0.0f, 1.0f, 0.0f);
    for (std::size_t j = 0; j < frames; ++j) {
      const std::array<std::size_t, 2> here = at;
      // Both loop positions advance every frame, even for a silent layer or the loop not in use.
      // They therefore always match the value the recomputation above would give.
      for (std::size_t w = 0; w < 2; ++w) {
        if (lengths[w] && ++at[w] == lengths[w]) at[w] = 0;
      }
      const bool fresh = j < fresh_frames;
      const float target_gain = fresh && std::isfinite(t.gain) ? std::clamp(t.gain, 0.0f, 1.5f) : 0.0f;
      // A layer asked to change loops fades out first and switches below 0.0001. From level 1 that
      // takes about 10150 frames; only then does the new gain apply.
      if (flag == s.loop) {
        s.level += (target_gain - s.level) * 0.00090664625f;
      } else {
        s.level += (0.0f - s.level) * 0.00090664625f;
        if (s.level < 0.0001f) s.loop = flag;
      }
      // These glide before the silence test below, so a layer that returns after a pause is
      // already at, or well on its way to, its published place.
      s.pan += (pan_target - s.pan) * 0.00037783384f;
      s.cutoff += (cutoff_target - s.cutoff) * 0.000113368034f;
      s.muffle += (muffle_target - s.muffle) * 0.00037783384f;
      if (target_gain == 0.0f && s.level < 1e-5f) continue;
      const Buffer& loop = s.loop == 0 ? bed_loop_4 : emitter;
      if (loop.empty()) continue;
      const float weight = s.loop == 0 ? 6.0f : 0.6f;
      const float x = loop[here[s.loop == 0 ? 0 : 1]];
      // The coefficient follows the smoothed cutoff; recomputed once it has moved by a tenth of a hertz.
      if (std::fabs(s.cutoff - s.coefficient_cutoff) > 0.1f) {
        s.coefficient_cutoff = s.cutoff;
        // This form stays between 0 and 1 for any positive cutoff, so the filter cannot become
        // unstable.
        s.coefficient = 1.0f - std::exp(-TWO_PI * s.cutoff / SAMPLE_RATE);
      }
      const float c = s.coefficient;
      s.f1 += (x - s.f1) * c;
      s.f2 += (s.f1 - s.f2) * c;
      s.f3 += (s.f2 - s.f3) * 0.28961062f;
      // Muffle 0 gives exactly f2, the two-pole result. Muffle 1 leaves only 0.4 of the difference
      // between f2 and the duller f3.
      const float v = s.f3 + (s.f2 - s.f3) * (1.0f - 0.6f * s.muffle);
      if (s.pan != s.gains_pan) {
        s.gains_pan = s.pan;
        // Maps pan -1..1 to an angle of 0 to a quarter turn: -1 is left only, 0 gives 0.707 on
        // both sides.
        const float theta = (s.pan + 1.0f) * PI / 4.0f;
        s.gain_left = std::cos(theta);
        s.gain_right = std::sin(theta);
      }
      left[j] += s.gain_left * v * weight * s.level;
      right[j] += s.gain_right * v * weight * s.level;
    }
    mix.positions[i] = at;
  }
  mix.frame += frames;
  for (std::size_t j = 0; j < frames; ++j) {
    left[j] = clamp_out(left[j] * 0.121f * gain[j], 0.5f);
    right[j] = clamp_out(right[j] * 0.121f * gain[j], 0.5f);
  }
}

StereoFrame mix_layers(LayerMix& mix, const std::array<BedLayer, 4>& targets, std::uint32_t generation, float gain,
                       const Buffer& bed_loop_4, const Buffer& emitter) {
  StereoFrame f;
  mix_layers(mix, targets, generation, &gain, bed_loop_4, emitter, &f.left, &f.right, 1);
  return f;
}

// ---- Bed source ----

std::array<float, 16> bed_gains(float heading, const reverb::Room& room_in) {
  // Returns four gains for each of four directions a quarter turn apart: left, right, low band and
  // high band. The room has eight levels, of which the even ones match these directions.
  const reverb::Room room = reverb::clamp_room(room_in);
  const float h = finite_or(heading, 0.0f);
  std::array<float, 16> g{};
  for (std::size_t k = 0; k < 4; ++k) {
    const float phi = static_cast<float>(k) * HALF_PI;
    const float p = std::max(-1.0f, 0.85f * std::sin(h + phi));
    const float theta = (p + 1.0f) * PI / 4.0f;
    // Sound from behind loses up to 45% of its high band. The squared level below also makes walls
    // dull before they silence: in front, with open 1 and level 0.5, low is 0.775 but high only
    // 0.34.
    const float back = std::max(0.0f, -std::cos(h + phi));
    const float level = room.levels[2 * k];
    g[4 * k + 0] = 0.70710677f * std::cos(theta);
    g[4 * k + 1] = 0.70710677f * std::sin(theta);
    g[4 * k + 2] = (0.8f + 0.2f * room.open) * (0.55f + 0.45f * level);
    g[4 * k + 3] = (1.0f - 0.45f * back) * (0.55f + 0.45f * room.open) * (0.12f + 0.88f * level * level);
  }
  return g;
}

BedSource BedSource::make(Shared& shared, const std::array<Buffer, 5>& loops, const Buffer& emitter) {
  BedSource s;
  s.shared = &shared;
  s.heartbeat_owner = &shared;
  s.loops = &loops;
  s.emitter = &emitter;
  // Gains start on their targets, so the bed does not glide in from zero gains. Taking the current
  // duck counter means ducks raised before this point are ignored.
  s.gains = s.gain_targets = bed_gains(0.0f, reverb::Room{});
  s.last_duck = shared.duck_generation.load();
  for (BedLayer& t : s.layer_targets) t = BedLayer{};
  return s;
}

StereoFrame BedSource::bed_frame(float& layer_gain) {
  // Shared blocks are fetched once per 64 frames; the frames between only glide toward them.
  if (block == 0) {
    // One heartbeat per block of 64 frames: the stream is pulling samples.
    heartbeat_owner->heartbeat.fetch_add(1, std::memory_order_relaxed);
    float h = 0.0f;
    room = reverb::clamp_room(shared->load_room(&h));
    heading = finite_or(h, 0.0f);
    gain_targets = bed_gains(heading, room);
    const std::uint32_t duck_generation = shared->duck_generation.load(std::memory_order_acquire);
    if (duck_generation != last_duck) {
      last_duck = duck_generation;
      // The exchange takes the duck and clears it in one step, so a raise is applied once. The
      // maximum keeps a weaker duck from shortening a stronger one still decaying.
      const float taken = heartbeat_owner->duck.exchange(0.0f);
      if (std::isfinite(taken)) duck_level = std::max(duck_level, std::clamp(taken, 0.0f, 1.0f));
    }
    beds_generation = shared->beds_generation.load(std::memory_order_acquire);
    layer_targets = shared->load_beds();
    for (BedLayer& t : layer_targets) t.loop = t.loop == 1 ? 1 : 0;
  }
  block = (block + 1) % 64;

  const float master = shared->master_volume.load(std::memory_order_relaxed);
  const float level = shared->ambience_level.load(std::memory_order_relaxed);
  const float L = std::isfinite(master) && master > 0.0f
                      ? std::min(master, 1.0f) * (std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f)
                      : 0.0f;
  const bool alternate = shared->ambience_variant.load(std::memory_order_relaxed) == 1;
  std::uint32_t setting = shared->ambience_setting.load(std::memory_order_relaxed);
  if (setting > 3) setting = 0;
  // The weights run even while the bed is muted, so it comes back with the right blend. Setting 0
  // sends all three extra loops to zero.
  w_alt += ((alternate ? 1.0f : 0.0f) - w_alt) * 0.00038f;
  w2 += ((setting == 1 ? 1.0f : 0.0f) - w2) * 0.00038f;
  w3 += ((setting == 2 ? 1.0f : 0.0f) - w3) * 0.00038f;
  w4 += ((setting == 3 ? 1.0f : 0.0f) - w4) * 0.00038f;
  // The duck halves about every 21400 frames; the smoothed copy is what scales the sound, so a
  // sudden duck causes no step.
  duck_level *= 0.99996763f;
  smoothed_duck += (duck_level - smoothed_duck) / 352.8f;
  for (std::size_t i = 0; i < 16; ++i) gains[i] += (gain_targets[i] - gains[i]) * 0.00056689343f;

  StereoFrame bed{};
  // At zero volume the events and filters stand still, but n and the loop positions below keep
  // counting.
  if (L != 0.0f) {
    const int set = alternate ? 1 : 0;
    if (!next_event) {
      next_event = FIRST_EVENT[set];
      counter = 0;
    } else if (event < 0 && n >= *next_event) {
      // All random values derive from the event count rather than a clock or a shared generator.
      const std::uint32_t i = counter;
      const std::uint32_t h1 = i * 2215831919u + 114973036u;
      const std::uint32_t h2 = i * 94895687u + 2302148990u;
      const std::uint32_t h3 = i * 164566179u + 1353876955u;
      event = random01(h1) < 0.48f + 0.22f * w_alt ? 1 : 0;
      // Angles are fixed in the world when the event starts, from the heading at that moment. If
      // the listener then holds still, q = 1 pans from about 0.81 right to 0.76 left; turning
      // shifts the sound.
      const float a0 = -heading;
      random = h2;
      float duration;
      if (event == 0) {
        const float q = 2.0f * random01(h2) - 1.0f > 0.0f ? -1.0f : 1.0f;
        start_angle = a0 + 1.25f * q;
        end_angle = a0 - 1.1f * q;
        duration = 1.05f + 0.9f * random01(h3);
      } else {
        random = lcg(h2);
        start_angle = end_angle = a0 + (2.0f * random01(random) - 1.0f) * PI;
        duration = 1.45f + 1.15f * random01(h3);
      }
      // At least one frame, since the length is a divisor below.
      event_length = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(duration * SAMPLE_RATE));
      event_start = n;
      if (counter < UINT32_MAX) ++counter;
      const std::uint32_t j = i + 1;
      const std::uint32_t h4 = j * 107078757u + (set == 1 ? 3555320688u : 1531871606u);
      // The gap runs from the start of this event. Its minimum of 5.5 seconds exceeds the longest
      // event, 2.6 seconds, so events do not overlap.
      const float gap = set == 1 ? 12.5f + 9.0f * random01(h4) : 5.5f + 6.0f * random01(h4);
      const auto frames = static_cast<std::uint64_t>(gap * SAMPLE_RATE);
      next_event = n > UINT64_MAX - frames ? UINT64_MAX : n + frames;
    }

    float swell_amount = 0.0f, swell_angle = 0.0f;
    StereoFrame event_out{};
    if (event >= 0) {
      const std::uint64_t e = n >= event_start ? n - event_start : 0;
      if (e < event_length) {
        const float t = static_cast<float>(e) / static_cast<float>(event_length);
        const float envelope = std::pow(std::sin(PI * t), 1.35f);
        if (event == 1) {
          // The swell boosts the bed's own sound: base is the direction 0 mix left by the previous
          // frame.
          swell_amount = (0.55f - 0.27f * w_alt) * envelope * base;
          swell_angle = start_angle;
        } else {
          random = lcg(random);
          const float x = (0.095f - 0.045f * w_alt) * envelope * (2.0f * random01(random) - 1.0f);
          const float f = 500.0f - 270.0f * t;
          const float cl = std::clamp(TWO_PI * f / SAMPLE_RATE, 0.001f, 0.95f);
          const float cr = std::clamp(TWO_PI * 1.06f * f / SAMPLE_RATE, 0.001f, 0.95f);
          // The right side gets a slightly higher cutoff and less input, so the sweep is not plain
          // mono noise.
          noise_left += (x - noise_left) * cl;
          noise_right += (0.82f * x - noise_right) * cr;
          const float a = start_angle + (end_angle - start_angle) * t;
          const float p = std::clamp(0.85f * std::sin(a + heading), -1.0f, 1.0f);
          const float theta = (p + 1.0f) * PI / 4.0f;
          // Turns the angle into eighths and blends the two nearest room levels. An angle of -0.39
          // gives about -0.5, wrapped to 7.5: halfway between levels 7 and 0.
          float s = std::fmod(a / (PI / 4.0f), 8.0f);
          if (s < 0.0f) s += 8.0f;
          const auto s0 = static_cast<std::size_t>(std::floor(s)) % 8;
          const float lv = room.levels[s0] + (room.levels[(s0 + 1) % 8] - room.levels[s0]) * (s - std::floor(s));
          const float g = 0.45f + 0.55f * lv;
          event_out = {noise_left * std::cos(theta) * g, noise_right * std::sin(theta) * g};
        }
      } else {
        event = -1;
      }
    }

    float left = 0.0f, right = 0.0f;
    const auto& l = *loops;
    const std::size_t shared_length = l[0].size();
    // With equal lengths one index per direction serves all five loops, which saves a modulo for
    // every read. The index always equals (n + offset) modulo the length.
    const bool same_length = shared_length > 0 && std::all_of(l.begin(), l.end(), [&](const Buffer& b) { return b.size() == shared_length; });
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint64_t m = n + CHANNEL_OFFSETS[k];
      float l0, l1, l2, l3, l4;
      if (same_length) {
        if (channel_length != shared_length) {
          channel_length = shared_length;
          for (std::size_t c = 0; c < 4; ++c) channel_pos[c] = static_cast<std::size_t>((n + CHANNEL_OFFSETS[c]) % shared_length);
        }
        const std::size_t i = channel_pos[k];
        l0 = l[0][i], l1 = l[1][i], l2 = l[2][i], l3 = l[3][i], l4 = l[4][i];
      } else {
        l0 = at(l[0], m), l1 = at(l[1], m), l2 = at(l[2], m), l3 = at(l[3], m), l4 = at(l[4], m);
      }
      const float mixed = l0 + (l1 - l0) * w_alt;
      float c = mixed + l2 * w2 + l3 * w3 + l4 * w4;
      if (k == 0) base = mixed;
      if (swell_amount != 0.0f) {
        // The direction facing the swell gets 1.6 times the amount; those at its side or behind
        // get 0.3.
        c += swell_amount * (1.3f * std::max(0.0f, std::cos(static_cast<float>(k) * HALF_PI - swell_angle)) + 0.3f);
      }
      // Splits the signal into a low part and the remainder, so that the room can dull a direction
      // without muting it.
      lp[k] += (c - lp[k]) * 0.19242054f;
      const float band = gains[4 * k + 2] * lp[k] + gains[4 * k + 3] * (c - lp[k]);
      left += gains[4 * k] * band;
      right += gains[4 * k + 1] * band;
    }
    // Fades in over the first 0.48 seconds of the source's life. Time spent muted counts, so
    // raising the volume later does not fade in again.
    const float fade = std::min(1.0f, static_cast<float>(n) / (0.48f * SAMPLE_RATE));
    const float G = L * 0.0528f * (1.0f - 0.6f * smoothed_duck) * fade * fade;
    bed = {clamp_out(G * (event_out.left + left), 0.36f), clamp_out(G * (event_out.right + right), 0.36f)};
  }
  ++n;
  if (channel_length) {
    for (std::size_t& p : channel_pos) {
      if (++p == channel_length) p = 0;
    }
  }

  // The layers follow the duck and the master volume but not the ambience level, which scales only
  // the bed.
  layer_gain = (1.0f - 0.6f * smoothed_duck) * (std::isfinite(master) ? std::clamp(master, 0.0f, 1.0f) : 0.0f);
  return bed;
}

void BedSource::render(float* left, float* right, std::size_t frames) {
  // Segments end where the 64-frame block does, so the layer targets hold still over each one.
  std::array<float, 64> bed_left, bed_right, layer_gain;
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min<std::size_t>(frames - done, 64 - block);
    // The bed frames must run first: the one that opens a block refreshes the layer targets, and
    // each fills in a layer gain. The bed is added afterwards because mix_layers overwrites the
    // output. With block at 50, 100 frames split into 14, 64 and 22.
    for (std::size_t j = 0; j < n; ++j) {
      const StereoFrame b = bed_frame(layer_gain[j]);
      bed_left[j] = b.left;
      bed_right[j] = b.right;
    }
    mix_layers(layers, layer_targets, beds_generation, layer_gain.data(), (*loops)[4], *emitter, left + done,
               right + done, n);
    for (std::size_t j = 0; j < n; ++j) {
      left[done + j] += bed_left[j];
      right[done + j] += bed_right[j];
    }
    done += n;
  }
}

StereoFrame BedSource::frame() {
  StereoFrame f;
  render(&f.left, &f.right, 1);
  return f;
}

// ---- Reverb source ----

std::unique_ptr<ReverbSource> ReverbSource::make(const Shared& shared) {
  auto s = std::make_unique<ReverbSource>();
  s->shared = &shared;
  // Tuned from the room published now, so the first block does not begin with a default room.
  s->reverb = reverb::Reverb::make(reverb::room_tuning(reverb::clamp_room(shared.load_room())));
  return s;
}

void ReverbSource::render(float* left, float* right, std::size_t frames) {
  for (std::size_t done = 0; done < frames;) {
    // The countdown outlives the call, so sends and room are picked up every 256 frames whatever
    // the block size. The take_sends callback is optional.
    if (countdown == 0) {
      if (take_sends) take_sends(context, reverb);
      reverb.set_target(reverb::room_tuning(reverb::clamp_room(shared->load_room())));
      countdown = 256;
    }
    const std::size_t n = std::min<std::size_t>(frames - done, countdown);
    countdown -= static_cast<std::uint32_t>(n);
    reverb::render(reverb, left + done, right + done, n);
    // The reverb is rendered even when muted, so its tail runs on unheard. The volume acts only as
    // a switch here, and NaN counts as muted because the comparison fails.
    const bool audible = shared->master_volume.load(std::memory_order_relaxed) > 0.0f;
    for (std::size_t j = done; j < done + n; ++j) {
      left[j] = audible ? clamp_out(left[j], 0.9f) : 0.0f;
      right[j] = audible ? clamp_out(right[j], 0.9f) : 0.0f;
    }
    done += n;
  }
}

StereoFrame ReverbSource::frame() {
  StereoFrame f;
  render(&f.left, &f.right, 1);
  return f;
}

}  // namespace sound
