#include "client/deathmatch_play/offline.h"

#include <utility>

#include "base/fatal/fatal.h"
#include "bots/bot_nav/cache.h"
#include "client/deathmatch_online/online.h"
#include "client/deathmatch_play/mirror.h"
#include "game/maps/forest_ground.h"

namespace deathmatch_play {

namespace {

namespace dm = simulation::deathmatch;
using simulation::Fighter;
using simulation::FighterInput;

constexpr std::uint8_t IDLE_STANCE = 1;

// The duel record presentation reads: a fresh duel on the map without drones or a payload case, then
// mirrored so that side 0 shows the local fighter.
simulation::Simulation presentation_duel(DeathmatchPlay& play, const world::Arena& arena, MapId map) {
  simulation::Simulation duel = simulation::Simulation::create(arena, false, map);
  duel.drones[0].active = false;
  duel.drones[1].active = false;
  duel.payload = false;
  mirror_into_duel(play, duel, {});
  return duel;
}

// The graph the value already holds, or one built for the map.
bot_nav::NavGraph graph_for(DeathmatchPlay& play, const world::Arena& arena, bool leave_out_pass_through) {
  if (play.nav) return std::move(*play.nav);
  return bot_nav::NavGraph::build(arena, leave_out_pass_through);
}

// The graph the bots and the autopilot walk: the one the value took when its match started (a hunt
// holds none, since no bots walk it and the forest's graph takes long to build). The step only reads it.
const bot_nav::NavGraph* walked_graph(const DeathmatchPlay& play) { return play.nav ? &*play.nav : nullptr; }

// Where a frag's fatal shot came from: the killer's hit on the victim in this step (the shot origin or
// the thrower's eye), else the killer's last shot, else its eye.
glm::vec3 frag_origin(const dm::DeathmatchSim& sim, const dm::Frag& frag) {
  for (auto it = sim.hit_notices.rbegin(); it != sim.hit_notices.rend(); ++it)
    if (it->attacker == frag.killer && it->victim == frag.victim) return it->attacker_point;
  const Fighter& killer = sim.player(frag.killer).fighter;
  return killer.last_shot_from != glm::vec3(0.0f) ? killer.last_shot_from : simulation::eye_point(killer);
}

bool down(const DeathmatchPlay& play) {
  return !play.sim.taken(play.local_slot) || play.sim.player(play.local_slot).fighter.health == 0;
}

}  // namespace

std::string bot_name(std::size_t seat) {
  return (seat < 10 ? "BOT 0" : "BOT ") + std::to_string(seat);
}

FighterInput idle_input(const dm::DeathmatchSim& sim, std::size_t seat) {
  FighterInput input;
  if (sim.taken(seat)) {
    input.yaw = sim.player(seat).fighter.yaw;
    input.pitch = sim.player(seat).fighter.pitch;
  }
  input.drone_mode = IDLE_STANCE;
  return input;
}

simulation::Simulation start_local_deathmatch(DeathmatchPlay& play, const world::Arena& arena, MapId map,
                                              std::size_t bots, std::string_view name) {
  DeathmatchPlay next;
  next.sim = dm::DeathmatchSim::create(map);
  const std::optional<std::size_t> local = next.sim.join(arena);
  if (!local) fatal::end("a deathmatch map seats the local rifle");
  next.local_slot = *local;
  for (std::size_t i = 0; i < bots; ++i) {
    const std::optional<std::size_t> seat = next.sim.join(arena);
    if (!seat) break;
    if (next.bots.size() <= *seat) next.bots.resize(*seat + 1);
    deathmatch_play::DmBotMemory memory;
    memory.seat = *seat;
    next.bots[*seat] = memory;
  }
  next.bots.resize(next.sim.players.size());
  next.names.resize(next.sim.players.size());
  for (std::size_t seat = 0; seat < next.names.size(); ++seat)
    next.names[seat] = seat == next.local_slot ? std::string(name) : bot_name(seat);
  next.death_origins.assign(next.sim.players.size(), std::nullopt);
  next.nav = graph_for(play, arena, bot_nav::leaves_out_pass_through(map));
  next.active = true;
  play = std::move(next);
  return presentation_duel(play, arena, map);
}

simulation::Simulation start_local_hunt(DeathmatchPlay& play, const world::Arena& arena, glm::vec3 hunter,
                                        network_deathmatch::HuntWire snapshot, network::Instant arrived) {
  DeathmatchPlay next;
  next.sim = dm::DeathmatchSim::with_starts(MapId::LanternWilds, maps::forest_spawn_sites(MapId::LanternWilds),
                                            deathmatch_online::HUNT_RESPAWN_SECONDS);
  next.sim.countdown = deathmatch_online::HUNT_CLOCK_SECONDS;
  next.sim.elapsed = 0.0f;
  const std::optional<std::size_t> local = next.sim.join(arena);
  if (!local) fatal::end("the Hunt room seats the local hunter");
  next.local_slot = *local;
  // Standing where the caller put it, fresh: no motion, no view turn, a full magazine, nothing counted.
  Fighter& fighter = next.sim.player(*local).fighter;
  fighter = Fighter{};
  fighter.feet = hunter;
  next.bots.resize(next.sim.players.size());
  next.names.assign(next.sim.players.size(), std::string());
  next.names[*local] = std::string(LOCAL_NAME);
  next.death_origins.assign(next.sim.players.size(), std::nullopt);
  next.nav = std::move(play.nav);  // no bots walk a hunt: a held graph is kept, none is built
  next.hunt = hunt_client::first_snapshot(std::move(snapshot), arrived);
  next.active = true;
  play = std::move(next);
  return presentation_duel(play, arena, MapId::LanternWilds);
}

DeathmatchFrame step_offline(DeathmatchPlay& play, simulation::Simulation& duel, const world::Arena& arena,
                             FighterInput& input, float dt) {
  DeathmatchFrame frame;
  if (!play.active) return frame;
  dm::DeathmatchSim& sim = play.sim;
  const bool was_down = down(play);

  const bot_nav::NavGraph* nav = walked_graph(play);
  play.inputs.resize(sim.players.size());
  for (std::size_t seat = 0; seat < sim.players.size(); ++seat) {
    if (seat < play.bots.size() && play.bots[seat] && sim.taken(seat)) {
      play.inputs[seat] = nav ? bot_controls(*play.bots[seat], sim, arena, *nav, dt) : idle_input(sim, seat);
    } else if (seat == play.local_slot) {
      if (play.autopilot && nav) {
        play.autopilot->seat = play.local_slot;
        input = bot_controls(*play.autopilot, sim, arena, *nav, dt);
      }
      play.inputs[seat] = input;
    } else {
      play.inputs[seat] = idle_input(sim, seat);
    }
  }
  sim.step(arena, play.inputs, dt);

  frame.respawned = was_down && !down(play) && sim.phase == simulation::MatchPhase::Active;

  if (play.death_origins.size() < sim.players.size()) play.death_origins.resize(sim.players.size());
  for (const dm::Frag& frag : sim.frags) {
    const deathmatch_online::FeedLine line{frag.killer, frag.victim, frag.headshot, frag.knife};
    frame.feed.push_back(line);
    if (!sim.taken(frag.killer)) continue;
    const glm::vec3 origin = frag_origin(sim, frag);
    frame.frags.push_back(deathmatch_online::FragShown{line, origin});
    if (frag.victim < play.death_origins.size()) play.death_origins[frag.victim] = origin;
    if (frag.victim == play.local_slot) play.rival = frag.killer;
    else if (frag.killer == play.local_slot) play.rival = frag.victim;
  }

  frame.events = mirror_into_duel(play, duel, sim.events);
  return frame;
}

}  // namespace deathmatch_play
