/*
 * Drives sound from one thread: each command is applied, then a pass looks after the output, moves
 * volumes and collects finished items. Opening an output builds a fresh MixGraph and hands it to
 * the device layer, so cues, music and the bed reach the speakers by being added to the current
 * graph. When the output changes, take_resume notes where the players had got to and open_output
 * restarts them on the new graph. A watcher thread reports device changes through a pair of
 * channels, and supervise weighs those reports against the wanted device. Stopped players stay in
 * the retired list until the mixing side marks them released.
 */
#include "client/sound/engine.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/assets/sounds.h"
#include "client/sound/baked.h"
#include "client/sound/music.h"
#include "client/sound/spatial.h"

namespace sound {

namespace {

constexpr double CHECK_PERIOD = 2.0;
// The bed fade moves by this much per pass, not by measured time, so it matches the 20 ms receive
// timeout in engine_loop.
constexpr double PASS_SECONDS = 0.02;
constexpr std::uint32_t MAX_RESTARTS = 3;
// At 44100 samples a second this is 0.35 s of the cue; the fade below it is 0.12 s.
constexpr std::size_t REFLECTION_COPY = 15435;
constexpr std::size_t REFLECTION_FADE = 5292;
constexpr std::array<std::size_t, 6> FOOTSTEP_ORDER{0, 3, 1, 4, 2, 5};
constexpr auto JOIN_BOUND = std::chrono::seconds(2);
const std::string STREAM_STOPPED = "stream stopped";

float cue_gain(std::uint8_t kind) { return kind == SHOT ? 1.6f : kind == FLYBY ? 2.0f : 1.0f; }

// A non-finite setting gives silence, because clamp would let a NaN through into the gains.
float master_of(const Shared& s) {
  const float m = s.master_volume.load();
  return std::isfinite(m) ? std::clamp(m, 0.0f, 1.0f) : 0.0f;
}

float music_of(const Shared& s) { return music_volume_or_default(s.music_volume.load()); }

std::uint64_t frames_of(float seconds) { return static_cast<std::uint64_t>(std::lround(44100.0 * seconds)); }

void log(Engine& e, const std::string& line) {
  if (e.options.log) e.options.log(line);
}

// The graph holds plain pointers to its players, so dropping the last reference here could free
// one while it is being mixed. The stop flag asks the mixer to let go, and the list keeps the
// player alive until it does.
void retire(Output& o, std::shared_ptr<Player> player) {
  if (!player) return;
  player->stop.store(true);
  if (!player->released.load()) o.retired.push_back(std::move(player));
}

void sweep_retired(Output& o) {
  std::erase_if(o.retired, [](const std::shared_ptr<Player>& p) { return p->released.load(); });
}

// Master, the track's own volume and the music setting multiply: 0.5, 0.8 and 0.5 give 0.2 before
// HEADROOM. The atomic store lets the mixer pick the value up at its next block.
void set_music_volume(Output& o, const Shared& s) {
  if (o.music) o.music->player->volume.store(master_of(s) * std::max(0.0f, o.music->volume * music_of(s)) * HEADROOM);
}

void set_bed_volume(Output& o, const Shared& s) {
  if (o.bed) o.bed->volume.store(master_of(s) * std::max(0.0f, o.bed_level * music_of(s) * 0.6f) * HEADROOM);
}

// A throw counts as a failed open and becomes 0, so open_output can still go on to the other
// devices.
std::uint32_t try_open(Engine& e, const std::optional<std::string>& name, MixGraph& graph) {
  try {
    return e.options.devices.open(name, graph);
  } catch (...) {
    return 0;
  }
}

// The default device first, then every listed one; a throw from the platform ends the attempt.
std::uint32_t open_any(Engine& e, MixGraph& graph) {
  if (const std::uint32_t id = e.options.devices.open(std::nullopt, graph)) return id;
  const auto names = list_devices(e.options.devices);
  if (!names) return 0;
  for (const std::string& name : *names) {
    if (const std::uint32_t id = e.options.devices.open(name, graph)) return id;
  }
  return 0;
}

// The picked name among the output devices, byte for byte.
bool find_picked(Engine& e, const std::string& picked) {
  std::optional<int> count;
  try {
    count = e.options.devices.count();
  } catch (...) {
    return false;
  }
  if (!count) return false;
  int abnormal = 0;
  for (int i = 0; i < *count; ++i) {
    std::optional<std::string> name;
    try {
      name = e.options.devices.name(i);
    } catch (...) {
      // Only 32 throws in a row end the search; a name call that returns resets the count, so a
      // few bad entries don't hide a device further down the list.
      if (++abnormal >= 32) return false;
      continue;
    }
    abnormal = 0;
    if (name && *name == picked) return true;
  }
  return false;
}

void name_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

Engine::Engine(std::shared_ptr<Shared> s, std::shared_ptr<const CueSet> c, EngineOptions o, std::optional<std::string> w)
    : shared(std::move(s)), cues(std::move(c)), options(std::move(o)), wanted(std::move(w)) {}

// Also runs after engine_loop has stopped the engine itself; the second stop finds no link, no
// joinable thread, no players and no stream.
Engine::~Engine() { engine_stop(*this); }

EngineOptions default_engine_options() {
  EngineOptions o;
  o.devices = sdl_devices();
  o.now = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  o.log = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  };
  return o;
}

// ---- Players ----

std::optional<MusicPlayer> start_music(Output& o, std::uint32_t track, float volume, std::uint64_t position) {
  // A track number past the cache gives no player. Each track is decoded on first use and then
  // shared, so later starts and output changes reuse the samples.
  if (track >= o.music_cache.size()) return std::nullopt;
  if (!o.music_cache[track]) {
    o.music_cache[track] = std::make_shared<const std::vector<float>>(decode_stereo(assets::sounds::music_tracks()[track]));
  }
  if (!o.graph) return std::nullopt;
  auto player = std::make_shared<Player>();
  player->track = o.music_cache[track];
  // A position past the end is cut to the track's length, which leaves a player with nothing
  // queued that the next pass retires.
  player->first_frame = static_cast<std::size_t>(std::min<std::uint64_t>(position, player->frames()));
  player->repeat = false;
  if (!o.graph->add_player(*player)) return std::nullopt;
  return MusicPlayer{std::move(player), track, volume};
}

// Callers make sure o.bed is empty first: overwriting a live player would free it while the graph
// still points at it. On failure o.bed stays empty.
void start_bed(Output& o, std::uint64_t position) {
  if (!o.bed_cache) o.bed_cache = std::make_shared<const std::vector<float>>(decode_stereo(assets::sounds::menu_bed()));
  if (!o.graph) return;
  auto player = std::make_shared<Player>();
  player->track = o.bed_cache;
  const std::size_t frames = player->frames();
  // Playing the shared loop from this frame with wrap-around is the rotated copy, without copying it.
  player->first_frame = frames > 0 ? static_cast<std::size_t>(position % frames) : 0;
  player->repeat = true;
  if (o.graph->add_player(*player)) o.bed = std::move(player);
}

// Empties both player slots and returns their positions, read before each player is moved into the
// retired list.
OutputResume take_resume(Output& o) {
  OutputResume r;
  if (o.music) {
    r.music_track = o.music->track;
    r.music_volume = o.music->volume;
    const Player& p = *o.music->player;
    // A track that has played out leaves no position, so open_output doesn't start it again.
    if (p.has_queued()) r.music_position = p.first_frame + p.played.load();
    retire(o, std::move(o.music->player));
    o.music.reset();
  }
  if (o.bed) {
    // A bed that is silent and not due to rise is not resumed. The sum may pass the loop's end: in
    // a 1000-frame loop, first frame 900 plus 300 played gives 1200, which start_bed wraps to 200.
    if (o.bed_level > 0.0f || o.bed_target > 0.0f) r.bed_position = o.bed->first_frame + o.bed->played.load();
    retire(o, std::move(o.bed));
    o.bed.reset();
  }
  return r;
}

// Drops the stream, its graph and its name; the players stay (silent) in the output record.
void close_output(Engine& e) {
  Output& o = e.output;
  // The stream is closed before the graph goes, since its callback mixes from that graph. The
  // graph's destructor then marks its remaining players released, so the sweep at the end can drop
  // them.
  if (o.stream != 0) {
    try {
      e.options.devices.close(o.stream);
    } catch (...) {
    }
  }
  o.stream = 0;
  o.graph.reset();
  o.name.reset();
  sweep_retired(o);
}

// ---- Opening ----

bool open_output(Engine& e, const std::optional<std::string>& picked, const std::optional<std::string>& reason) {
  Output& o = e.output;
  std::optional<OutputResume> resume;
  // A stopped stream is closed before the new one is opened. For other reasons the old output
  // plays on until a new stream exists, so a failed switch leaves it untouched.
  if (reason == STREAM_STOPPED) {
    resume = take_resume(o);
    close_output(e);
  }
  auto graph = std::make_unique<MixGraph>(*e.shared);
  std::optional<std::string> label;
  std::uint32_t stream = 0;
  try {
    if (picked && find_picked(e, *picked)) {
      label = picked;
      stream = try_open(e, picked, *graph);
      if (stream == 0) stream = open_any(e, *graph);
    } else {
      std::optional<std::optional<std::string>> found;
      try {
        found = e.options.devices.default_device();
      } catch (...) {
        found.reset();
      }
      if (found) {
        label = *found;
        stream = try_open(e, *found, *graph);
        if (stream == 0) stream = open_any(e, *graph);
      } else {
        stream = open_any(e, *graph);
      }
    }
  } catch (...) {
    stream = 0;
  }
  const std::string label_text = label ? *label : "system default";
  if (stream == 0) {
    if (reason) {
      log(e, "[vantor audio] could not open " + label_text + " (" + *reason + "); " +
                 (o.open() ? "staying on the current output" : "continuing without sound"));
    }
    // Remembers the device that failed, so supervise doesn't try it again on every report that
    // names it.
    o.stuck = label;
    return false;
  }
  if (!resume) {
    resume = take_resume(o);
    close_output(e);
  }
  // The graph must be in place before the players start, because start_music and start_bed add to
  // o.graph and do nothing audible without it.
  o.graph = std::move(graph);
  const Shared& s = *e.shared;
  if (resume->music_position) {
    o.music = start_music(o, resume->music_track, resume->music_volume, *resume->music_position);
    set_music_volume(o, s);
  }
  // A wanted bed starts even with no saved position, as when SetBed came while no output was open.
  // A bed that is still fading out is picked up by the other branch.
  if (o.bed_target > 0.0f) {
    start_bed(o, resume->bed_position.value_or(0));
  } else if (resume->bed_position) {
    start_bed(o, *resume->bed_position);
  }
  set_bed_volume(o, s);
  if (reason) log(e, "[vantor audio] output: " + label_text + " (" + *reason + ")");
  o.stuck.reset();
  o.stream = stream;
  o.name = label;
  return true;
}

// ---- Voices ----

void play_cue(Engine& e, const CueRequest& request) {
  Output& o = e.output;
  if (!o.graph) return;
  if (request.kind >= CUE_KINDS) {
    ++e.dropped_commands;
    return;
  }
  const std::uint32_t c = request.variant < GROUND_CLASSES ? request.variant : 0;
  std::size_t variant = 0;
  // The counter rises before it is used, so the first step takes entry 1, variant 3, then 1, 4, 2,
  // 5, 0. Two steps in a row don't share a variant.
  if (request.kind == FOOTSTEP) variant = FOOTSTEP_ORDER[++e.footstep_counter % 6];
  const Buffer& b = e.cues->buffer(request.kind, c, variant);
  const float g = cue_gain(request.kind) * request.volume * HEADROOM;
  const CueRequest r = request.sanitize();

  auto voice = std::make_unique<Voice>();
  std::vector<float>& s = voice->samples;
  spatial::render_into(b, r.direct, s);
  if (r.level != 1.0f) {
    for (float& x : s) x *= r.level;
  }
  // Reflections play a shortened copy of the cue whose tail is faded by a quarter cosine, from 1
  // down to nearly 0, so the cut doesn't click. A cue shorter than the fade is faded over its
  // whole length.
  if (std::any_of(r.taps.begin(), r.taps.end(), [](const Tap& t) { return t.present; })) {
    Buffer copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), REFLECTION_COPY)));
    const std::size_t m = std::min(b.size(), REFLECTION_FADE);
    const std::size_t from = copy.size() - std::min(copy.size(), m);
    for (std::size_t i = 0; i < m && from + i < copy.size(); ++i) {
      copy[from + i] *= std::cos(1.5707964f * static_cast<float>(i) / static_cast<float>(std::max<std::size_t>(m, 1)));
    }
    std::vector<float> tap_out;
    for (const Tap& tap : r.taps) {
      if (!tap.present) continue;
      // The voice as a whole already waits for the direct sound's delay, so a tap is offset only
      // by the difference. A tap at 0.03 s against a direct delay of 0.01 s starts 882 frames in,
      // at sample index 1764 of the interleaved buffer.
      const float lag = std::max(0.0f, tap.placement.delay - r.direct.delay);
      const std::size_t d = std::isnan(lag) ? 0 : static_cast<std::size_t>(std::lround(44100.0f * lag));
      spatial::render_into(copy, tap.placement, tap_out);
      if (s.size() < 2 * d + tap_out.size()) s.resize(2 * d + tap_out.size(), 0.0f);
      for (std::size_t j = 0; j < tap_out.size(); ++j) s[2 * d + j] += tap_out[j] * tap.placement.gain;
    }
  }
  voice->delay = frames_of(std::min(1.0f, std::max(0.0f, r.direct.delay)));
  voice->gain = g;
  o.graph->add_voice(std::move(voice));

  // The reverb gets the plain cue, without pan or taps, reversed and with the gain already
  // multiplied in. A zero, negative or NaN send skips it.
  const float send = request.send * g;
  if (send > 0.0f) {
    auto item = std::make_unique<ReverbSend>();
    item->reversed.resize(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
      const float v = b[b.size() - 1 - i] * send;
      item->reversed[i] = std::isfinite(v) ? v : 0.0f;
    }
    item->delay = frames_of(r.direct.delay);
    o.graph->add_send(std::move(item));
  }
}

// ---- Commands and passes ----

void engine_command(Engine& e, const Command& command) {
  Output& o = e.output;
  switch (command.tag) {
    case CommandTag::Play: play_cue(e, command.play); break;
    case CommandTag::PlayMusic:
      if (o.music) {
        retire(o, std::move(o.music->player));
        o.music.reset();
      }
      if (o.graph) o.music = start_music(o, command.track, command.volume, 0);
      break;
    case CommandTag::SetBed: {
      // The target is stored even with no output open, and open_output reads it when one appears.
      o.bed_target = command.on ? 1.0f : 0.0f;
      if (o.graph && command.on && !o.bed) start_bed(o, 0);
      if (command.fade <= 0.0f) {
        o.bed_level = o.bed_target;
        o.bed_rate = 0.0f;
      } else {
        // The rate is level per second: going from 0.25 to 1 over 3 s gives 0.25, which is 0.005
        // per pass.
        o.bed_rate = std::fabs(o.bed_level - o.bed_target) / std::max(command.fade, 0.001f);
      }
      break;
    }
    case CommandTag::StopMusic:
      if (o.music) {
        retire(o, std::move(o.music->player));
        o.music.reset();
      }
      break;
    // Nothing to do here: the pass that engine_loop runs after each command sees the changed
    // generation counters in Shared.
    case CommandTag::DevicePicked:
    case CommandTag::RescanDevices: break;
  }
}

// Gathers at most one reason to reopen from the pick, the watcher's reports and the stream check,
// reopens once, then tells the watcher what to look for. A later report in the same pass replaces
// an earlier reason.
void supervise(Engine& e) {
  Shared& s = *e.shared;
  Output& o = e.output;
  std::optional<std::string> reason;

  const std::uint32_t g = s.pick_generation.load();
  if (g != e.last_pick) {
    std::optional<std::string> copy;
    {
      const std::lock_guard lock(s.picked_lock);
      copy = s.picked_device;
    }
    // If the generation moved during the copy, the name may belong to a newer pick. last_pick is
    // then left alone and the next pass reads again.
    if (s.pick_generation.load() == g) {
      if (copy == e.wanted && o.open()) {
        e.last_pick = g;
      } else {
        e.wanted = copy;
        o.restarts = 0;
        o.stuck.reset();
        reason = "settings";
        e.last_pick = g;
      }
    }
  }

  const std::uint32_t r = s.rescan_generation.load();
  if (r != e.last_rescan) {
    if (!e.link) {
      // A rescan counts as handled once it is sent, or at once when there is no watcher; a failed
      // send is tried again on the next pass.
      e.last_rescan = r;
    } else if (e.link->requests->try_send(DeviceRequest{DeviceRequest::Kind::Rescan, std::nullopt, false})) {
      e.last_rescan = r;
    }
  }

  if (e.link) {
    while (auto report = e.link->reports->try_receive()) {
      // A report made for an earlier wanted device says nothing about the present one.
      if (report->key != e.wanted) continue;
      std::vector<std::string> list;
      if (report->devices) {
        list = *report->devices;
      } else if (o.open() && o.name) {
        list = {*o.name};
      }
      std::optional<std::string> target;
      if (e.wanted && std::find(list.begin(), list.end(), *e.wanted) != list.end()) {
        target = e.wanted;
      } else {
        target = report->default_name;
      }
      if (!target || (o.open() && o.name == target) || (o.stuck && o.stuck == target)) continue;
      if (!e.wanted) {
        reason = "default output changed";
      } else if (target == e.wanted) {
        reason = "picked device is back";
      } else {
        reason = "picked device is missing";
      }
    }
  }

  const double now = e.options.now();
  if (!reason) {
    if (now >= e.next_check) {
      e.next_check = now + CHECK_PERIOD;
      const std::uint32_t h = s.heartbeat.load();
      bool stopped = false;
      if (o.open()) {
        // After an unplug SDL keeps calling back into a scratch buffer: its status tells the truth.
        try {
          stopped = e.options.devices.stopped(o.stream);
        } catch (...) {
          stopped = true;
        }
      }
      // An unchanged heartbeat means the callback hasn't run since the last check. Three restarts
      // are tried; if the next check fails too, the output is closed. A check that finds the
      // stream alive resets the count.
      if (o.open() && (h == e.last_heartbeat || stopped)) {
        if (o.restarts < MAX_RESTARTS) {
          ++o.restarts;
          reason = STREAM_STOPPED;
        } else {
          log(e, "[vantor audio] output keeps stopping; waiting for another device");
          // The name has to be copied before close_output clears it.
          o.stuck = o.name;
          close_output(e);
        }
      } else if (h != e.last_heartbeat) {
        o.restarts = 0;
        e.last_heartbeat = h;
      }
    }
  }
  if (reason) {
    open_output(e, e.wanted, reason);
    // Gives the new stream a full period to move the heartbeat before it is judged.
    e.next_check = now + CHECK_PERIOD;
    e.last_heartbeat = s.heartbeat.load();
  }

  if (e.link) {
    const bool waiting = e.wanted && !(o.open() && o.name == e.wanted);
    // The watcher is told only about changes, and they are recorded only after a successful send,
    // so a failed one is repeated on the next pass.
    if (!e.request_delivered || e.last_wanted != e.wanted || e.last_waiting != waiting) {
      if (e.link->requests->try_send(DeviceRequest{DeviceRequest::Kind::Watch, e.wanted, waiting})) {
        e.request_delivered = true;
        e.last_wanted = e.wanted;
        e.last_waiting = waiting;
      }
    }
  }
}

void engine_pass(Engine& e) {
  // Supervision comes first because it may replace the graph and the players that the rest of the
  // pass works on.
  supervise(e);
  Output& o = e.output;
  const Shared& s = *e.shared;
  if (o.music) {
    set_music_volume(o, s);
    if (o.graph && !o.music->player->has_queued()) {
      retire(o, std::move(o.music->player));
      o.music.reset();
    }
  }
  if (o.bed_level != o.bed_target) {
    const float step = o.bed_rate * static_cast<float>(PASS_SECONDS);
    // The min and max stop the fade exactly on its target, which ends it.
    o.bed_level = o.bed_level < o.bed_target ? std::min(o.bed_target, o.bed_level + step)
                                             : std::max(o.bed_target, o.bed_level - step);
  }
  set_bed_volume(o, s);
  sweep_retired(o);
  if (o.graph) o.graph->collect();
}

void engine_start(Engine& e) {
  force_loops();
  try {
    if (e.options.devices.start) e.options.devices.start();
  } catch (...) {
  }
  if (!open_output(e, e.wanted, std::nullopt)) log(e, "[vantor audio] no output device; continuing without sound");
  if (e.options.watch_devices) {
    DeviceLink link;
    auto done = std::make_shared<std::binary_semaphore>(0);
    try {
      // The thread captures its own copies and shared pointers, nothing of the Engine, because
      // engine_stop may detach it and let it outlive the engine.
      e.watcher = std::thread([link, shared = e.shared, devices = e.options.devices, done] {
        // Linux allows 15 characters in a thread name, and this uses them all.
        name_thread("vantor-audio-de");
        try {
          watch_devices(link, *shared, devices);
        } catch (...) {
        }
        link.reports->close();
        done->release();
      });
      e.link = link;
      e.watcher_done = done;
    } catch (const std::system_error&) {
      e.link.reset();
    }
  }
  e.next_check = e.options.now() + CHECK_PERIOD;
  e.last_heartbeat = e.shared->heartbeat.load();
}

// Closing both channels tells the watcher to finish. The wait is bounded, so a device call that
// hangs delays shutdown by JOIN_BOUND at most before the thread is detached.
void engine_stop(Engine& e) {
  if (e.link) {
    e.link->requests->close();
    e.link->reports->close();
  }
  if (e.watcher.joinable()) {
    if (e.watcher_done && e.watcher_done->try_acquire_for(JOIN_BOUND)) {
      e.watcher.join();
    } else {
      e.watcher.detach();
    }
  }
  e.link.reset();
  take_resume(e.output);
  close_output(e);
}

void engine_loop(CommandChannel& commands, std::shared_ptr<Shared> shared, std::optional<std::string> device) {
  flush_denormals();
  auto cues = std::make_shared<const CueSet>(build_cue_set());
  Engine engine(std::move(shared), std::move(cues), default_engine_options(), std::move(device));
  engine_start(engine);
  Command command;
  for (;;) {
    // A timeout also leads to a pass, so fades and supervision go on without commands.
    const Received got = commands.receive(command, std::chrono::milliseconds(20));
    if (got == Received::Closed) break;
    if (got == Received::Command) engine_command(engine, command);
    engine_pass(engine);
  }
  engine_stop(engine);
}

}  // namespace sound
