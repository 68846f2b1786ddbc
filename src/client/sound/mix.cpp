/*
 * Mixes everything audible into one interleaved stereo buffer and passes ownership between the
 * audio thread and the output callback. Voices and players enter through the inbox and reverb
 * sends through their own queue, which mix and the reverb empty on the callback side. Finished
 * voices and sends return through the outbox, and collect frees them on the audio thread, so the
 * callback doesn't touch the heap. Players take another way back: the callback sets their released
 * flag and their owner frees them.
 */
#include "client/sound/mix.h"

#include <algorithm>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace sound {

// The control register belongs to a thread, so the engine loop and the callback each set it for
// themselves. The OR keeps its other bits.
void flush_denormals() {
#if defined(__SSE__)
  _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

namespace {

void hand_back(MixGraph& g, MixGraph::Kind kind, void* pointer) {
  // Never fails: the audio thread keeps fewer items in flight than the outbox holds.
  g.outbox.try_push({kind, pointer});
}

void reverb_done(void* context, void* owner) {
  hand_back(*static_cast<MixGraph*>(context), MixGraph::Kind::Send, owner);
}

// The reverb is given a pointer into the send's samples, so the send must live until reverb_done
// returns it through the owner field.
void take_sends(void* context, reverb::Reverb& r) {
  auto& g = *static_cast<MixGraph*>(context);
  while (const auto item = g.sends.try_pop()) {
    g.sends_waiting.fetch_sub(1, std::memory_order_relaxed);
    auto* send = static_cast<ReverbSend*>(item->pointer);
    reverb::queue_send(r, {send->reversed.data(), static_cast<std::uint32_t>(send->reversed.size()), send->delay, send});
  }
}

void take_inbox(MixGraph& g) {
  while (const auto item = g.inbox.try_pop()) {
    if (item->kind == MixGraph::Kind::Player) {
      auto* player = static_cast<Player*>(item->pointer);
      auto slot = std::find(g.players.begin(), g.players.end(), nullptr);
      if (slot == g.players.end()) {
        // With no free slot the player is released unheard, so its owner isn't left waiting for
        // it.
        player->released.store(true, std::memory_order_release);
      } else {
        *slot = player;
      }
      continue;
    }
    if (g.voice_count == VOICE_POOL) {
      g.dropped_voices.fetch_add(1, std::memory_order_relaxed);
      hand_back(g, MixGraph::Kind::Voice, item->pointer);
      continue;
    }
    g.voices[g.voice_count++] = static_cast<Voice*>(item->pointer);
  }
}

void add_voices(MixGraph& g, float* out, std::size_t frames) {
  for (std::size_t i = 0; i < g.voice_count;) {
    Voice& v = *g.voices[i];
    std::size_t first = 0;
    // A delay can span blocks: with 700 frames to wait and blocks of 512, the first block adds
    // nothing and leaves 188, and the voice starts at frame 188 of the next.
    if (v.delay > 0) {
      first = static_cast<std::size_t>(std::min<std::uint64_t>(v.delay, frames));
      v.delay -= first;
    }
    const std::size_t total = v.samples.size() / 2;
    const std::size_t count = std::min(frames - first, total - std::min(v.frame, total));
    const float* src = v.samples.data() + 2 * v.frame;
    float* dst = out + 2 * first;
    for (std::size_t k = 0; k < 2 * count; ++k) dst[k] += src[k] * v.gain;
    v.frame += count;
    if (v.delay == 0 && v.frame >= total) {
      hand_back(g, MixGraph::Kind::Voice, &v);
      // The last voice moves into the gap and i stays put, so the moved voice is still mixed in
      // this block.
      g.voices[i] = g.voices[--g.voice_count];
      continue;
    }
    ++i;
  }
}

void add_players(MixGraph& g, float* out, std::size_t frames) {
  for (Player*& slot : g.players) {
    if (!slot) continue;
    Player& p = *slot;
    if (p.stop.load(std::memory_order_acquire)) {
      // This store is the last use of the player here, because its owner may free it as soon as
      // the flag is seen.
      p.released.store(true, std::memory_order_release);
      slot = nullptr;
      continue;
    }
    const std::size_t total = p.frames();
    const float volume = p.volume.load(std::memory_order_relaxed);
    const float* track = p.track->data();
    std::uint64_t played = p.played.load(std::memory_order_relaxed);
    // Runs of contiguous track frames: no division per frame.
    std::size_t k = 0;
    // Each turn mixes up to the track's end: a 1000-frame loop at frame 800 fills a 512-frame
    // block with runs of 200 and 312. The check on total also keeps an empty track away from the
    // modulo.
    while (k < frames && total > 0) {
      std::size_t at = p.first_frame + static_cast<std::size_t>(played);
      if (p.repeat) {
        at %= total;
      } else if (at >= total) {
        break;
      }
      const std::size_t run = std::min(frames - k, total - at);
      const float* src = track + 2 * at;
      float* dst = out + 2 * k;
      for (std::size_t i = 0; i < 2 * run; ++i) dst[i] += src[i] * volume;
      k += run;
      played += run;
    }
    p.played.store(played, std::memory_order_release);
  }
}

}  // namespace

bool Player::has_queued() const {
  if (repeat) return frames() > 0;
  return first_frame + played.load(std::memory_order_acquire) < frames();
}

MixGraph::MixGraph(Shared& s)
    : shared(s),
      bed(BedSource::make(s, bed_loops(), emitter_loop())),
      reverb(ReverbSource::make(s)),
      drone(DroneSource::make(s, drone_loops())) {
  // The reverb keeps this graph's address, so the graph must not move while it lives.
  reverb->take_sends = &take_sends;
  reverb->context = this;
  reverb->reverb.done = &reverb_done;
  reverb->reverb.done_context = this;
}

// Must run after the stream is closed. Each voice or send sits in one place (pool, queue, reverb
// or outbox), so emptying them in turn frees it once; players are only marked released, since
// others own them.
MixGraph::~MixGraph() {
  // The callback has stopped: whatever it holds or has not taken yet goes back to the audio thread's heap.
  for (std::size_t i = 0; i < voice_count; ++i) delete voices[i];
  for (Player* p : players) {
    if (p) p->released.store(true);
  }
  while (const auto item = inbox.try_pop()) {
    if (item->kind == Kind::Player) {
      static_cast<Player*>(item->pointer)->released.store(true);
    } else {
      delete static_cast<Voice*>(item->pointer);
    }
  }
  while (const auto item = sends.try_pop()) delete static_cast<ReverbSend*>(item->pointer);
  reverb->reverb.done = nullptr;
  for (std::size_t i = 0; i < reverb->reverb.queued; ++i) delete static_cast<ReverbSend*>(reverb->reverb.queue[i].owner);
  reverb->reverb.queued = 0;
  collect();
}

bool MixGraph::add_voice(std::unique_ptr<Voice> voice) {
  collect();
  // Keeping items in flight below the outbox's capacity is what lets hand_back ignore its push
  // result: a capacity of 8 allows 7. A refused voice is freed by its unique_ptr.
  if (in_flight_ + 1 >= outbox.capacity() || !inbox.try_push({Kind::Voice, voice.get()})) {
    dropped_voices.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  voice.release();
  ++in_flight_;
  return true;
}

bool MixGraph::add_send(std::unique_ptr<ReverbSend> send) {
  collect();
  if (sends_waiting.load(std::memory_order_relaxed) >= REVERB_SEND_CAPACITY || in_flight_ + 1 >= outbox.capacity()) {
    return false;
  }
  // Counted before the push, because the callback may take the send and count it down at once.
  sends_waiting.fetch_add(1, std::memory_order_relaxed);
  if (!sends.try_push({Kind::Send, send.get()})) {
    sends_waiting.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  send.release();
  ++in_flight_;
  return true;
}

bool MixGraph::add_player(Player& player) {
  // Cleared before the push, or it could overwrite a release the callback has already made.
  // Players don't count as in flight, as they don't return through the outbox.
  player.released.store(false, std::memory_order_relaxed);
  if (!inbox.try_push({Kind::Player, &player})) {
    player.released.store(true);
    return false;
  }
  return true;
}

void MixGraph::collect() {
  while (const auto item = outbox.try_pop()) {
    if (item->kind == Kind::Voice) {
      delete static_cast<Voice*>(item->pointer);
    } else {
      delete static_cast<ReverbSend*>(item->pointer);
    }
    if (in_flight_ > 0) --in_flight_;
  }
}

void mix(MixGraph& g, float* out, std::size_t frames) {
  flush_denormals();
  take_inbox(g);
  // The three sources block by block, then the voices and players added on top.
  auto& [bed_l, bed_r, room_l, room_r, drone_l, drone_r] = g.scratch;
  // Blocks are at most CHUNK frames because the scratch buffers hold no more. The sources assign
  // to the output, so voices and players can be added only afterwards.
  for (std::size_t begin = 0; begin < frames; begin += MixGraph::CHUNK) {
    const std::size_t n = std::min(MixGraph::CHUNK, frames - begin);
    g.bed.render(bed_l.data(), bed_r.data(), n);
    g.reverb->render(room_l.data(), room_r.data(), n);
    g.drone.render(drone_l.data(), drone_r.data(), n);
    float* o = out + 2 * begin;
    for (std::size_t k = 0; k < n; ++k) {
      o[2 * k] = bed_l[k] + room_l[k] + drone_l[k];
      o[2 * k + 1] = bed_r[k] + room_r[k] + drone_r[k];
    }
  }
  add_voices(g, out, frames);
  add_players(g, out, frames);
}

}  // namespace sound
