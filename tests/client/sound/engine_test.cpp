/*
 * Drives the sound engine on fake devices and a clock that moves only when a test moves it. A test
 * sets up what the fake offers, starts the engine, then feeds it picks, device reports or commands
 * and runs passes; the log lines, the open output and the queued voices show what came of it.
 * Passes act on the clock, while pulls stand in for the device taking samples, and the two are
 * separate: a stream that is not pulled looks dead at the next check. No watcher thread takes
 * part, so each step happens in the order written.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/sound/engine.h"
#include "fake_devices.h"

namespace {

using sound_test::FakeDevices;

// The set is const and can be shared between engines, so it is built once for the whole run.
std::shared_ptr<const sound::CueSet> cues() {
  static const auto set = std::make_shared<const sound::CueSet>(sound::build_cue_set());
  return set;
}

// An engine on fake devices and a hand-turned clock; passes run on the test's thread.
struct Rig {
  FakeDevices fake;
  std::shared_ptr<sound::Shared> shared = std::make_shared<sound::Shared>();
  std::int64_t ms = 100000;  // the clock in whole milliseconds, so checks fall on exact passes
  std::vector<std::string> lines;
  // Declared last so that it is destroyed first: its callbacks use the clock, the log lines and
  // the fake above.
  std::unique_ptr<sound::Engine> engine;

  void start(std::optional<std::string> wanted = std::nullopt) {
    sound::EngineOptions o;
    o.devices = fake.record();
    // The callbacks hold a pointer to this rig, so a rig must not be moved once started.
    o.now = [this] { return static_cast<double>(ms) / 1000.0; };
    o.log = [this](const std::string& line) { lines.push_back(line); };
    // Without the watcher, reports arrive only when a test sends one through report().
    o.watch_devices = false;
    engine = std::make_unique<sound::Engine>(shared, cues(), o, std::move(wanted));
    sound::engine_start(*engine);
  }
  // The device pulling samples: one callback's worth through the open graph.
  void pull(std::size_t frames = 512) {
    if (!engine->output.graph) return;
    std::vector<float> out(2 * frames);
    sound::mix(*engine->output.graph, out.data(), frames);
  }
  // Passes until `seconds` of the clock have gone by, 20 ms apart; `pulling`: the stream stays alive.
  void run(double seconds, bool pulling) {
    // Rounded, because a quotient such as 1.98 / 0.02 need not come out as exactly 99, and cutting
    // it could lose a pass.
    const auto passes = std::llround(seconds / 0.02);
    for (std::int64_t i = 0; i < passes; ++i) {
      ms += 20;
      // 64 frames are far less than the 882 that 20 ms would play; it is enough to show life,
      // while music positions hardly move.
      if (pulling) pull(64);
      sound::engine_pass(*engine);
    }
  }
  void pick(std::optional<std::string> name) {
    {
      const std::lock_guard l(shared->picked_lock);
      shared->picked_device = std::move(name);
    }
    // Raised after the name is stored, so a pass that notices the new count finds the new name.
    shared->pick_generation.fetch_add(1);
  }
  void report(sound::DeviceReport r) {
    if (!engine->link) {
      engine->link = sound::DeviceLink{};
    }
    engine->link->reports->try_send(std::move(r));
  }
};

TEST(Engine, NoDeviceAtStartThenAPickOpensIt) {
  Rig rig;
  rig.start();
  EXPECT_EQ(rig.lines, std::vector<std::string>{"[vantor audio] no output device; continuing without sound"});
  EXPECT_FALSE(rig.engine->output.open());
  rig.fake.names = {"USB Headset"};
  rig.pick("USB Headset");
  rig.run(0.02, false);
  ASSERT_EQ(rig.lines.size(), 2u);
  EXPECT_EQ(rig.lines[1], "[vantor audio] output: USB Headset (settings)");
  EXPECT_EQ(rig.engine->output.name, "USB Headset");
  // Picking the same device again while it plays: nothing happens.
  rig.pick("USB Headset");
  rig.run(0.02, true);
  EXPECT_EQ(rig.lines.size(), 2u);
}

TEST(Engine, UnpluggedPickFallsBackAndComesBack) {
  Rig rig;
  rig.fake.names = {"Speakers", "USB Headset"};
  rig.fake.default_device = std::optional<std::string>("Speakers");
  rig.start("USB Headset");
  // A first opening that gets the wanted device is not logged.
  EXPECT_TRUE(rig.lines.empty());
  EXPECT_EQ(rig.engine->output.name, "USB Headset");
  rig.run(3, true);
  EXPECT_TRUE(rig.lines.empty());
  // Unplugged: SDL keeps pulling into a scratch buffer, but the device reports that it stopped.
  rig.fake.names = {"Speakers"};
  rig.fake.stopped.insert(rig.engine->output.stream);
  rig.run(2, true);
  ASSERT_EQ(rig.lines.size(), 1u);
  EXPECT_EQ(rig.lines[0], "[vantor audio] output: Speakers (stream stopped)");
  EXPECT_EQ(rig.engine->output.name, "Speakers");
  // Plugged back in: a listing report names it.
  rig.fake.names = {"Speakers", "USB Headset"};
  // The wish for the headset outlives the fallback to the speakers: the key matches it and the
  // listing contains it, so the engine moves back.
  rig.report({std::string("USB Headset"), std::string("Speakers"), std::vector<std::string>{"Speakers", "USB Headset"}});
  rig.run(0.02, true);
  ASSERT_EQ(rig.lines.size(), 2u);
  EXPECT_EQ(rig.lines[1], "[vantor audio] output: USB Headset (picked device is back)");
  // A report made for an older wanted name is ignored.
  rig.report({std::string("Old"), std::string("Elsewhere"), std::nullopt});
  rig.run(0.02, true);
  EXPECT_EQ(rig.lines.size(), 2u);
}

TEST(Engine, GivesUpAfterThreeReopenings) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.fake.default_device = std::optional<std::string>("Speakers");
  rig.start();
  // Each run is 100 passes without a pull, so one check finds the stream still. Three checks
  // reopen it; the fourth gives up.
  rig.run(2.0, false);  // first check: heartbeat still
  rig.run(2.0, false);
  rig.run(2.0, false);
  EXPECT_EQ(rig.lines, (std::vector<std::string>(3, "[vantor audio] output: Speakers (stream stopped)")));
  rig.run(2.0, false);
  ASSERT_EQ(rig.lines.size(), 4u);
  EXPECT_EQ(rig.lines[3], "[vantor audio] output keeps stopping; waiting for another device");
  EXPECT_FALSE(rig.engine->output.open());
  EXPECT_EQ(rig.engine->output.stuck, "Speakers");
  // A report naming the stuck device again does nothing; another default reopens.
  rig.report({std::nullopt, std::string("Speakers"), std::nullopt});
  rig.run(0.02, false);
  EXPECT_EQ(rig.lines.size(), 4u);
  rig.fake.names = {"Speakers", "HDMI"};
  rig.fake.default_device = std::optional<std::string>("HDMI");
  rig.report({std::nullopt, std::string("HDMI"), std::nullopt});
  rig.run(0.02, true);
  ASSERT_EQ(rig.lines.size(), 5u);
  EXPECT_EQ(rig.lines[4], "[vantor audio] output: HDMI (default output changed)");
}

TEST(Engine, HeartbeatThatMovesResetsTheRestarts) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.fake.default_device = std::optional<std::string>("Speakers");
  rig.start();
  rig.run(2.0, false);
  EXPECT_EQ(rig.engine->output.restarts, 1u);
  // One check that finds samples taken clears the count, so only unbroken failures lead to giving
  // up.
  rig.run(2.0, true);
  EXPECT_EQ(rig.engine->output.restarts, 0u);
}

TEST(Engine, PickedStreamFailingOpensAnyDeviceUnderThePickedLabel) {
  Rig rig;
  rig.fake.names = {"Speakers", "USB Headset"};
  rig.fake.refuse = {"USB Headset"};
  rig.start();
  rig.pick("USB Headset");
  rig.run(0.02, true);
  EXPECT_EQ(rig.lines.back(), "[vantor audio] output: USB Headset (settings)");
  EXPECT_EQ(rig.fake.opened.back(), "");
  // A name differing by case or a trailing blank does not match: the default is used under its name.
  Rig other;
  other.fake.names = {"Speakers", "USB Headset"};
  other.fake.default_device = std::optional<std::string>("Speakers");
  other.start();
  other.pick("usb headset ");
  other.run(0.02, true);
  EXPECT_EQ(other.lines.back(), "[vantor audio] output: Speakers (settings)");
}

TEST(Engine, CouldNotOpenKeepsTheCurrentOutput) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.start();
  ASSERT_TRUE(rig.engine->output.open());
  // Refusals start only after the first output is open, so there is something to stay on.
  rig.fake.refuse = {"", "Speakers", "HDMI"};
  rig.fake.names = {"Speakers", "HDMI"};
  rig.fake.default_device = std::optional<std::string>("HDMI");
  rig.report({std::nullopt, std::string("HDMI"), std::nullopt});
  rig.run(0.02, true);
  EXPECT_EQ(rig.lines.back(), "[vantor audio] could not open HDMI (default output changed); staying on the current output");
  EXPECT_TRUE(rig.engine->output.open());
  EXPECT_EQ(rig.engine->output.stuck, "HDMI");
  // No default and nothing that opens, while something plays.
  Rig none;
  none.fake.names = {"Speakers"};
  none.start();
  none.fake.refuse = {"", "Speakers"};
  // A planted name: the failed attempt at the system default has to clear it, having no device
  // name to put there.
  none.engine->output.stuck = std::string("x");
  sound::open_output(*none.engine, std::nullopt, std::string("default output changed"));
  EXPECT_EQ(none.lines.back(), "[vantor audio] could not open system default (default output changed); staying on the current output");
  EXPECT_FALSE(none.engine->output.stuck.has_value());
}

TEST(Engine, PlatformFailuresAreContained) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.fake.throw_count = true;
  rig.fake.throw_default = true;
  rig.fake.throw_open = true;
  // Throwing calls must not escape: the engine ends up in the same state as with no devices at
  // all.
  rig.start(std::string("Speakers"));
  EXPECT_EQ(rig.lines, std::vector<std::string>{"[vantor audio] no output device; continuing without sound"});
  rig.pick("Speakers");
  rig.run(0.1, false);
  EXPECT_EQ(rig.lines.back(), "[vantor audio] could not open system default (settings); continuing without sound");
  rig.fake.throw_open = false;
  rig.fake.throw_count = false;
  rig.pick("Speakers");
  rig.run(0.02, true);
  EXPECT_EQ(rig.lines.back(), "[vantor audio] output: Speakers (settings)");
  EXPECT_FALSE(sound::list_devices(rig.fake.record()) == std::nullopt);
  rig.fake.throw_count = true;
  EXPECT_FALSE(sound::list_devices(rig.fake.record()).has_value());
}

TEST(Engine, MusicResumesWhereItWasAfterAStreamStop) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.start();
  sound::Command play;
  play.tag = sound::CommandTag::PlayMusic;
  play.track = 2;
  play.volume = 0.8f;
  sound::engine_command(*rig.engine, play);
  ASSERT_TRUE(rig.engine->output.music);
  rig.pull(44100);  // one second played
  EXPECT_EQ(rig.engine->output.music->player->played.load(), 44100u);
  sound::open_output(*rig.engine, std::nullopt, std::string("stream stopped"));
  ASSERT_TRUE(rig.engine->output.music);
  // The new player starts at the old start plus the frames played, 0 + 44100.
  EXPECT_EQ(rig.engine->output.music->player->first_frame, 44100u);
  EXPECT_FLOAT_EQ(rig.engine->output.music->volume, 0.8f);
  rig.run(0.02, true);
  // 0.8 comes from the command, 0.35 and 0.22 from the volume settings: about 0.0616.
  EXPECT_NEAR(rig.engine->output.music->player->volume.load(), 0.8f * 0.35f * 0.22f, 1e-6);
  // Played out: dropped on the next pass; a later stop does nothing.
  rig.pull(220500);
  rig.run(0.02, true);
  EXPECT_FALSE(rig.engine->output.music);
  sound::Command stop;
  stop.tag = sound::CommandTag::StopMusic;
  sound::engine_command(*rig.engine, stop);
  EXPECT_FALSE(rig.engine->output.music);
  EXPECT_FALSE(sound::start_music(rig.engine->output, 6, 1, 0));
}

TEST(Engine, BedFadesAndResumesOnTheLoop) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.start();
  sound::Command bed;
  bed.tag = sound::CommandTag::SetBed;
  bed.on = true;
  bed.fade = 0;
  sound::engine_command(*rig.engine, bed);
  auto* first = rig.engine->output.bed.get();
  sound::engine_command(*rig.engine, bed);
  EXPECT_EQ(rig.engine->output.bed.get(), first);  // started once
  EXPECT_FLOAT_EQ(rig.engine->output.bed_level, 1.0f);
  bed.on = false;
  bed.fade = 2;
  sound::engine_command(*rig.engine, bed);
  // The rate is level per second: 1 / 2 s = 0.5, so one 20 ms pass takes off 0.01.
  EXPECT_FLOAT_EQ(rig.engine->output.bed_rate, 0.5f);
  rig.run(0.02, true);
  EXPECT_NEAR(rig.engine->output.bed_level, 0.99f, 1e-6);
  rig.run(1.98, true);
  EXPECT_NEAR(rig.engine->output.bed_level, 0.0f, 1e-5);
  EXPECT_TRUE(rig.engine->output.bed);  // never dropped by the fade
  // 50 s into the loop: heard from frame 352800 of it.
  sound::start_bed(rig.engine->output, 2205000);
  EXPECT_EQ(rig.engine->output.bed->first_frame, 352800u);
}

TEST(Engine, FootstepsCycleTheirVariantsAndUnknownKindsAreDropped) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.start();
  const auto& set = *cues();
  std::vector<std::size_t> lengths;
  for (int i = 0; i < 7; ++i) {
    sound::CueRequest r = sound::play_request(sound::FOOTSTEP, 1.0f, 0, 1.0f);
    // For footsteps this selects the ground class; the engine itself picks the variant.
    r.variant = 2;
    sound::play_cue(*rig.engine, r);
    // Taking the item out of the queue makes the test its owner, hence the delete.
    const auto item = rig.engine->output.graph->inbox.try_pop();
    ASSERT_TRUE(item);
    lengths.push_back(static_cast<sound::Voice*>(item->pointer)->samples.size() / 2);
    delete static_cast<sound::Voice*>(item->pointer);
  }
  // The six variants of a class differ in length, so the length tells which was played. All six
  // come before the seventh step repeats the first.
  const std::size_t order[7] = {3, 1, 4, 2, 5, 0, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(lengths[i], set.buffer(15, 2, order[i]).size());
  sound::CueRequest bad = sound::play_request(200, 1.0f, 0, 1.0f);
  sound::play_cue(*rig.engine, bad);
  EXPECT_FALSE(rig.engine->output.graph->inbox.try_pop());
  EXPECT_EQ(rig.engine->dropped_commands, 1u);
}

TEST(Engine, VoiceRenderingDelayGainAndSend) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.start();
  sound::CueRequest r = sound::play_request(sound::BLAST, 0.5f, 0, 1.0f);
  r.direct.delay = 0.5f;
  r.level = 0.5f;
  r.send = 0.48f;
  sound::play_cue(*rig.engine, r);
  auto* voice = static_cast<sound::Voice*>(rig.engine->output.graph->inbox.try_pop()->pointer);
  const auto& b = cues()->buffer(40, 0, 0);
  EXPECT_EQ(voice->delay, 22050u);
  EXPECT_FLOAT_EQ(voice->gain, 0.5f * 0.22f);
  ASSERT_EQ(voice->samples.size(), 2 * b.size());
  // Float 1000 is the left side of frame 500. A centred cue has cos(pi / 4), about 0.707, on each
  // side, and a further 0.5 is already in the samples, not left to the gain.
  EXPECT_FLOAT_EQ(voice->samples[1000], b[500] * std::cos(3.14159265f / 4) * 0.5f);
  delete voice;
  auto* send = static_cast<sound::ReverbSend*>(rig.engine->output.graph->sends.try_pop()->pointer);
  EXPECT_EQ(send->delay, 22050u);
  // The send is stored back to front, so its last sample is the first of the cue, scaled by 0.48 *
  // 0.5 * 0.22 = 0.0528.
  EXPECT_FLOAT_EQ(send->reversed.back(), b.front() * 0.48f * 0.5f * 0.22f);
  delete send;
  // The send was taken out by hand, so the count of waiting sends is put back by hand too.
  rig.engine->output.graph->sends_waiting = 0;
  // A volume of 0 sends nothing to the reverb.
  r.volume = 0;
  sound::play_cue(*rig.engine, r);
  delete static_cast<sound::Voice*>(rig.engine->output.graph->inbox.try_pop()->pointer);
  EXPECT_FALSE(rig.engine->output.graph->sends.try_pop());
  // One tap on a 1000-sample cue: the whole copy is faded and added 2d samples in.
  sound::CueRequest tapped = sound::play_request(sound::WEAPON_TOGGLE, 1.0f, 0, 1.0f);
  tapped.taps[0] = {true, {.delay = 0.01f, .gain = 0.5f}};
  sound::play_cue(*rig.engine, tapped);
  auto* echo = static_cast<sound::Voice*>(rig.engine->output.graph->inbox.try_pop()->pointer);
  // 0.01 s is 441 frames; with the cue's 2646 that makes 3087 frames, two floats each.
  EXPECT_EQ(echo->samples.size(), 2 * (441 + cues()->buffer(21, 0, 0).size()));
  delete echo;
}

}  // namespace

namespace {

sound::Command music_command(std::uint32_t track, float volume) {
  sound::Command c;
  c.tag = sound::CommandTag::PlayMusic;
  c.track = track;
  c.volume = volume;
  return c;
}

TEST(Players, StartPositionsAndReplacement) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.start();
  auto& out = rig.engine->output;
  // Half of the 220500-frame track: as many frames are left to play as were skipped.
  const auto half = sound::start_music(out, 1, 1.0f, 110250);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->player->frames() - half->player->first_frame, 110250u);
  const auto past = sound::start_music(out, 1, 1.0f, 220500);
  ASSERT_TRUE(past);
  // Starting at the very end is not a failure: a player comes back, with nothing left to play.
  EXPECT_FALSE(past->player->has_queued());
  // These two were started directly, not through a command, so the test stops them itself.
  half->player->stop.store(true);
  past->player->stop.store(true);

  sound::engine_command(*rig.engine, music_command(0, 0.8f));
  auto first = out.music->player;
  rig.pull(1000);
  sound::engine_command(*rig.engine, music_command(3, 0.8f));
  // A new track stops the old player and begins at frame 0; the 1000 frames already played are not
  // carried over.
  EXPECT_TRUE(first->stop.load());
  EXPECT_EQ(out.music->track, 3u);
  EXPECT_EQ(out.music->player->first_frame, 0u);
}

TEST(Players, VolumesFollowTheSettings) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.start();
  sound::engine_command(*rig.engine, music_command(0, 1.0f));
  rig.shared->music_volume.store(NAN);
  rig.run(0.02, true);
  // A music volume that is not a number counts as 0.35, and so does 0.33 below.
  EXPECT_NEAR(rig.engine->output.music->player->volume.load(), 0.35f * 0.22f, 1e-6);
  rig.shared->music_volume.store(0.33f);
  rig.run(0.02, true);
  EXPECT_NEAR(rig.engine->output.music->player->volume.load(), 0.35f * 0.22f, 1e-6);
  rig.shared->master_volume.store(NAN);
  rig.run(0.02, true);
  // For the master volume NaN means silence, not a default.
  EXPECT_EQ(rig.engine->output.music->player->volume.load(), 0.0f);
}

TEST(Players, WhatADeviceChangeCarriesOver) {
  Rig rig;
  rig.fake.names = {"Speakers"};
  rig.fake.default_device = std::optional<std::string>("Speakers");
  rig.start();
  auto& out = rig.engine->output;
  // A bed fading out restarts where it was and keeps fading; music that played out does not restart.
  sound::Command bed;
  bed.tag = sound::CommandTag::SetBed;
  bed.on = true;
  sound::engine_command(*rig.engine, bed);
  sound::engine_command(*rig.engine, music_command(0, 1.0f));
  // 100 frames beyond the end of the track, so the music has run out; the bed loops on.
  rig.pull(220500 + 100);
  rig.run(0.02, true);
  EXPECT_FALSE(out.music);
  bed.on = false;
  bed.fade = 2.0f;
  sound::engine_command(*rig.engine, bed);
  rig.run(0.5, true);
  const std::uint64_t where = out.bed->first_frame + out.bed->played.load();
  ASSERT_TRUE(sound::open_output(*rig.engine, std::nullopt, std::string("default output changed")));
  ASSERT_TRUE(out.bed);
  // The sum may run past the end of the loop, so it is wrapped to a position inside it.
  EXPECT_EQ(out.bed->first_frame, where % out.bed->frames());
  EXPECT_FALSE(out.music);
  // Faded out completely: a new output has no bed.
  rig.run(2.0, true);
  ASSERT_TRUE(sound::open_output(*rig.engine, std::nullopt, std::string("default output changed")));
  EXPECT_FALSE(out.bed);
  // A stream that stopped and cannot be reopened leaves nothing playing.
  sound::engine_command(*rig.engine, music_command(0, 1.0f));
  rig.fake.refuse = {"", "Speakers"};
  // The reason matters: with a stopped stream there is no working output to stay on, so a failed
  // attempt closes everything instead of keeping the old one.
  EXPECT_FALSE(sound::open_output(*rig.engine, std::nullopt, std::string("stream stopped")));
  EXPECT_EQ(rig.lines.back(), "[vantor audio] could not open Speakers (stream stopped); continuing without sound");
  EXPECT_FALSE(out.open());
  EXPECT_FALSE(out.music);
  EXPECT_FALSE(out.bed);
}

}  // namespace
