/*
 * Turns game events and settings into work for the audio thread. One-off work travels as a Command
 * through a bounded channel that refuses when full or unheard; lasting state such as volumes,
 * room, beds and drones is stored in atomics in Shared. Cue requests are built on the calling
 * thread, where positions become gains, delays and reflections, and are sanitized before they are
 * sent. Copies of a Sound share one Core, which owns the thread and ends it with the last copy.
 * Generation counters go up after the values they announce.
 */
#include "client/sound/sound.h"

#include <pthread.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <system_error>
#include <thread>

#include <glm/geometric.hpp>

#include "client/sound/music.h"

namespace sound {

// The order matters: cue_row finds a row as kind minus 12, so kind 46 is row 34. The last row
// serves the kinds below 12 as well as kind 47.
const std::array<CueRow, 36> CUE_TABLE = {{
    {0.54f, 0.9f},                                                              // 12 shot
    {0.108f, 0.18f}, {0.108f, 0.18f},                                           // 13, 14
    {0.18f, 0.3f},                                                              // 15 footstep
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},  // 16..25
    {0.3f, 0.5f},                                                               // 26 landing
    {0.108f, 0.18f},                                                            // 27
    {0, 0},                                                                     // 28 ui_tick
    {0.108f, 0.18f}, {0.108f, 0.18f}, {0.108f, 0.18f},                          // 29..31
    {0.3f, 0.5f},                                                               // 32 impact
    {0.15f, 0.25f},                                                             // 33
    {0.18f, 0.3f}, {0.18f, 0.3f}, {0.18f, 0.3f},                                // 34..36
    {0.15f, 0.25f},                                                             // 37
    {0.24f, 0.4f},                                                              // 38
    {0.48f, 0.8f}, {0.48f, 0.8f},                                               // 39, 40
    {0.24f, 0.4f},                                                              // 41
    {0.3f, 0.5f},                                                               // 42
    {0.48f, 0.8f},                                                              // 43
    {0.36f, 0.6f},                                                              // 44
    {0.18f, 0.3f},                                                              // 45
    {0.09f, 0.15f},                                                             // 46 flyby
    {0.36f, 0.6f},                                                              // ambience calls
}};

namespace {

constexpr std::size_t AMBIENCE_ROW = 35;
constexpr float MAX_VOLUME = 1.5f;
constexpr float FLYBY_BULLET_SPEED = 850.0f;
constexpr float SPEED_OF_SOUND = 343.0f;
constexpr auto JOIN_BOUND = std::chrono::seconds(2);

float clamp_or(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

// Leaves gain alone: sanitize checks a tap's gain itself, and the direct path's gain travels in
// `level`.
void clean(spatial::Placement& p) {
  p.pan = clamp_or(p.pan, -1.0f, 1.0f, 0.0f);
  p.delay = clamp_or(p.delay, 0.0f, 1.0f, 0.0f);
  p.ear_delay = clamp_or(p.ear_delay, -0.001f, 0.001f, 0.0f);
  p.cutoff = clamp_or(p.cutoff, 100.0f, 20000.0f, 20000.0f);
  p.far_cutoff = clamp_or(p.far_cutoff, 100.0f, 20000.0f, 20000.0f);
  p.behind = clamp_or(p.behind, 0.0f, 1.0f, 0.0f);
}

float request_volume(float volume, float master) {
  if (!std::isfinite(volume)) return 0.0f;
  // The cap comes before the master, so a request of 2.0 at master 0.5 gives 0.75, not 1.0. The
  // master must already be within 0..1.
  return std::clamp(volume, 0.0f, MAX_VOLUME) * master;
}

// A name that is empty or only white space is none; any other is kept exactly.
std::optional<std::string> normalised(const std::optional<std::string>& name) { return device_name_or_none(name); }

void set_taps(CueRequest& r, const spatial::Taps& taps) {
  for (std::size_t i = 0; i < taps.size(); ++i) {
    r.taps[i].present = taps[i].has_value();
    if (taps[i]) r.taps[i].placement = *taps[i];
  }
}

spatial::Placement centred() { return spatial::Placement{0, 0, 0, 20000, 20000, 0, 0}; }

// Linux takes at most 15 characters for a thread name and refuses longer ones; the result is not
// looked at here.
void name_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

Command command(CommandTag tag) {
  Command c;
  c.tag = tag;
  return c;
}

}  // namespace

// Kind 15 gives row 3 and kind 5 gives row 35. From kind 48 on the row lies past the table, so
// callers must bound the kind before they index with it.
std::size_t cue_row(std::uint8_t kind) { return kind >= 12 ? static_cast<std::uint8_t>(kind - 12) : AMBIENCE_ROW; }
// As kinds, these rows are 12, 39, 40 and 43.
bool reflection_row(std::size_t row) { return row == 0 || row == 27 || row == 28 || row == 31; }
// As kinds 12, 40 and 43: the reflecting ones without 39.
bool duck_row(std::size_t row) { return row == 0 || row == 28 || row == 31; }

// Works on a copy and bounds what the geometry may have spoiled. `volume` and `kind` pass through
// as they are; the request functions bound the volume through request_volume instead.
CueRequest CueRequest::sanitize() const {
  CueRequest r = *this;
  for (Tap& tap : r.taps) {
    const float g = tap.placement.gain;
    // The negated comparison also catches zero and negative gains. The tap is reset whole, so no
    // stale placement stays behind a tap that is not present.
    if (!tap.present || !std::isfinite(g) || !(g > 0.0f)) {
      tap = Tap{};
      continue;
    }
    tap.placement.gain = std::min(g, MAX_VOLUME);
    clean(tap.placement);
  }
  clean(r.direct);
  r.level = clamp_or(level, 0.0f, MAX_VOLUME, 0.0f);
  r.send = clamp_or(send, 0.0f, MAX_VOLUME, 0.0f);
  return r;
}

Shared::Shared() {
  // Starts the room fully open all round, like a default reverb::Room, until the first set_room.
  for (auto& level : room.levels) level.store(1.0f);
}

// Every field is loaded on its own, so a read during set_ambience can mix two rooms. Each value is
// still in range, because set_ambience clamps before it stores.
reverb::Room Shared::load_room(float* heading) const {
  reverb::Room r;
  if (heading) *heading = room.heading.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < 8; ++i) r.levels[i] = room.levels[i].load(std::memory_order_relaxed);
  r.open = room.open.load(std::memory_order_relaxed);
  r.size = room.size.load(std::memory_order_relaxed);
  r.enclosure = room.enclosure.load(std::memory_order_relaxed);
  return r;
}

std::array<DroneVoice, 8> Shared::load_drones() const {
  std::array<DroneVoice, 8> out{};
  for (std::size_t i = 0; i < 8; ++i) {
    const SharedDrone& d = drone_voices[i];
    out[i] = {d.level.load(std::memory_order_relaxed), d.pan.load(std::memory_order_relaxed),
              d.pitch.load(std::memory_order_relaxed), d.far.load(std::memory_order_relaxed),
              d.kind.load(std::memory_order_relaxed)};
  }
  return out;
}

std::array<BedLayer, 4> Shared::load_beds() const {
  std::array<BedLayer, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const SharedBed& b = beds[i];
    out[i] = {b.gain.load(std::memory_order_relaxed), b.pan.load(std::memory_order_relaxed),
              b.cutoff.load(std::memory_order_relaxed), b.muffle.load(std::memory_order_relaxed),
              b.loop.load(std::memory_order_relaxed)};
  }
  return out;
}

// The duck level only rises here, whatever order threads arrive in. The value must be above zero:
// a negative float has its sign bit set and would compare as the largest of all.
void Shared::raise_duck(float value) {
  const float wanted = std::min(value, 1.0f);
  float seen = duck.load();
  // Non-negative floats order like their bit patterns; a CAS loop keeps the largest.
  while (std::bit_cast<std::uint32_t>(seen) < std::bit_cast<std::uint32_t>(wanted) &&
         !duck.compare_exchange_weak(seen, wanted)) {
  }
  // Counted even when the level did not rise: 0.4 on top of 0.6 leaves 0.6, but it is still a new
  // event.
  duck_generation.fetch_add(1);
}

// Does not wait, so it suits a frame loop; a false return means the command is gone. The push
// comes before the release so that a woken receiver finds the command.
bool CommandChannel::try_send(const Command& command) {
  if (closed.load(std::memory_order_acquire) || !listened.load(std::memory_order_acquire)) return false;
  if (!queue.try_push(command)) return false;
  ready.release();
  return true;
}

void CommandChannel::close() {
  // The flag is set before the wake-up, or the receiver could wake, see an open channel and go
  // back to sleep.
  closed.store(true, std::memory_order_release);
  ready.release();
}

Received CommandChannel::receive(Command& out, std::chrono::nanoseconds timeout) {
  // One deadline for all rounds: wake-ups that find nothing must not stretch the total wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The queue is looked at before `closed`, so commands sent before the close are still
    // delivered. A command taken here leaves its permit behind, which later causes one empty round
    // of the loop.
    if (auto c = queue.try_pop()) {
      out = *c;
      return Received::Command;
    }
    if (closed.load(std::memory_order_acquire)) return Received::Closed;
    if (!ready.try_acquire_until(deadline)) {
      // A command may have come in just as the wait ran out, so there is one last look before
      // reporting a timeout.
      if (auto c = queue.try_pop()) {
        out = *c;
        return Received::Command;
      }
      return closed.load(std::memory_order_acquire) ? Received::Closed : Received::TimedOut;
    }
  }
}

// What every copy of a handle shares; the last copy to go closes the channel and joins the audio thread.
struct Core {
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::shared_ptr<CommandChannel> channel = std::make_shared<CommandChannel>();
  mutable std::mutex listener_lock;
  std::optional<ListenerPose> listener;
  std::thread thread;
  // Shared with the thread, not owned by Core alone: a thread that was detached still releases it
  // after the Core is gone.
  std::shared_ptr<std::binary_semaphore> finished = std::make_shared<std::binary_semaphore>(0);

  ~Core() {
    // Must come first: it is what makes the thread's receive return Closed and lets the body end.
    channel->close();
    // There is no thread when sound is disabled or the thread failed to start.
    if (!thread.joinable()) return;
    // std::thread has no join with a time limit, so the semaphore bounds the wait and the join
    // after it is short.
    if (finished->try_acquire_for(JOIN_BOUND)) {
      thread.join();
    } else {
      std::fputs("[vantor audio] audio thread did not end in time\n", stderr);
      // Destroying a joinable std::thread ends the program. The detached thread keeps its own
      // references to the channel and the shared state.
      thread.detach();
    }
  }
};

Sound Sound::start_with(std::function<void(std::shared_ptr<CommandChannel>, std::shared_ptr<Shared>)> body) {
  Sound sound;
  sound.core_ = std::make_shared<Core>();
  Core& core = *sound.core_;
  // Set before the thread exists, so commands sent right after the start are accepted, and so this
  // store cannot overwrite the false that the thread writes when it ends.
  core.channel->listened.store(true);
  try {
    // Captures the parts and not the Core itself; a reference to the Core would keep it alive and
    // its destructor would never stop the thread.
    core.thread = std::thread([body = std::move(body), channel = core.channel, shared = core.shared,
                               finished = core.finished]() mutable {
      name_thread("vantor-audio");
      body(channel, std::move(shared));
      // Commands are refused from here on, before the destructor is told that the thread has
      // finished.
      channel->listened.store(false);
      finished->release();
    });
  } catch (const std::system_error& e) {
    // The handle stays usable without a thread: state can be set and read, and commands are
    // refused.
    core.channel->listened.store(false);
    std::fprintf(stderr, "[vantor audio] failed to start audio thread: %s\n", e.what());
  }
  return sound;
}

Sound Sound::start(bool enabled, std::optional<std::string> device) {
  // The disabled handle still gets a Core, because the other methods use core_ without testing it.
  if (!enabled) {
    Sound sound;
    sound.core_ = std::make_shared<Core>();
    return sound;
  }
  return start_with([device = normalised(device)](std::shared_ptr<CommandChannel> channel,
                                                   std::shared_ptr<Shared> shared) {
    run_audio_thread(std::move(channel), std::move(shared), device);
  });
}

const std::shared_ptr<Shared>& Sound::shared() const { return core_->shared; }
bool Sound::running() const { return core_->channel->listened.load(); }
// The result is dropped on purpose of the interface: callers get no word of a refused command.
// What must outlast a full queue is also kept in Shared, as the picked device is.
void Sound::send(const Command& command) const { core_->channel->try_send(command); }

std::optional<ListenerPose> Sound::listener() const {
  const std::lock_guard lock(core_->listener_lock);
  return core_->listener;
}

void Sound::set_listener(const std::optional<ListenerPose>& pose) const {
  const std::lock_guard lock(core_->listener_lock);
  core_->listener = pose;
}

void Sound::set_master_volume(float volume) const {
  // Finite values go to the nearer limit, so 1.7 becomes 1; only NaN and infinities give the
  // default. The music volume differs: there 1.7 gives 0.35.
  shared()->master_volume.store(clamp_or(volume, 0.0f, 1.0f, DEFAULT_MASTER_VOLUME));
}

void Sound::set_music_volume(float volume) const { shared()->music_volume.store(music_volume_or_default(volume)); }

void Sound::set_ambience_context(bool variant, std::uint8_t setting, float level) const {
  Shared& s = *shared();
  s.ambience_variant.store(variant ? 1 : 0);
  s.ambience_setting.store(setting);
  s.ambience_level.store(clamp_or(level, 0.0f, 1.0f, DEFAULT_AMBIENCE_LEVEL));
}

std::vector<std::string> Sound::devices() const {
  const std::lock_guard lock(shared()->devices_lock);
  return shared()->devices;
}

bool Sound::devices_listed() const { return shared()->devices_listed.load() != 0; }

void Sound::pick_device(const std::optional<std::string>& name) const {
  Shared& s = *shared();
  auto picked = normalised(name);
  {
    const std::lock_guard lock(s.picked_lock);
    s.picked_device = std::move(picked);
  }
  // Raised after the name is stored, so a reader that sees the new count finds this name or a
  // later one. The count also keeps the pick noticeable if the command below is refused.
  s.pick_generation.fetch_add(1);
  send(command(CommandTag::DevicePicked));
}

void Sound::rescan_devices() const {
  shared()->rescan_generation.fetch_add(1);
  send(command(CommandTag::RescanDevices));
}

void Sound::set_bed(bool on, float fade) const {
  Command c = command(CommandTag::SetBed);
  c.fade = clamp_or(fade, 0.0f, 10.0f, 0.0f);
  c.on = on;
  send(c);
}

void Sound::stop_music() const { send(command(CommandTag::StopMusic)); }

void Sound::play_music(std::string_view setting, float volume) const {
  // An unknown setting keeps index 0, the first track, in line with music_id.
  std::uint32_t index = 0;
  if (setting == MUSIC_OFF) {
    stop_music();
    return;
  }
  if (setting == MUSIC_RANDOM) {
    // One generator per thread, so calls from several threads need no lock. Each call draws afresh
    // and may pick the same track twice running.
    thread_local std::mt19937_64 random{std::random_device{}()};
    index = static_cast<std::uint32_t>(random() % MUSIC_TRACK_COUNT);
  } else if (const auto i = music_index(setting)) {
    index = static_cast<std::uint32_t>(*i);
  }
  // Tested before the max below, because infinity would otherwise pass as the loudest volume. Zero
  // and negative volumes stop the music as well.
  if (!std::isfinite(volume)) {
    stop_music();
    return;
  }
  const float v = std::max(volume, 0.0f);
  if (v == 0.0f) {
    stop_music();
    return;
  }
  Command c = command(CommandTag::PlayMusic);
  c.track = index;
  c.volume = std::min(v, MAX_VOLUME);
  send(c);
}

void set_ambience(Shared& s, float heading, const reverb::Room& room) {
  const reverb::Room r = reverb::clamp_room(room);
  s.room.heading.store(std::isfinite(heading) ? heading : 0.0f);
  for (std::size_t i = 0; i < 8; ++i) s.room.levels[i].store(r.levels[i]);
  s.room.open.store(r.open);
  s.room.size.store(r.size);
  s.room.enclosure.store(r.enclosure);
}

void Sound::set_room(const std::optional<std::pair<float, reverb::Room>>& room) const {
  Shared& s = *shared();
  if (room) {
    set_ambience(s, room->first, room->second);
  } else {
    // No room means open ground. The heading is kept, since eight equal levels are the same in
    // every direction.
    set_ambience(s, s.room.heading.load(), reverb::Room{});
  }
}

void Sound::set_beds(const std::vector<BedLayer>& layers) const {
  Shared& s = *shared();
  for (std::size_t i = 0; i < 4; ++i) {
    // All four slots are written each time: a short list resets the rest to a default layer, and
    // layers after the fourth are ignored.
    BedLayer l{};
    if (i < layers.size()) {
      l = layers[i];
      l.gain = clamp_or(l.gain, 0.0f, 1.5f, 0.0f);
      l.pan = clamp_or(l.pan, -1.0f, 1.0f, 0.0f);
      l.cutoff = clamp_or(l.cutoff, 200.0f, 20000.0f, 20000.0f);
      l.muffle = clamp_or(l.muffle, 0.0f, 1.0f, 0.0f);
      // Keeps the lowest bit only, so the loop number is 0 or 1; 3 becomes 1.
      l.loop &= 1;
    }
    s.beds[i].gain.store(l.gain);
    s.beds[i].pan.store(l.pan);
    s.beds[i].cutoff.store(l.cutoff);
    s.beds[i].muffle.store(l.muffle);
    s.beds[i].loop.store(l.loop);
  }
  // Raised last, so a reader that sees the new count can load the layers stored above.
  s.beds_generation.fetch_add(1);
}

void Sound::set_drone_voices(const std::vector<DroneVoice>& voices) const {
  Shared& s = *shared();
  // Works like set_beds with eight slots: missing voices are reset to the default and extra ones
  // ignored. `kind` is stored unchecked.
  for (std::size_t i = 0; i < 8; ++i) {
    DroneVoice v{};
    if (i < voices.size()) {
      v = voices[i];
      v.level = clamp_or(v.level, 0.0f, 1.5f, 0.0f);
      v.pan = clamp_or(v.pan, -1.0f, 1.0f, 0.0f);
      v.pitch = clamp_or(v.pitch, -1.0f, 1.6f, 0.0f);
      v.far = clamp_or(v.far, 0.0f, 1.0f, 0.0f);
    }
    s.drone_voices[i].level.store(v.level);
    s.drone_voices[i].pan.store(v.pan);
    s.drone_voices[i].pitch.store(v.pitch);
    s.drone_voices[i].far.store(v.far);
    s.drone_voices[i].kind.store(v.kind);
  }
  s.drone_generation.fetch_add(1);
}

// For cues without a place in the world: full level, no reflections and no ducking. sanitize
// bounds the caller's pan, and a pan that is not finite becomes the centre.
CueRequest play_request(std::uint8_t kind, float volume, float pan, float master) {
  CueRequest r;
  r.level = 1.0f;
  r.direct = centred();
  r.direct.pan = pan;
  r.send = CUE_TABLE[cue_row(kind)].send;
  r.variant = 0;
  r = r.sanitize();
  r.volume = request_volume(volume, master);
  r.kind = kind;
  return r;
}

CueRequest play_at_request(Shared& shared, std::uint8_t kind, std::uint8_t variant, const PlayContext& context,
                           glm::vec3 source, float volume, float range) {
  const std::size_t row = cue_row(kind);
  const glm::vec3 listener = context.listener.position;
  // Without an arena nothing blocks the sound, and the reflections below are left out too.
  const float occ = context.arena ? spatial::occlusion(*context.arena, listener, source) : 0.0f;
  const spatial::Placement placement = spatial::locate(listener, context.listener.heading, source, range, occ);
  const float g = placement.gain;
  const float loudness = volume * g;
  CueRequest r;
  // Reflections are traced only for cues loud enough at the listener: volume 1 at gain 0.05 stays
  // under 0.08 and gets none.
  if (reflection_row(row) && loudness > 0.08f && context.arena) {
    set_taps(r, spatial::reflections(*context.arena, listener, context.listener.heading, source, range));
  }
  const float d = glm::length(source - listener);
  // The send falls off with distance but slowly: at range 10 it is the full wet value at 0 and
  // half of it at 40. The range test keeps zero out of the division.
  r.send = range > 0.0f && std::isfinite(d) ? 1.0f / (1.0f + std::max(d, 0.0f) / (4.0f * range)) * CUE_TABLE[row].wet
                                            : 0.0f;
  if (duck_row(row)) {
    // Maps loudness 0.5..1 to a duck of 0..1, so 0.75 gives 0.5; raise_duck caps anything above 1.
    // NaN fails the test below and raises nothing.
    const float duck = (loudness - 0.5f) * 2.0f;
    if (duck > 0.0f) shared.raise_duck(duck);
  }
  r.level = g;
  r.direct = placement;
  r.variant = variant;
  r = r.sanitize();
  r.volume = request_volume(volume, shared.master_volume.load());
  r.kind = kind;
  return r;
}

CueRequest play_own_request(Shared& shared, std::uint8_t kind, std::uint8_t variant, const PlayContext& context,
                            float volume, float range) {
  const std::size_t row = cue_row(kind);
  CueRequest r;
  if (reflection_row(row) && context.arena) {
    // The listener stands where the sound starts, so the listener's position is passed as the
    // source too.
    set_taps(r, spatial::reflections(*context.arena, context.listener.position, context.listener.heading,
                                     context.listener.position, range));
  }
  r.send = CUE_TABLE[row].send;
  // The player's own cue ducks by its whole volume, without the 0.5 threshold of play_at_request.
  // The test keeps negative values and NaN from raise_duck.
  if (duck_row(row) && volume > 0.0f) shared.raise_duck(volume);
  r.level = 1.0f;
  r.direct = centred();
  r.variant = variant;
  r = r.sanitize();
  r.volume = request_volume(volume, shared.master_volume.load());
  r.kind = kind;
  return r;
}

// Builds the sound of a shot from o to e passing the listener, or none if it does not pass near.
// The distance tests are written negated so that NaN positions fail them as well.
std::optional<CueRequest> flyby_request(float master, const ListenerPose& listener, glm::vec3 o, glm::vec3 e) {
  const float length = glm::length(e - o);
  if (!(length > 4.0f)) return std::nullopt;
  const glm::vec3 dir = (e - o) / length;
  const glm::vec3 l = listener.position;
  // How far along the path the point nearest the listener lies. It must be at least 4 from the
  // start and 0.5 before the end, so shots that stop short or point away give nothing.
  const float u = glm::dot(l - o, dir);
  if (!(u >= 4.0f && u <= length - 0.5f)) return std::nullopt;
  const glm::vec3 p = o + u * dir;
  const float miss = glm::length(p - l);
  if (!(miss <= 8.0f)) return std::nullopt;
  // The first sound to arrive leaves the path before the nearest point, by miss * tan(asin(343 /
  // 850)), which is 0.441 * miss. Changing either speed constant means working this factor out
  // again.
  const float back = std::min(u, 0.441f * miss);
  const glm::vec3 c = p - back * dir;
  // Flight time to that point plus the sound's way to the ear: u = 50 and miss = 4 give back =
  // 1.76 and 0.057 + 0.013, about 0.07 s.
  const float delay = std::min((u - back) / FLYBY_BULLET_SPEED + glm::length(c - l) / SPEED_OF_SOUND, 1.0f);
  spatial::Placement placement = spatial::locate(l, listener.heading, c, 2.0f, 0.0f);
  // Replaces the delay from locate, which knows nothing of the bullet's flight.
  placement.delay = delay;
  CueRequest r;
  r.level = placement.gain;
  r.direct = placement;
  r.send = 0.15f;
  r = r.sanitize();
  r.volume = master;
  r.kind = FLYBY;
  return r;
}

void Sound::play(std::uint8_t kind, float volume, float pan) const {
  if (kind >= CUE_KINDS) return;
  // The master volume is read now and carried in the request, so a later change does not alter a
  // cue already queued.
  send(Command{.tag = CommandTag::Play, .play = play_request(kind, volume, pan, shared()->master_volume.load())});
}

void Sound::play_at(std::uint8_t kind, std::uint8_t variant, const PlayContext& context, glm::vec3 source,
                    float volume, float range) const {
  if (kind >= CUE_KINDS) return;
  // The occlusion and reflection work runs on the calling thread, and any duck is raised before
  // the cue is queued.
  send(Command{.tag = CommandTag::Play,
               .play = play_at_request(*shared(), kind, variant, context, source, volume, range)});
}

void Sound::play_own(std::uint8_t kind, std::uint8_t variant, const PlayContext& context, float volume,
                     float range) const {
  if (kind >= CUE_KINDS) return;
  send(Command{.tag = CommandTag::Play, .play = play_own_request(*shared(), kind, variant, context, volume, range)});
}

void Sound::flyby(const ListenerPose& listener, glm::vec3 origin, glm::vec3 end) const {
  if (const auto r = flyby_request(shared()->master_volume.load(), listener, origin, end)) {
    send(Command{.tag = CommandTag::Play, .play = *r});
  }
}

}  // namespace sound
