/*
 * Renders the room reverb: measured rooms become tunings, and queued mono sends become a stereo
 * tail. render sums the sends block by block, drops those played out, then runs the network once
 * per frame: predelay, four allpasses in series, then eight damped delay lines mixed back into
 * each other. A new tuning only sets the target; the network glides towards it while it runs. All
 * state is in the Reverb, which has no lock, so queueing and rendering must not overlap.
 */
#include "client/sound/reverb.h"

#include <algorithm>
#include <cmath>

namespace sound::reverb {

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float RATE = 44100.0f;
constexpr float ALLPASS_GAIN = 0.62f;
constexpr float MIX = 0.3535534f;
constexpr std::array<float, 8> INPUT_SIGNS{1, -1, 1, -1, -1, 1, -1, 1};

// std::clamp lets NaN through, hence the finite test first; infinities also take the fallback, not
// the nearer limit.
float clamp_or(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

void derive(Reverb& r) {
  const Tuning& t = r.current;
  for (std::size_t k = 0; k < 8; ++k) {
    // Longer lines pass fewer times a second, so each gets its own gain to lose 60 dB in `decay`
    // seconds: 1433 samples at 1 s give 10^(-0.0975), about 0.80.
    r.feedback[k] = std::pow(10.0f, -3.0f * static_cast<float>(LINE_LENGTHS[k]) / (t.decay * RATE));
  }
  r.damping_coefficient = 1.0f - std::exp(-TWO_PI * t.damping / RATE);
  auto p = static_cast<std::size_t>(std::floor(std::max(0.0f, t.predelay) * RATE));
  if (p == 0) p = 1;
  // The offset stays within the ring: the longest allowed predelay, 0.05 s, is about 2205 samples,
  // and 2206 is the oldest cell still held.
  r.predelay_samples = std::min<std::size_t>(p, PREDELAY_LINE - 1);
}

// Hands the owner back before its slot is overwritten, then closes the gap so the queue stays in
// arrival order.
void remove_at(Reverb& r, std::size_t i) {
  if (r.done) r.done(r.done_context, r.queue[i].owner);
  for (std::size_t j = i + 1; j < r.queued; ++j) r.queue[j - 1] = r.queue[j];
  --r.queued;
}

}  // namespace

std::array<float, 8> clamp_levels(const std::array<float, 8>& levels) {
  std::array<float, 8> out{};
  for (std::size_t i = 0; i < 8; ++i) out[i] = clamp_or(levels[i], 0.0f, 1.0f, 1.0f);
  return out;
}

// The fallbacks are those of open ground (fully open, 60 m, nothing enclosed), so a bad
// measurement adds little reverb.
Room clamp_room(const Room& room) {
  Room r;
  r.levels = clamp_levels(room.levels);
  r.open = clamp_or(room.open, 0.0f, 1.0f, 1.0f);
  r.size = clamp_or(room.size, 0.5f, 60.0f, 60.0f);
  r.enclosure = clamp_or(room.enclosure, 0.0f, 1.0f, 0.0f);
  return r;
}

Tuning clamp_tuning(const Tuning& t) {
  return {clamp_or(t.decay, 0.2f, 4.0f, 1.0f), clamp_or(t.damping, 500.0f, 16000.0f, 5000.0f),
          clamp_or(t.wet, 0.0f, 1.0f, 0.0f), clamp_or(t.predelay, 0.0f, 0.05f, 0.0f)};
}

Tuning room_tuning(const Room& room) {
  const Room r = clamp_room(room);
  // A closed ceiling shortens the decay and raises the wet level by up to a quarter. With open 0,
  // size 20 and enclosure 1, c is 0.25, decay 0.75 * 1.1 = 0.825 s and wet 1.25 * 0.32 = 0.4.
  const float c = 0.25f * (1.0f - r.open);
  Tuning t;
  t.decay = (1.0f - c) * (0.8f + r.enclosure * (0.03f * r.size - 0.3f));
  t.damping = 7500.0f - 4000.0f * std::min(1.0f, r.size / 60.0f);
  t.wet = (1.0f + c) * (0.1f + 0.22f * r.enclosure);
  t.predelay = std::max(0.5f * r.size / 343.0f, 0.005f);
  t.decay = std::clamp(t.decay, 0.2f, 4.0f);
  t.damping = std::clamp(t.damping, 500.0f, 16000.0f);
  t.wet = std::clamp(t.wet, 0.0f, 1.0f);
  t.predelay = std::min(t.predelay, 0.05f);
  return t;
}

Reverb Reverb::make(const Tuning& tuning) {
  Reverb r;
  r.target = r.current = clamp_tuning(tuning);
  derive(r);
  return r;
}

void Reverb::set_target(const Tuning& tuning) { target = clamp_tuning(tuning); }

void queue_send(Reverb& r, const QueuedSend& send) {
  if (send.remaining == 0) {
    if (r.done) r.done(r.done_context, send.owner);
    return;
  }
  // A full queue gives up its oldest send, whose owner goes back through `done` at once.
  if (r.queued == SEND_QUEUE) remove_at(r, 0);
  r.queue[r.queued++] = send;
}

namespace {

// The network for one frame of input `x` (the sends' sum).
std::array<float, 2> network_frame(Reverb& r, float x) {
  // The tuning moves 1% of the way every 64 frames (about 1.5 ms), which avoids audible jumps and
  // keeps the pow and exp calls in derive off the other 63.
  if (r.countdown == 0) {
    Tuning& c = r.current;
    const Tuning& t = r.target;
    c.decay += (t.decay - c.decay) * 0.01f;
    c.damping += (t.damping - c.damping) * 0.01f;
    c.wet += (t.wet - c.wet) * 0.01f;
    c.predelay += (t.predelay - c.predelay) * 0.01f;
    derive(r);
    r.countdown = 63;
  } else {
    --r.countdown;
  }

  // One NaN or infinity would circulate in the feedback lines for good, so it is stopped at the
  // entrance.
  r.predelay_line[r.write] = std::isfinite(x) ? x : 0.0f;
  std::size_t read = r.write + PREDELAY_LINE - r.predelay_samples;
  if (read >= PREDELAY_LINE) read -= PREDELAY_LINE;
  float y = r.predelay_line[read];
  if (++r.write == PREDELAY_LINE) r.write = 0;

  for (std::size_t s = 0; s < 4; ++s) {
    float& cell = r.allpass[s][r.allpass_index[s]];
    const float out = cell - ALLPASS_GAIN * y;
    cell = y + ALLPASS_GAIN * out;
    if (++r.allpass_index[s] == ALLPASS_LENGTHS[s]) r.allpass_index[s] = 0;
    y = out;
  }
  const float u = y;

  std::array<float, 8> d{}, b{};
  for (std::size_t k = 0; k < 8; ++k) {
    d[k] = r.lines[k][r.line_index[k]];
    // A one-pole low-pass inside the loop makes high tones die sooner than low ones; the output
    // below is taken from the undamped d.
    r.damp_state[k] += (d[k] - r.damp_state[k]) * r.damping_coefficient;
    b[k] = r.feedback[k] * r.damp_state[k];
  }
  // The Hadamard product H b in natural order, as three butterfly stages.
  for (std::size_t half = 1; half < 8; half *= 2) {
    for (std::size_t i = 0; i < 8; i += 2 * half) {
      for (std::size_t j = i; j < i + half; ++j) {
        const float p = b[j], q = b[j + half];
        b[j] = p + q;
        b[j + half] = p - q;
      }
    }
  }
  for (std::size_t k = 0; k < 8; ++k) {
    // MIX is 1 / sqrt(8), which makes the Hadamard mix keep the energy unchanged. The feedback
    // gains and damping alone then set the decay; a larger factor could make the loop grow.
    float v = MIX * b[k] + INPUT_SIGNS[k] * u;
    if (std::fabs(v) < 1e-20f) v = 0.0f;
    r.lines[k][r.line_index[k]] = v;
    if (++r.line_index[k] == LINE_LENGTHS[k]) r.line_index[k] = 0;
  }
  // Left and right sum the same lines with different signs, which makes the two sides differ and
  // the tail sound wide.
  const float wet = MIX * r.current.wet;
  return {wet * (d[0] + d[1] - d[2] - d[3] + d[4] + d[5] - d[6] - d[7]),
          wet * (d[0] - d[1] + d[2] - d[3] + d[4] - d[5] + d[6] - d[7])};
}

}  // namespace

void render(Reverb& r, float* left, float* right, std::size_t frames) {
  // The sends' sum for the whole block first, one send at a time (in queue order, as frame by frame).
  std::array<float, RENDER_BLOCK> x;
  for (std::size_t begin = 0; begin < frames; begin += RENDER_BLOCK) {
    const std::size_t n = std::min(RENDER_BLOCK, frames - begin);
    std::fill_n(x.begin(), n, 0.0f);
    for (std::size_t i = 0; i < r.queued; ++i) {
      QueuedSend& s = r.queue[i];
      // A delay can span blocks: 300 frames skip all 256 of the first and 44 of the second, where
      // the send then starts.
      const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(s.delay, n));
      s.delay -= skip;
      const std::size_t count = std::min<std::size_t>(s.remaining, n - skip);
      // With 1000 samples left and 256 wanted, `from` is at 744 and from[255] is sample 999, the
      // next one due.
      const float* from = s.samples + (s.remaining - count);  // stored reversed: the next sample is at the back
      for (std::size_t j = 0; j < count; ++j) x[skip + j] += from[count - 1 - j];
      s.remaining -= static_cast<std::uint32_t>(count);
    }
    for (std::size_t i = 0; i < r.queued;) {
      if (r.queue[i].delay == 0 && r.queue[i].remaining == 0) {
        // The following send has slid into place i, so i must not advance.
        remove_at(r, i);
        continue;
      }
      ++i;
    }
    // The network runs even with no sends queued, or the tail would be cut off.
    for (std::size_t j = 0; j < n; ++j) {
      const auto [l, rr] = network_frame(r, x[j]);
      left[begin + j] = l;
      right[begin + j] = rr;
    }
  }
}

std::array<float, 2> step(Reverb& r) {
  std::array<float, 2> out{};
  render(r, &out[0], &out[1], 1);
  return out;
}

// Allocates, so it has to run before the send is handed to the callback.
std::vector<float> reverse_and_clean(const std::vector<float>& samples) {
  std::vector<float> out(samples.rbegin(), samples.rend());
  for (float& s : out) {
    if (!std::isfinite(s)) s = 0.0f;
  }
  return out;
}

}  // namespace sound::reverb
