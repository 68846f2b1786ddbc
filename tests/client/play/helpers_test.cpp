/*
 * Tests the play helpers on plain values first: predicted events, room status words, the kill log,
 * the credit limit and angle wrapping. Cue delivery and saving follow, with settings saved
 * directly, through the writer, and from a change in a step to the end of the frame. The saving
 * tests each use a folder under the system's temporary directory, named with the process id and
 * cleared before and after. They make a write fail by putting a folder where the preferences file
 * belongs.
 */
#include <gtest/gtest.h>

#include "client/play/helpers.h"

namespace {

TEST(PredictedEvents, StaleTimesAreForgottenThenMatchedOldestFirst) {
  struct Case {
    std::deque<float> times;
    float now;
    std::uint32_t n;
    std::uint32_t unmatched;
    std::size_t left;
  };
  // In the third case one event takes the oldest of three fresh times and two stay. In the fourth,
  // one time answers for one of three events, so two come back unmatched.
  const Case cases[] = {
      {{}, 1.0f, 2, 2, 0},
      {{0.4f, 0.8f}, 1.0f, 1, 0, 0},  // 0.6 s old is stale, 0.2 s old matches
      {{0.9f, 0.95f, 0.99f}, 1.0f, 1, 0, 2},
      {{0.9f}, 1.0f, 3, 2, 0},
  };
  for (const Case& c : cases) {
    // The function removes times from the list it is given, so it works on a copy of the constant
    // case.
    std::deque<float> times = c.times;
    EXPECT_EQ(play::consume_predicted_events(times, c.now, c.n), c.unmatched);
    EXPECT_EQ(times.size(), c.left);
  }
}

TEST(RoomStatusText, ExactCodesAndCapitalsForTheRest) {
  struct Case {
    const char* code;
    std::optional<std::string> text;
  };
  // No text (nullopt) is a different answer from the empty text of room_reset. Codes match in
  // exact case: ROOM_FULL is not the known room_full, so it goes the way of unknown words, which
  // get capitals but keep their underscores, digits and hyphens.
  const Case cases[] = {
      {"connected", std::nullopt},
      {"waiting for opponent", std::nullopt},
      {"room_reset", ""},
      {"room_full", "ROOM FULL"},
      {"ROOM_FULL", "ROOM_FULL"},
      {"disconnected", "TIMED OUT"},
      {"high_ping", "PING TOO HIGH  /  OVER 150 MS"},
      {"seat_unavailable", "THAT ROLE IS NOT AVAILABLE IN THIS ROOM"},
      {"odd_word-9", "ODD_WORD-9"},
  };
  for (const Case& c : cases) EXPECT_EQ(play::room_status_text(c.code), c.text) << c.code;
}

TEST(RecordKill, CountsRealKillsAndKeepsFourEntries) {
  Feedback f;
  play::record_kill(f, KillEntry{0, 1});
  play::record_kill(f, KillEntry{0, 1});
  EXPECT_EQ(f.player_stats[0].kills, 2);
  EXPECT_EQ(f.player_stats[0].best_streak, 2);
  EXPECT_EQ(f.player_stats[1].deaths, 2);
  // None of the next three entries adds a kill for fighter 1, and fighter 0 keeps its streak of 2
  // although it is the victim in two of them. They are still logged: five entries have come in,
  // four are kept, and the newest is at the front.
  play::record_kill(f, KillEntry{1, 1});                           // self-kill
  play::record_kill(f, KillEntry{1, 0, 3, false, std::uint8_t{0}});  // a drone
  play::record_kill(f, KillEntry{1, 0, 0, false, std::nullopt, true});
  EXPECT_EQ(f.player_stats[1].kills, 0);
  EXPECT_EQ(f.player_stats[0].streak, 2);
  EXPECT_EQ(f.match_log.size(), 4u);
  EXPECT_TRUE(f.match_log.front().excluded);
  // 65535 is the largest 16-bit value, so one more kill must leave the count there and not wrap it
  // to 0.
  f.player_stats[0].kills = 65535;
  play::record_kill(f, KillEntry{0, 1});
  EXPECT_EQ(f.player_stats[0].kills, 65535);
}

TEST(Credits, ClampAt99999) {
  Settings s;
  Controls controls;
  s.credits = 99990;
  play::add_credits(s, controls, 20);
  EXPECT_EQ(s.credits, 99999u);
  EXPECT_TRUE(controls.settings_changed);
  // In 32-bit arithmetic 99999 + 0xffffffff wraps to 99998, which is under the limit and would
  // pass a plain comparison. The sum has to be limited without wrapping.
  play::add_credits(s, controls, 0xffffffffu);
  EXPECT_EQ(s.credits, 99999u);
}

TEST(SaveSettings, WritesOnlyChangesAndRetriesAFailedWrite) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-play-save-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  preferences::PreferenceStore store = preferences::load(dir / "preferences.json");
  Controls controls;
  Settings s;
  // Assigning through the base type copies only the stored part, which makes s equal to the store,
  // so the first save finds nothing to write.
  static_cast<StoredSettings&>(s) = store.settings;
  EXPECT_EQ(play::save_settings(store, controls, s, true), std::nullopt);  // unchanged: no write, no notice
  s.credits = 40;
  EXPECT_EQ(play::save_settings(store, controls, s, true), "SETTINGS SAVED");
  EXPECT_EQ(store.settings.credits, 40u);
  // A folder in the file's place makes the write fail: the settings wait as the unsaved copy.
  std::filesystem::remove(dir / "preferences.json");
  // The inner folder keeps the outer one from being empty, so even a plain remove of that path
  // would fail.
  std::filesystem::create_directories(dir / "preferences.json" / "x");
  s.credits = 41;
  EXPECT_EQ(play::save_settings(store, controls, s, true), "COULD NOT SAVE / THIS SESSION ONLY");
  EXPECT_TRUE(controls.unsaved_settings);
  std::filesystem::remove_all(dir / "preferences.json");
  // The settings have not changed since the failed attempt, but the waiting unsaved copy makes
  // this call write again. With false as the last argument, the success is not reported.
  EXPECT_EQ(play::save_settings(store, controls, s, false), std::nullopt);
  EXPECT_FALSE(controls.unsaved_settings);
  EXPECT_EQ(store.settings.credits, 41u);
  std::filesystem::remove_all(dir);
}

TEST(WrapAngle, StaysInHalfOpenRange) {
  // The list includes both ends of the range. The upper end is excluded, so 3.1415927 itself must
  // come out as a smaller value.
  for (float a : {-100.0f, -3.1415927f, 0.0f, 3.1415927f, 7.0f, 1000.0f}) {
    const float w = play::wrap_angle(a);
    EXPECT_GE(w, -3.1415927f);
    EXPECT_LT(w, 3.1415927f);
  }
}

}  // namespace

#include "client/play/audio.h"

namespace {

TEST(CueDelivery, EveryRequestGoesOutAndTheListIsEmptied) {
  const sound::Sound sound = sound::Sound::start_default(false);  // no thread: commands are dropped
  Cues cues;
  cues.requests.push_back(CueRequest{12, 1.0f, std::nullopt, 0.0f});
  cues.requests.push_back(CueRequest{32, 0.34f, glm::vec3(1, 2, 3), 40.0f});
  cues.requests.push_back(CueRequest{15, 0.28f, std::nullopt, 12.0f, true});
  cues.flybys.emplace_back(glm::vec3(0, 1, -20), glm::vec3(0, 1, 20));
  cues.music = "round-win";
  cues.stop_music = true;
  play::deliver(cues, sound, sound::PlayContext{nullptr, sound::ListenerPose{}});
  // All four parts of the cues must be cleared, or the next delivery would play the same sounds
  // again.
  EXPECT_TRUE(cues.requests.empty());
  EXPECT_TRUE(cues.flybys.empty());
  EXPECT_FALSE(cues.music);
  EXPECT_FALSE(cues.stop_music);
}

}  // namespace

// With a writer running, save_settings does not return the outcome. The test therefore saves,
// flushes so that the writer has finished, and only then asks take_saves what happened; without
// the flush the answer would depend on timing.
TEST(SaveSettings, TheWritersOutcomesComeBackAsNoticesAndTheUnsavedCopy) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-play-writer-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  preferences::PreferenceStore store = preferences::load(dir / "preferences.json");
  preferences::start_writer(store);
  Controls controls;
  Settings s;
  static_cast<StoredSettings&>(s) = store.settings;
  s.credits = 40;
  play::save_settings(store, controls, s, preferences::SaveNotice::Always);
  EXPECT_EQ(store.settings.credits, 40u);  // taken at once; the write follows on the writer
  preferences::flush(store);
  EXPECT_EQ(play::take_saves(store, controls), play::SETTINGS_SAVED);
  // Each outcome is handed out once, so a second call has nothing to tell.
  EXPECT_EQ(play::take_saves(store, controls), std::nullopt);
  EXPECT_FALSE(controls.unsaved_settings);

  // A folder in the file's place makes the write fail: the failure shows once the writer reports it.
  std::filesystem::remove(dir / "preferences.json");
  std::filesystem::create_directories(dir / "preferences.json" / "x");
  s.credits = 41;
  play::save_settings(store, controls, s, preferences::SaveNotice::OnFailure);
  preferences::flush(store);
  // Capturing starts after the flush because the message is expected from take_saves, on this
  // thread.
  testing::internal::CaptureStderr();
  EXPECT_EQ(play::take_saves(store, controls), play::COULD_NOT_SAVE);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not save Vantor preferences"), std::string::npos);
  ASSERT_TRUE(controls.unsaved_settings);
  EXPECT_EQ(controls.unsaved_settings->credits, 41u);

  // Unchanged settings are written again while a failed copy waits; a quiet success says nothing.
  std::filesystem::remove_all(dir / "preferences.json");
  play::save_settings(store, controls, s, preferences::SaveNotice::OnFailure);
  preferences::flush(store);
  EXPECT_EQ(play::take_saves(store, controls), std::nullopt);
  EXPECT_FALSE(controls.unsaved_settings);
  EXPECT_EQ(preferences::load(dir / "preferences.json").settings.credits, 41u);
  // Replacing the store ends the old one and its writer before the folder is removed.
  store = preferences::PreferenceStore{};
  std::filesystem::remove_all(dir);
}

#include "client/play/offline_step.h"
#include "client/play/step_feedback.h"
#include "fixture.h"

// A kill's credits: the step only records the change; the frame's end hands the settings to the writer,
// and the writer's end (the run's exit) still writes them.
TEST(ChangedSettings, AKillsCreditsAreSavedByTheFramesEndNotByTheStep) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-play-kill-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "preferences.json";
  {
    TickFixture f;
    f.store = preferences::load(file);
    static_cast<StoredSettings&>(f.settings) = f.store.settings.clone();
    f.settings.credits = 0;
    preferences::start_writer(f.store);
    simulation::event::Shot shot;
    shot.shooter = 0;
    shot.dealt_damage = true;
    shot.from = glm::vec3(0, 1.6f, -30);
    shot.to = glm::vec3(0, 1.6f, 30);
    // No shot is simulated. A fighter at zero health together with a damaging shot from fighter 0
    // is what local_step_events takes for a kill.
    f.sim.fighters[1].health = 0;
    f.sim.events = {shot};
    play::TickContext ctx = f.context();
    play::local_step_events(ctx, 0);
    EXPECT_EQ(f.settings.credits, play::KILL_CREDITS);
    EXPECT_TRUE(f.controls.settings_changed);
    EXPECT_EQ(f.store.saves_handed_over, 0u) << "the step hands nothing to the writer";

    play::save_if_changed(f.store, f.controls, f.settings);
    EXPECT_FALSE(f.controls.settings_changed);
    EXPECT_EQ(f.store.saves_handed_over, 1u);
    // The first call lowered settings_changed, so this one hands nothing over and the count stays
    // at 1.
    play::save_if_changed(f.store, f.controls, f.settings);
    EXPECT_EQ(f.store.saves_handed_over, 1u) << "nothing changed since";
  }  // the run ends without a flush: the writer's end writes what waits
  EXPECT_EQ(preferences::load(file).settings.credits, play::KILL_CREDITS);
  std::filesystem::remove_all(dir);
}
