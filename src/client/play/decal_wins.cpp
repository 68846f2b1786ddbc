/*
 * Watches the running match frame by frame and turns a win of the local player into decal
 * progress, a decal or credits. track_decal_wins passes the frame's resources to judge_decal_wins,
 * which detects the end of a match through a MatchWatch, decides whether the local side won, and
 * only then changes settings, saves them and fills the notice. The watches must persist between
 * frames, since they keep one finished match from paying out twice. raise_requested_drop is
 * separate: it shows a chosen decal without granting it.
 */
#include "client/play/decal_wins.h"

#include <random>
#include <vector>

#include "client/deathmatch_online/play.h"
#include "client/play/helpers.h"

namespace play {

namespace {

using simulation::MatchPhase;
using decals::MatchWatch;
using decals::notice::DropKind;

// Score the local side needs for a duel win to count, the lower one in payload matches. A match
// that ends at 4 to 2 outside payload gives nothing.
constexpr std::uint8_t WINNING_SCORE = 5;
constexpr std::uint8_t WINNING_PAYLOAD_SCORE = 3;

// Follows a match's phase; true on the frame an armed match ends (it is then decided).
bool ended_now(MatchWatch& w, MatchPhase phase) {
  // MatchOver counts only after Active or RoundOver was seen, so a match first observed when
  // already over is ignored. The decided flag makes the following MatchOver frames return false
  // until Warmup resets the watch.
  switch (phase) {
    case MatchPhase::Active:
    case MatchPhase::RoundOver:
      w.armed = true;
      return false;
    case MatchPhase::Warmup:
      w = MatchWatch{};
      return false;
    case MatchPhase::MatchOver:
      if (!w.armed || w.decided) return false;
      w.decided = true;
      return true;
  }
  return false;
}

}  // namespace

WinReward roll_win_reward(std::uint32_t count, const decals::DecalSet& owned, std::uint64_t random) {
  WinReward r;
  // With five wins per decal, a count of 3 becomes 4 with no reward, while 4 falls through to the
  // reward and leaves the count at 0.
  if (count + 1 < WINS_PER_DECAL) {
    r.count = count + 1;
    return r;
  }
  std::vector<decals::DecalId> open;
  for (std::size_t i = 0; i < decals::DECAL_COUNT; ++i)
    if (!owned.contains(static_cast<decals::DecalId>(i))) open.push_back(static_cast<decals::DecalId>(i));
  // The modulo keeps the index inside the open list: with 3 unowned decals, a random value of 7
  // picks index 1. The empty case must be taken first, as a modulo by zero is undefined.
  if (open.empty()) r.credits = ALL_DECALS_CREDITS;
  else r.decal = open[random % open.size()];
  return r;
}

bool judge_decal_wins(const simulation::Simulation& sim, const ViewState& view, Controls& controls, float now,
                      Settings& settings, preferences::PreferenceStore& store, decals::notice::DropNotice& notice,
                      DecalWatches& watches, std::uint64_t random) {
  if (settings.spectate || controls.watch()) return false;
  bool won = false;
  if (const LocalDeathmatch* dm = controls.deathmatch(); dm && dm->active) {
    if (!ended_now(watches.deathmatch, dm->sim.phase)) return false;
    const std::vector<std::size_t> order = dm->sim.standings();
    won = !order.empty() && order.front() == dm->local_slot;
  } else {
    if (settings.practice || settings.survival || sim.fixed_spawns || controls.range_active()) return false;
    const std::uint64_t side = view.seat == 1 ? 1 : 0;
    const bool lost_last_round = sim.draw || sim.winner != side;
    // ended_now has to run before the lost-round test. It arms the watch during play and marks the
    // match decided even when the local side lost, so swapping the two would skip those updates.
    if (!ended_now(watches.duel, sim.phase) || lost_last_round) return false;
    won = sim.scores[side] >= (sim.payload ? WINNING_PAYLOAD_SCORE : WINNING_SCORE);
  }
  if (!won) return false;
  const WinReward reward = roll_win_reward(settings.decal_wins, settings.unlocked_decals, random);
  settings.decal_wins = reward.count;
  if (reward.decal) settings.unlocked_decals.insert(*reward.decal);
  if (reward.credits) add_credits(settings, controls, reward.credits);  // clamped
  save_settings(store, controls, settings, false);
  notice.raised = true;
  notice.shown_at = now;
  // The notice's value depends on its kind: credits paid, or the new win count for plain progress.
  if (reward.decal) {
    notice.kind = DropKind::Decal;
    notice.decal = *reward.decal;
  } else if (reward.credits) {
    notice.kind = DropKind::Credits;
    notice.value = reward.credits;
  } else {
    notice.kind = DropKind::Progress;
    notice.value = reward.count;
  }
  return true;
}

void track_decal_wins(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::ResMut<Controls> controls,
                      ecs::Res<ecs::RealTime> real, ecs::ResMut<Settings> settings, ecs::ResMut<preferences::PreferenceStore> store,
                      ecs::ResMut<decals::notice::DropNotice> notice, ecs::Local<DecalWatches> watches) {
  // Seeded once per thread; one number is drawn each frame, whether or not a win uses it.
  thread_local std::mt19937_64 random{std::random_device{}()};
  // Plain copies first: the frame's resources are marked changed only when a win is rewarded.
  Controls& c = controls.bypass();
  Settings& s = settings.bypass();
  preferences::PreferenceStore& p = store.bypass();
  decals::notice::DropNotice& n = notice.bypass();
  if (!judge_decal_wins(*sim, *view, c, real->elapsed_secs(), s, p, n, *watches, random())) return;
  controls.set_changed();
  settings.set_changed();
  store.set_changed();
  notice.set_changed();
}

// The longest frame after which a requested drop is raised.
constexpr float DROP_START_STALL = 1.0f;

void raise_requested_drop(ecs::Res<Settings> settings, ecs::Res<ecs::RealTime> real,
                          ecs::ResMut<decals::notice::DropNotice> notice, ecs::Query<const splash::Splash> cover,
                          ecs::Local<bool> done) {
  // Raised once the splash cover is gone and a frame ran at speed (start-up's first frames can stall for
  // seconds while the renderer builds its programs), so its seconds are not spent behind the cover or
  // before anything is drawn.
  if (*done || !settings->decal_drop || !cover.empty()) return;
  // A frame longer than the limit is only passed over: done stays unset, so the next frame tries
  // again.
  if (real->elapsed_secs() <= 0.0f || real->delta_secs() > DROP_START_STALL) return;
  *done = true;
  *notice = decals::notice::DropNotice{true, DropKind::Decal, *settings->decal_drop, 0, real->elapsed_secs()};
}

}  // namespace play
