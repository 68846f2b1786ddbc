/*
 * Follows values along the two ways out of the sound handle. Settings land in the Shared block,
 * which the tests read back directly from a handle that is not running. One-off requests travel as
 * commands through the channel, where HeldAudio's thread function collects them; such a test
 * queues everything first, then calls take() once and inspects the result. The cue tests skip the
 * handle and call the request functions themselves, passing a Shared of their own where ducking is
 * recorded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "client/sound/sound.h"
#include "game/world/arena.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// A handle whose "audio thread" only holds the channel open until the test lets it read.
struct HeldAudio {
  // The semaphores and the vector are declared before the handle because its thread function uses
  // them: members are built in this order and destroyed in reverse. The function waits here first,
  // so a test has to reach take().
  std::binary_semaphore go{0};
  std::binary_semaphore drained{0};
  std::vector<sound::Command> received;  // read by the test after `drained`
  sound::Sound sound = sound::Sound::start_with([this](std::shared_ptr<sound::CommandChannel> c, std::shared_ptr<sound::Shared>) {
    go.acquire();
    // A gap of 200 ms without a command ends the collecting. The loop after it throws away what
    // comes later and runs until the channel closes, so the vector no longer changes once the test
    // may read it.
    sound::Command command;
    while (c->receive(command, std::chrono::milliseconds(200)) == sound::Received::Command) received.push_back(command);
    drained.release();
    while (c->receive(command, std::chrono::milliseconds(20)) != sound::Received::Closed) {
    }
  });
  // Lets the audio thread read everything queued, and waits until it has.
  const std::vector<sound::Command>& take() {
    // Works once per object: drained is released a single time, and a second call would wait
    // forever.
    go.release();
    drained.acquire();
    return received;
  }
};

TEST(SoundHandle, SettersClampAndReplaceNonFinite) {
  const auto sound = sound::Sound::start(false, std::nullopt);
  auto& s = *sound.shared();
  // Infinities are replaced and not clamped: minus infinity becomes 1, while the finite -0.3
  // becomes 0.
  const struct { float in, master; } masters[] = {{NaN, 1.0f}, {INF, 1.0f}, {-INF, 1.0f}, {-0.3f, 0.0f}, {1.7f, 1.0f}, {0.4f, 0.4f}};
  for (const auto& c : masters) {
    sound.set_master_volume(c.in);
    EXPECT_FLOAT_EQ(s.master_volume.load(), c.master) << c.in;
  }
  // Values in range come back in steps, 0.33 as 0.35 and 0.02 as 0. Values out of range are not
  // clamped to the nearer end: 1.2 and -0.1 both become 0.35, as NaN does.
  const struct { float in, music; } musics[] = {{0.33f, 0.35f}, {0.02f, 0.0f}, {1.2f, 0.35f}, {-0.1f, 0.35f}, {NaN, 0.35f}};
  for (const auto& c : musics) {
    sound.set_music_volume(c.in);
    EXPECT_FLOAT_EQ(s.music_volume.load(), c.music) << c.in;
  }
  sound.set_ambience_context(true, 7, NaN);
  EXPECT_EQ(s.ambience_variant.load(), 1u);
  EXPECT_EQ(s.ambience_setting.load(), 7u);
  EXPECT_FLOAT_EQ(s.ambience_level.load(), 0.58f);

  // Only two beds are given, and those left out read as gain 0 with the cutoff at 20000. The
  // generation rises once for the whole call, not once per bed.
  sound.set_beds({{.gain = 0.5f, .cutoff = NaN, .loop = 3}, {.gain = 2.0f, .cutoff = 50.0f}});
  const auto beds = s.load_beds();
  EXPECT_FLOAT_EQ(beds[0].cutoff, 20000.0f);
  EXPECT_EQ(beds[0].loop, 1);
  EXPECT_FLOAT_EQ(beds[1].gain, 1.5f);
  EXPECT_FLOAT_EQ(beds[1].cutoff, 200.0f);
  EXPECT_FLOAT_EQ(beds[2].gain, 0.0f);
  EXPECT_FLOAT_EQ(beds[3].cutoff, 20000.0f);
  EXPECT_EQ(s.beds_generation.load(), 1u);

  // Pitch is limited to 1.6 and NaN becomes 0, but the kind 9 is stored as given.
  sound.set_drone_voices({{.pitch = 3.0f}, {.pitch = NaN, .kind = 9}});
  const auto drones = s.load_drones();
  EXPECT_FLOAT_EQ(drones[0].pitch, 1.6f);
  EXPECT_FLOAT_EQ(drones[1].pitch, 0.0f);
  EXPECT_EQ(drones[1].kind, 9);
  EXPECT_EQ(s.drone_generation.load(), 1u);
}

TEST(SoundHandle, RoomAndDevicePick) {
  const auto sound = sound::Sound::start(false, std::nullopt);
  auto& s = *sound.shared();
  sound::reverb::Room room;
  room.open = 0.0f;
  room.size = 100.0f;
  room.levels[3] = NaN;
  sound.set_room(std::pair{1.25f, room});
  float heading = 0.0f;
  const auto stored = s.load_room(&heading);
  EXPECT_FLOAT_EQ(heading, 1.25f);
  EXPECT_FLOAT_EQ(stored.size, 60.0f);
  EXPECT_FLOAT_EQ(stored.levels[3], 1.0f);
  // Clearing the room opens it fully, from 0 to 1, but leaves the last heading in place.
  sound.set_room(std::nullopt);
  const auto restored = s.load_room(&heading);
  EXPECT_FLOAT_EQ(heading, 1.25f);
  EXPECT_FLOAT_EQ(restored.open, 1.0f);
  EXPECT_FLOAT_EQ(restored.size, 60.0f);

  // A name of blanks only counts as no pick, yet it still raises the generation, hence 2 after
  // both calls. A real name keeps its outer spaces.
  sound.pick_device(std::string("   "));
  EXPECT_FALSE(s.picked_device.has_value());
  sound.pick_device(std::string(" Speakers "));
  EXPECT_EQ(s.picked_device, " Speakers ");
  EXPECT_EQ(s.pick_generation.load(), 2u);
  sound.rescan_devices();
  EXPECT_EQ(s.rescan_generation.load(), 1u);
}

TEST(SoundHandle, DisabledHandleStoresValuesAndDropsCommands) {
  const auto sound = sound::Sound::start(false, std::nullopt);
  EXPECT_FALSE(sound.running());
  sound.set_listener(sound::ListenerPose{{1, 2, 3}, 0.5f});
  ASSERT_TRUE(sound.listener().has_value());
  EXPECT_FLOAT_EQ(sound.listener()->heading, 0.5f);
  sound.play(sound::SHOT, 1.0f);  // returns at once, nothing to hear
  sound.set_listener(std::nullopt);
  EXPECT_FALSE(sound.listener().has_value());
}

TEST(SoundHandle, SixtyFifthCommandOfAFrameIsDropped) {
  HeldAudio audio;
  // The volume numbers each command. A last volume of 0.63 shows that the 64 oldest were kept, 0
  // to 63, and the newest was lost. The held thread takes nothing out meanwhile.
  for (int i = 0; i < 65; ++i) audio.sound.play(sound::UI_TICK, static_cast<float>(i) / 100.0f);
  const auto& received = audio.take();
  ASSERT_EQ(received.size(), 64u);
  EXPECT_FLOAT_EQ(received.back().play.volume, 0.63f);
}

TEST(SoundHandle, KindsPastTheCatalogueAreNeverSent) {
  HeldAudio audio;
  world::Arena open;
  const sound::PlayContext context{&open, {}};
  for (const int kind : {47, 48, 200, 255}) {
    audio.sound.play(static_cast<std::uint8_t>(kind), 1.0f);
    audio.sound.play_at(static_cast<std::uint8_t>(kind), 0, context, {0, 0, -5}, 1.0f, 10.0f);
    audio.sound.play_own(static_cast<std::uint8_t>(kind), 0, context, 1.0f, 10.0f);
  }
  // This valid cue proves that the channel still delivers, so a count of one means that none of
  // the twelve calls before it sent a command.
  audio.sound.play(sound::UI_TICK, 0.45f);
  const auto& received = audio.take();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].play.kind, sound::UI_TICK);
}

TEST(SoundHandle, SetBedAndMusicCommands) {
  HeldAudio audio;
  audio.sound.set_bed(true, 25.0f);
  audio.sound.set_bed(false, NaN);
  audio.sound.play_music("off", 1.0f);
  // Track names count from 1 and indices from 0, so "round-win-3" arrives as track 2. A volume of
  // 0 or NaN turns a play request into a stop.
  audio.sound.play_music("round-win-3", 2.0f);
  audio.sound.play_music("round-win", 0.0f);
  audio.sound.play_music("round-win", NaN);
  audio.sound.play_music("nonsense", 0.8f);
  audio.sound.play_music("random", 0.8f);
  const auto& r = audio.take();
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0].tag, sound::CommandTag::SetBed);
  EXPECT_FLOAT_EQ(r[0].fade, 10.0f);
  EXPECT_TRUE(r[0].on);
  EXPECT_FLOAT_EQ(r[1].fade, 0.0f);
  EXPECT_EQ(r[2].tag, sound::CommandTag::StopMusic);
  EXPECT_EQ(r[3].tag, sound::CommandTag::PlayMusic);
  EXPECT_EQ(r[3].track, 2u);
  EXPECT_FLOAT_EQ(r[3].volume, 1.5f);
  EXPECT_EQ(r[4].tag, sound::CommandTag::StopMusic);
  EXPECT_EQ(r[5].tag, sound::CommandTag::StopMusic);
  // An unknown name falls back to the first track. For the random pick below only the range can be
  // checked.
  EXPECT_EQ(r[6].track, 0u);
  EXPECT_EQ(r[7].tag, sound::CommandTag::PlayMusic);
  EXPECT_LT(r[7].track, 6u);
}

TEST(SoundHandle, DroppingTheLastHandleEndsTheAudioThread) {
  std::atomic<bool> ended{false};
  {
    auto sound = sound::Sound::start_with([&](std::shared_ptr<sound::CommandChannel> c, std::shared_ptr<sound::Shared>) {
      sound::Command command;
      while (c->receive(command, std::chrono::seconds(30)) != sound::Received::Closed) {
      }
      ended = true;
    });
    auto copy = sound;
  }
  // Read without any waiting, so dropping the last handle must itself wait for the thread function
  // to return. The 30 s timeout does not end that loop; only the closed channel does.
  EXPECT_TRUE(ended.load());
}

TEST(CueRequests, PlayRowsVolumesAndSanitizer) {
  EXPECT_FLOAT_EQ(sound::play_request(5, 1.0f, 0.0f, 1.0f).send, 0.36f);
  // 0.75 fits 1.5 x 0.5: the volume of 2 is limited before the last argument scales it. Limiting
  // afterwards would give 1.
  EXPECT_FLOAT_EQ(sound::play_request(12, 2.0f, 0.0f, 0.5f).volume, 0.75f);
  EXPECT_FLOAT_EQ(sound::play_request(12, NaN, 0.0f, 0.5f).volume, 0.0f);

  sound::CueRequest r;
  // Taps with a gain of zero, below zero or NaN are removed, whereas the fourth, with a usable
  // gain, stays and has its values pulled into range.
  r.taps[0] = {true, {.gain = 0.0f}};
  r.taps[1] = {true, {.gain = -1.0f}};
  r.taps[2] = {true, {.gain = NaN}};
  r.taps[3] = {true, {.pan = 5.0f, .delay = NaN, .cutoff = 5.0f, .gain = 3.0f}};
  r.level = NaN;
  r.send = 9.0f;
  r.direct.ear_delay = 0.5f;
  const auto s = r.sanitize();
  EXPECT_FALSE(s.taps[0].present);
  EXPECT_FALSE(s.taps[1].present);
  EXPECT_FALSE(s.taps[2].present);
  ASSERT_TRUE(s.taps[3].present);
  EXPECT_FLOAT_EQ(s.taps[3].placement.gain, 1.5f);
  EXPECT_FLOAT_EQ(s.taps[3].placement.pan, 1.0f);
  EXPECT_FLOAT_EQ(s.taps[3].placement.delay, 0.0f);
  EXPECT_FLOAT_EQ(s.taps[3].placement.cutoff, 100.0f);
  EXPECT_FLOAT_EQ(s.level, 0.0f);
  EXPECT_FLOAT_EQ(s.send, 1.5f);
  EXPECT_FLOAT_EQ(s.direct.ear_delay, 0.001f);
}

TEST(CueRequests, PlayAtWetnessDuckAndReflections) {
  sound::Shared shared;
  world::Arena open;
  const sound::PlayContext context{&open, {{0, 1.6f, 0}, 0.0f}};
  // Kind 32 at 40 m with range 10: 1 / (1 + 40 / 40) x 0.5.
  const auto impact = sound::play_at_request(shared, 32, 3, context, {0, 1.6f, -40}, 0.34f, 10.0f);
  EXPECT_FLOAT_EQ(impact.send, 0.25f);
  EXPECT_EQ(impact.variant, 3u);
  EXPECT_FLOAT_EQ(sound::play_at_request(shared, 32, 0, context, {0, 1.6f, -40}, 0.34f, 0.0f).send, 0.0f);
  EXPECT_EQ(shared.duck_generation.load(), 0u);

  // A shot at 20 m with range 30: gain 0.6, duck (0.6 - 0.5) x 2.
  const auto shot = sound::play_at_request(shared, 12, 0, context, {0, 1.6f, -20}, 1.0f, 30.0f);
  // The gain is range / (range + distance), here 30 / (30 + 20).
  EXPECT_NEAR(shot.level, 0.6f, 1e-6);
  EXPECT_EQ(shared.duck_generation.load(), 1u);
  EXPECT_NEAR(shared.duck.load(), 0.2f, 1e-6);
  // A quieter blast ducks nothing.
  sound::play_at_request(shared, 40, 0, context, {0, 1.6f, -60}, 1.0f, 40.0f);
  // The blast's gain is 40 / (40 + 60) = 0.4, below the 0.5 at which ducking begins, so the
  // generation stays.
  EXPECT_EQ(shared.duck_generation.load(), 1u);

  // The player's own blast ducks fully. Kind 39 below, with the same volume and range, leaves the
  // generation alone, so loudness is not the only condition.
  sound::play_own_request(shared, 43, 0, context, 1.3f, 30.0f);
  EXPECT_FLOAT_EQ(shared.duck.load(), 1.0f);
  EXPECT_EQ(shared.duck_generation.load(), 2u);
  sound::play_own_request(shared, 39, 0, context, 1.3f, 30.0f);
  EXPECT_EQ(shared.duck_generation.load(), 2u);

  // Between two walls a shot gets reflections.
  world::Arena hall;
  // The inner faces are 5 m to the left and right of the listener and run past the shot 20 m
  // ahead, so each wall can return one reflection.
  hall.boxes = {{{-6, 0, -40}, {-5, 6, 40}}, {{5, 0, -40}, {6, 6, 40}}};
  const sound::PlayContext inside{&hall, {{0, 1.6f, 0}, 0.0f}};
  const auto echo = sound::play_at_request(shared, 12, 0, inside, {0, 1.6f, -20}, 1.0f, 35.0f);
  EXPECT_TRUE(echo.taps[0].present);
  EXPECT_TRUE(echo.taps[1].present);
}

TEST(CueRequests, Flyby) {
  const sound::ListenerPose listener{{2, 0, -50}, 0.0f};
  // This path ends 47 m short of the listener, so nothing passes by.
  EXPECT_FALSE(sound::flyby_request(1.0f, listener, {0, 0, 0}, {0, 0, -3}).has_value());
  EXPECT_FALSE(sound::flyby_request(1.0f, listener, {0, 0, 0}, {0, 0, 100}).has_value());  // passes behind
  EXPECT_FALSE(sound::flyby_request(1.0f, {{20, 0, -50}, 0}, {0, 0, 0}, {0, 0, -100}).has_value());  // 20 m off
  const auto r = sound::flyby_request(0.5f, listener, {0, 0, 0}, {0, 0, -100});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->kind, sound::FLYBY);
  EXPECT_FLOAT_EQ(r->send, 0.15f);
  EXPECT_FLOAT_EQ(r->volume, 0.5f);
  // The first sound to arrive leaves the path before its nearest point. At 850 m/s against 343 m/s
  // for sound the ratio is 2.478, and a 2 m miss gives 2 / sqrt(2.478 x 2.478 - 1) = 0.882 m. The
  // delay is then 49.118 m of flight plus 2.186 m of sound, about 0.0642 s.
  const float back = 0.882f;
  const float expected = (50.0f - back) / 850.0f + std::sqrt(4.0f + back * back) / 343.0f;
  EXPECT_NEAR(r->direct.delay, expected, 1e-5);
}

}  // namespace
