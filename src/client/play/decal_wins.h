#pragma once

#include <cstdint>
#include <optional>

#include "base/decals/catalogue.h"
#include "base/decals/notice.h"
#include "client/play/records.h"
#include "client/preferences/file.h"
#include "client/splash/splash.h"
#include "engine/ecs/ecs.h"

// Decal rewards for match wins: every fifth counted win of the local player gives a decal not owned yet
// (100 credits once all are owned); the reward is saved at once and announced by a drop notice.
namespace play {

inline constexpr std::uint32_t WINS_PER_DECAL = 5;
inline constexpr std::uint32_t ALL_DECALS_CREDITS = 100;

// The result of counting one win: the new count and the reward, if this was the fifth.
struct WinReward {
  std::uint32_t count = 0;
  std::optional<decals::DecalId> decal;
  std::uint32_t credits = 0;
  bool operator==(const WinReward&) const = default;
};

// One counted win over the count so far and the owned set; `random` picks among the unowned decals.
WinReward roll_win_reward(std::uint32_t count, const decals::DecalSet& owned, std::uint64_t random);

// The two match watches the tracker keeps: duel-style play and deathmatch play.
struct DecalWatches {
  decals::MatchWatch duel;
  decals::MatchWatch deathmatch;
};

// One frame of the tracker; true when a match was won and rewarded (the notice raised and saved).
bool judge_decal_wins(const simulation::Simulation& sim, const ViewState& view, Controls& controls, float now,
                      Settings& settings, preferences::PreferenceStore& store, decals::notice::DropNotice& notice,
                      DecalWatches& watches, std::uint64_t random);

// Update: the tracker over the frame's match.
void track_decal_wins(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::ResMut<Controls> controls,
                      ecs::Res<ecs::RealTime> real, ecs::ResMut<Settings> settings,
                      ecs::ResMut<preferences::PreferenceStore> store, ecs::ResMut<decals::notice::DropNotice> notice,
                      ecs::Local<DecalWatches> watches);

// Update: the decal drop the command line asks to show (`--decal-drop`), raised once, on the first frame
// without the splash cover.
void raise_requested_drop(ecs::Res<Settings> settings, ecs::Res<ecs::RealTime> real,
                          ecs::ResMut<decals::notice::DropNotice> notice, ecs::Query<const splash::Splash> cover,
                          ecs::Local<bool> done);

}  // namespace play
