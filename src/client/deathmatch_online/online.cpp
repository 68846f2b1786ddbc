/*
 * Runs the client's side of an online deathmatch or hunt: it joins a room, takes in the server's
 * snapshots, predicts the local fighter and sends its input. step_online is called once a frame;
 * it polls events, lets a Welcome start the match, and hands each snapshot to apply_room_state.
 * That keeps the old state for blending, overwrites the simulation through apply_dm_wire, turns
 * the differences into events and replays unacknowledged inputs. The frame's own input is then
 * numbered, remembered, predicted and sent. fighter_view and local_fighter read the result for
 * drawing, and all of it hangs on DeathmatchPlay.
 */
#include "client/deathmatch_online/online.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "game/maps/forest_ground.h"
#include "game/simulation/snapshot.h"
#include "game/simulation/weapon.h"

namespace deathmatch_online {

namespace {

namespace dm = simulation::deathmatch;
namespace ndm = network_deathmatch;
using simulation::Fighter;
using simulation::SimEvent;

// The step with which reconcile replays each remembered input.
constexpr float STEP = 1.0f / 144.0f;
constexpr float SHOT_RANGE = 150.0f;
// A fighter that moved further than this between two snapshots was placed anew, not walking, so
// fighter_view does not slide it across the map.
constexpr float SMOOTH_JUMP = 4.0f;
constexpr float FOOTSTEP_JUMP = 4.0f;
// Ground covered between two footstep sounds of another fighter.
constexpr float FOOTSTEP_STRIDE = 1.65f;
constexpr float RUN_KNIFE = 4.0538397f;
constexpr float RUN = 3.8607998f;
constexpr float RUN_SCOPED = 1.9303999f;
constexpr float PI = 3.1415927f;
constexpr float TAU = 6.2831855f;
// The highest seat index a snapshot may make room for; it bounds how far numbers from the network
// can grow the player list.
constexpr std::size_t SEAT_CAP = dm::MAX_PLAYERS - 1;

// Stays at 65535 instead of wrapping to 0.
std::uint16_t saturating_add(std::uint16_t v) { return v == std::numeric_limits<std::uint16_t>::max() ? v : static_cast<std::uint16_t>(v + 1); }

// Frags carry no number of their own, so all five fields together tell whether a feed line has
// been seen before.
bool same_frag(const ndm::FragWire& a, const ndm::FragWire& b) {
  return a.tick == b.tick && a.killer == b.killer && a.victim == b.victim && a.head == b.head && a.knife == b.knife;
}

dm::DeathmatchPlayer fresh_seat() { return dm::DeathmatchPlayer{}; }

glm::vec3 vec(const network::Point& p) { return {p[0], p[1], p[2]}; }

float horizontal(glm::vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Seats above 255 all become 255, where a plain cast would wrap them onto another fighter's seat.
std::uint8_t seat_byte(std::size_t seat) { return static_cast<std::uint8_t>(std::min<std::size_t>(seat, 255)); }

// Both lists by seat, grown to `n` entries.
template <class T>
void grow(std::vector<T>& list, std::size_t n) {
  // Never shrinks a list, so entries of higher seats survive.
  if (list.size() < n) list.resize(n);
}

// The match a Welcome starts: the map's deathmatch, or the hunt's on the forest's spawn sites.
dm::DeathmatchSim welcomed_match(MapId map, bool hunt) {
  if (!hunt) return dm::DeathmatchSim::create(map);
  // The hunt starts Active with its own clock, so the client does not wait in a warm-up phase
  // before the first snapshot.
  dm::DeathmatchSim sim = dm::DeathmatchSim::with_starts(map, maps::forest_spawn_sites(map), HUNT_RESPAWN_SECONDS);
  sim.phase = simulation::MatchPhase::Active;
  sim.countdown = HUNT_CLOCK_SECONDS;
  return sim;
}

void welcome(DeathmatchPlay& play, const ndm::client_event::Welcome& w) {
  // The hunt flag comes from the client's connection, not from the Welcome itself.
  play.sim = welcomed_match(w.map, play.online->client.hunt);
  play.local_slot = static_cast<std::size_t>(std::min<std::uint64_t>(w.id, std::numeric_limits<std::uint32_t>::max()));
  // Until this is set, step_online applies no room state and sends no input.
  play.active = true;
  play.names.clear();
  play.death_origins.clear();
}

// The local fighter replayed from the room's word over the inputs it has not acknowledged.
void reconcile(DeathmatchPlay& play, const world::Arena& arena, std::uint64_t ack) {
  // Needs the local seat to be taken. Inputs up to ack are already part of the server's fighter,
  // so only later ones are replayed: with ack 10 and inputs 9 to 12 remembered, 11 and 12 run
  // again, at tick + 1 and tick + 2.
  DmOnline& o = *play.online;
  while (!o.history.empty() && o.history.front().seq <= ack) o.history.pop_front();
  Fighter copy = play.sim.player(play.local_slot).fighter;
  copy.hidden = false;
  // The predicted knives are thrown again by the replay; keeping the old ones would double them.
  o.knives.clear();
  std::vector<SimEvent> scratch;
  std::uint64_t n = 0;
  for (const SentInput& sent : o.history) {
    ++n;
    std::erase_if(o.knives, [&](simulation::Knife& k) { return !dm::advance_throw(k, arena, STEP); });
    dm::step_local_player(copy, play.local_slot, sent.input, arena, play.sim.phase, play.sim.tick + n, STEP, o.knives, scratch);
    // Events of the replay are dropped, because they were already shown when the input was first
    // predicted.
    scratch.clear();
  }
  o.predicted = copy;
}

}  // namespace

std::optional<network::NetError> join_room(DeathmatchPlay& play, std::string_view address, std::string_view name,
                                           std::uint8_t outfit, bool hunt) {
  // The old match is gone even if the connection fails. The online part then stays empty, which
  // makes step_online return an empty frame.
  play = DeathmatchPlay{};
  network::NetResult<ndm::DmClient> joined = ndm::connect(address, name, outfit, hunt);
  if (!network::ok(joined)) return std::get<network::NetError>(std::move(joined));
  play.online.emplace();
  play.online->client = std::move(std::get<ndm::DmClient>(joined));
  play.online->packet.stance = wire::DroneStance::Objective;
  return std::nullopt;
}

std::optional<network::NetError> join_hunt_room(DeathmatchPlay& play, std::string_view address, std::string_view name,
                                                std::uint8_t outfit) {
  return join_room(play, address, name, outfit, true);
}

std::optional<network::NetError> join_deathmatch_room(DeathmatchPlay& play, std::string_view address,
                                                      std::string_view name, std::uint8_t outfit) {
  return join_room(play, address, name, outfit, false);
}

// Makes the simulation match one snapshot and returns the frags not seen before. The caller must
// save whatever it needs of the old state first, and must keep the remembered list between calls.
std::vector<ndm::FragWire> apply_dm_wire(ndm::DmWire&& wire, dm::DeathmatchSim& sim, std::vector<ndm::FragWire>& remembered) {
  sim.map = wire.map;
  sim.phase = static_cast<simulation::MatchPhase>(wire.phase);
  sim.tick = wire.tick;
  sim.countdown = wire.clock;
  sim.elapsed = wire.elapsed;

  // Seats, frags and board rows may each name a seat the client has no slot for yet. If the
  // highest is 3, the list grows to 4 slots; without any seat it stays as it is.
  std::size_t highest = 0;
  bool any = false;
  const auto note = [&](std::size_t seat) {
    highest = std::max(highest, seat);
    any = true;
  };
  for (const ndm::SeatWire& s : wire.seats) note(s.seat);
  for (const ndm::FragWire& f : wire.feed) {
    note(f.killer);
    note(f.victim);
  }
  if (wire.board)
    for (const ndm::BoardRow& row : *wire.board) note(row.seat);
  if (any) grow(sim.players, std::min(highest, SEAT_CAP) + 1);

  sim.knives.clear();
  for (const network::KnifeWire& k : wire.knives)
    sim.knives.push_back(simulation::Knife{k.side, k.serial, vec(k.position), vec(k.velocity), k.flight});
  sim.knife_marks.clear();
  for (const network::KnifeMarkWire& m : wire.knife_marks)
    sim.knife_marks.push_back(simulation::KnifeMark{m.side, m.serial, vec(m.position), vec(m.direction)});

  // A seat missing from this snapshot keeps its last fighter and score but is hidden.
  for (auto& p : sim.players)
    if (p) p->fighter.hidden = true;
  for (const ndm::SeatWire& s : wire.seats) {
    // Seats above the cap got no slot and are skipped.
    if (s.seat >= sim.players.size()) continue;
    auto& slot = sim.players[s.seat];
    if (!slot) slot = fresh_seat();
    slot->fighter = simulation::fighter_from_wire(s.fighter);
    slot->respawn_timer = s.respawn;
    slot->spawn_protection = s.spawn_shield;
    slot->killed_by = s.killer ? std::optional<std::size_t>(*s.killer) : std::nullopt;
  }

  // The feed may repeat a frag within one snapshot or over several; checking both lists lets it
  // count once.
  std::vector<ndm::FragWire> fresh;
  for (const ndm::FragWire& f : wire.feed) {
    const auto seen = [&](const ndm::FragWire& r) { return same_frag(r, f); };
    if (std::ranges::none_of(remembered, seen) && std::ranges::none_of(fresh, seen)) fresh.push_back(f);
  }

  // Without a board the scores are carried forward by counting new frags. A board holds the totals
  // themselves, so adding the frags on top would count them twice.
  if (!wire.board) {
    for (const ndm::FragWire& f : fresh) {
      if (sim.taken(f.killer)) {
        dm::DeathmatchPlayer& k = sim.player(f.killer);
        k.kills = saturating_add(k.kills);
        k.last_kill_tick = f.tick;
      }
      if (sim.taken(f.victim)) sim.player(f.victim).deaths = saturating_add(sim.player(f.victim).deaths);
    }
  } else {
    // Sized after the list has grown, so that every slot has an entry.
    std::vector<bool> has_row(sim.players.size(), false);
    for (const ndm::BoardRow& row : *wire.board) {
      if (row.seat >= sim.players.size()) continue;
      has_row[row.seat] = true;
      auto& slot = sim.players[row.seat];
      if (!slot) slot = fresh_seat();
      slot->kills = row.frags;
      slot->deaths = row.deaths;
      slot->last_kill_tick = row.last_kill;
      slot->shots_fired = row.shots;
      slot->hits = row.hits;
      slot->headshots = row.headshots;
      slot->best_streak = row.best_streak;
    }
    // The board decides who is in the room: a slot without a row is emptied, even if the seat list
    // above has just filled it.
    for (std::size_t seat = 0; seat < sim.players.size(); ++seat)
      if (!has_row[seat]) sim.players[seat].reset();
  }

  remembered.insert(remembered.end(), fresh.begin(), fresh.end());
  // Early in a match the tick is smaller than the memory span; the subtraction would wrap to a
  // huge number and forget every frag at once.
  const std::uint64_t keep_from = wire.tick >= FRAG_MEMORY_TICKS ? wire.tick - FRAG_MEMORY_TICKS : 0;
  std::erase_if(remembered, [&](const ndm::FragWire& f) { return f.tick < keep_from; });
  return fresh;
}

// Compares the state before and after the snapshot, so the order matters: views, tick and the
// alive flag are saved before apply_dm_wire overwrites them, and the Hurt check runs before
// reconcile replaces the prediction.
void apply_room_state(DeathmatchPlay& play, ndm::RoomState&& state, const world::Arena& arena, DeathmatchFrame& frame) {
  DmOnline& o = *play.online;
  dm::DeathmatchSim& sim = play.sim;
  if (state.dm.board)
    for (const ndm::BoardRow& row : *state.dm.board) {
      grow(play.names, std::size_t{row.seat} + 1);
      play.names[row.seat] = row.name;
    }

  // These copies are where fighter_view starts its blend, and where footsteps measure the distance
  // walked from.
  o.prev_views.assign(sim.players.size(), std::nullopt);
  for (std::size_t seat = 0; seat < sim.players.size(); ++seat)
    if (sim.players[seat]) o.prev_views[seat] = sim.players[seat]->fighter;
  o.prev_tick = sim.tick;
  o.frames_since_snapshot = 0;
  const bool was_alive = sim.taken(play.local_slot) && sim.player(play.local_slot).fighter.health != 0;

  const std::uint64_t ack = state.ack;
  const std::vector<ndm::FragWire> fresh = apply_dm_wire(std::move(state.dm), sim, o.remembered);

  // A mark is known by owner and serial. On the first snapshot known_marks is empty as an
  // optional, so knives already stuck in the walls on joining make no sound.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> keys;
  for (const simulation::KnifeMark& m : sim.knife_marks) {
    const std::pair key{m.owner, m.serial};
    if (o.known_marks && std::ranges::find(*o.known_marks, key) == o.known_marks->end())
      frame.events.emplace_back(simulation::event::KnifeStuck{m.point});
    keys.push_back(key);
  }
  o.known_marks = std::move(keys);

  for (const ndm::FragWire& f : fresh) {
    const FeedLine line{f.killer, f.victim, f.head, f.knife};
    frame.feed.push_back(line);
    // The feed line is shown in any case, but the origin of the kill can be worked out only while
    // the killer's seat is filled.
    if (!sim.taken(f.killer)) continue;
    const Fighter& killer = sim.player(f.killer).fighter;
    // An all-zero last_shot_from counts as no shot yet, and the killer's eye point stands in for
    // it.
    const glm::vec3 origin = killer.last_shot_from != glm::vec3(0.0f) ? killer.last_shot_from : simulation::eye_point(killer);
    grow(play.death_origins, std::size_t{f.victim} + 1);
    play.death_origins[f.victim] = origin;
    frame.frags.push_back(FragShown{line, origin});
    if (f.victim == play.local_slot) play.rival = f.killer;
    else if (f.killer == play.local_slot) play.rival = f.victim;
  }

  const std::size_t seats = sim.players.size();
  o.shot_marks.resize(seats);
  o.step_distance.resize(seats, 0.0f);
  o.throw_marks.resize(seats);
  for (std::size_t seat = 0; seat < seats; ++seat) {
    if (!sim.players[seat] || sim.players[seat]->fighter.hidden) {
      // Forgetting the counters of an empty or hidden seat means that its return only sets a new
      // starting value, and old shots are not played.
      o.shot_marks[seat].reset();
      o.throw_marks[seat].reset();
      continue;
    }
    const Fighter& f = sim.players[seat]->fighter;
    const simulation::event::Shot shot{false, false, false, f.last_shot_from, f.last_shot_to, seat_byte(seat)};
    if (seat == play.local_slot) {
      // Zero in shots_shown means that there is no starting value yet. step_online raises it for
      // predicted shots, so a shot already shown is not repeated: after a prediction of 5, a
      // snapshot with 5 is silent and one with 6 adds a shot.
      if (f.shots > o.shots_shown && o.shots_shown != 0) frame.local_events.emplace_back(shot);
      o.shots_shown = std::max(o.shots_shown, f.shots);
      continue;
    }
    // A counter that rose by several still gives one event, as the snapshot carries only the last
    // shot's line.
    if (o.shot_marks[seat] && f.shots > *o.shot_marks[seat]) frame.events.emplace_back(shot);
    o.shot_marks[seat] = f.shots;
    if (o.throw_marks[seat] && f.knives_thrown > *o.throw_marks[seat])
      frame.events.emplace_back(simulation::event::KnifeThrown{seat_byte(seat)});
    o.throw_marks[seat] = f.knives_thrown;
    // prev_views has the length from before the snapshot, so a seat that is new in this one lies
    // past its end.
    if (seat < o.prev_views.size() && o.prev_views[seat]) {
      const glm::vec3 d = f.feet - o.prev_views[seat]->feet;
      const float walked = horizontal(d);
      // A jump of this size is a respawn or a correction and is not counted as walking.
      if (walked < FOOTSTEP_JUMP && f.grounded && !f.crouched) {
        const float threshold = f.scope != 0 ? RUN_SCOPED : f.knife_out ? RUN_KNIFE : RUN;
        if (horizontal(f.velocity) > threshold) {
          o.step_distance[seat] += walked;
          // With 0.7 walked per snapshot the sum goes 0.7, 1.4, 2.1, and the step sounds on the
          // third. The sum then restarts at zero and the surplus is dropped.
          if (o.step_distance[seat] > FOOTSTEP_STRIDE) {
            o.step_distance[seat] = 0.0f;
            frame.events.emplace_back(simulation::event::Footstep{seat_byte(seat)});
          }
        }
      }
    }
  }

  if (sim.taken(play.local_slot)) {
    const Fighter& me = sim.player(play.local_slot).fighter;
    if (me.health > 0 && sim.phase == simulation::MatchPhase::Active && !was_alive) frame.respawned = true;
    // After reconcile the prediction starts from the new health, so the same loss is not reported
    // by the next snapshot.
    if (o.predicted && me.health < o.predicted->health)
      frame.local_events.emplace_back(simulation::event::Hurt{seat_byte(play.local_slot)});
    reconcile(play, arena, ack);
  }
  (void)arena;
}

// The input is a reference: with the autopilot on, the caller gets the bot's controls back in it.
DeathmatchFrame step_online(DeathmatchPlay& play, const world::Arena& arena, simulation::FighterInput& input, float dt) {
  DeathmatchFrame frame;
  if (!play.online) return frame;
  DmOnline& o = *play.online;
  if (play.active && play.autopilot) {
    // A graph given in play.nav goes first, then the one prepare_autopilot builds. While neither
    // is there, the player's input passes through.
    const bot_nav::NavGraph* nav = play.nav ? &*play.nav : play.autopilot_graph.get();
    if (nav) {
      // A Welcome may have changed the local seat since the autopilot was switched on.
      play.autopilot->seat = play.local_slot;
      input = deathmatch_play::bot_controls(*play.autopilot, play.sim, arena, *nav, dt);
    }
  }
  for (ndm::DmClientEvent& event : ndm::poll(o.client)) {
    if (const auto* w = std::get_if<ndm::client_event::Welcome>(&event)) {
      welcome(play, *w);
    } else if (auto* s = std::get_if<ndm::client_event::Snapshot>(&event)) {
      // The hunt part is read on its own, before the room state, so it is taken in even when the
      // rest of the snapshot is skipped.
      if (s->snapshot.is_object())
        if (const wire::Value* hunt = s->snapshot.find("hunt"))
          if (wire::Result<ndm::HuntWire> h = ndm::read_hunt_wire(*hunt)) {
            const network::Instant now = network::monotonic_now();
            if (!play.hunt) {
              play.hunt = hunt_client::first_snapshot(std::move(*h), now);
            } else {
              std::vector<ndm::HuntLine> lines = hunt_client::merge_creature_keys(*play.hunt, std::move(*h), now);
              // One poll can return several snapshots, so the lines are appended.
              frame.hunt_lines.insert(frame.hunt_lines.end(), lines.begin(), lines.end());
            }
          }
      wire::Result<ndm::RoomState> state = ndm::read_room_state(s->snapshot);
      // An unreadable snapshot, or one that arrives before the Welcome, leaves the match as it
      // was.
      if (!state || !play.active) continue;
      apply_room_state(play, std::move(*state), arena, frame);
    }
  }
  if (!play.active) return frame;

  // The packet lives on between frames. Movement, look and held buttons are rewritten each time,
  // while sequence number and press counters keep rising.
  network::InputPacket& p = o.packet;
  ++p.seq;
  p.movement = {input.move_right, input.move_forward};
  p.look = {input.yaw, input.pitch};
  p.buttons = static_cast<std::uint8_t>((input.crouch ? network::BUTTON_CROUCH : 0) | (input.walk ? network::BUTTON_WALK : 0));
  // A press raises a counter instead of setting a flag, so a receiver that missed one packet still
  // sees the press in the next.
  p.fire += input.fire ? 1 : 0;
  p.zoom += input.scope ? 1 : 0;
  p.reload += input.reload ? 1 : 0;
  p.jump += input.jump ? 1 : 0;
  p.swap += input.swap ? 1 : 0;
  // Remembered under the number it is sent with, which is what the server's ack is compared to.
  // Past the limit the oldest input goes and can no longer be replayed.
  o.history.push_back(SentInput{p.seq, input});
  while (o.history.size() > HISTORY_LIMIT) o.history.pop_front();

  // Knives already in the air move before the step below, so a knife thrown in this frame is not
  // advanced twice.
  std::erase_if(o.knives, [&](simulation::Knife& k) { return !dm::advance_throw(k, arena, dt); });
  // There is no prediction until a snapshot has filled the local seat.
  if (o.predicted) {
    const std::optional<simulation::ShotRay> shot =
        dm::step_local_player(*o.predicted, play.local_slot, input, arena, play.sim.phase,
                              play.sim.tick + o.frames_since_snapshot, dt, o.knives, frame.local_events);
    if (shot) {
      // The trace runs against the arena alone, so the predicted line ends at a wall or after 150
      // and claims no hit; damage comes with the snapshots.
      const world::ShotTrace trace = arena.trace_shot(shot->origin, shot->direction, SHOT_RANGE);
      const float reach = trace.hit ? trace.distance : SHOT_RANGE;
      frame.local_events.emplace_back(simulation::event::Shot{false, false, false, shot->origin,
                                                              shot->origin + shot->direction * reach, seat_byte(play.local_slot)});
      o.shots_shown = std::max(o.shots_shown, o.predicted->shots);
    }
  }
  // Counted before view_tick reads it, so the first packet after a snapshot already stands one
  // third of the way into the blend.
  if (o.frames_since_snapshot < std::numeric_limits<std::uint32_t>::max()) ++o.frames_since_snapshot;
  p.view_tick = view_tick(o, play.sim.tick);
  ndm::send_input(o.client, p);
  return frame;
}

// Gives the tick that corresponds to fighter_view's blend, reached in three frames. With snapshots
// at 100 and 106, one frame in gives 100 + round(6 / 3) = 102, and from the third frame on it is
// 106.
std::uint64_t view_tick(const DmOnline& o, std::uint64_t sim_tick) {
  if (o.prev_tick == 0) return sim_tick;
  const double c = std::min(static_cast<double>(o.frames_since_snapshot) / 3.0, 1.0);
  // A snapshot that is not newer than the last gives a span of 0 instead of wrapping.
  const std::uint64_t span = sim_tick > o.prev_tick ? sim_tick - o.prev_tick : 0;
  const auto ahead = static_cast<std::uint64_t>(std::llround(c * static_cast<double>(span)));
  return o.prev_tick > std::numeric_limits<std::uint64_t>::max() - ahead ? std::numeric_limits<std::uint64_t>::max() : o.prev_tick + ahead;
}

// Other fighters are drawn between their last two snapshots, which keeps them smooth while
// snapshots arrive less often than frames.
std::optional<Fighter> fighter_view(const DeathmatchPlay& play, std::size_t seat) {
  if (!play.sim.taken(seat)) return std::nullopt;
  const Fighter& now = play.sim.player(seat).fighter;
  if (!play.online || seat >= play.online->prev_views.size() || !play.online->prev_views[seat]) return now;
  const Fighter& before = *play.online->prev_views[seat];
  // Blending into or out of a hidden or dead state would drag the body from its place of death to
  // its new spawn.
  if (before.hidden || now.hidden || before.health == 0 || now.health == 0) return now;
  Fighter view = now;
  view.hidden = false;
  if (glm::distance(before.feet, now.feet) > SMOOTH_JUMP) return view;
  const float c = std::min(static_cast<float>(play.online->frames_since_snapshot) / 3.0f, 1.0f);
  view.feet = now.feet * c + before.feet * (1.0f - c);
  // Takes the shorter way round the circle. From yaw 3.0 to -3.0 the plain difference is -6.0;
  // here it becomes about 0.283, so halfway the view is near 3.142 instead of swinging through 0.
  float d = std::fmod(now.yaw - before.yaw + PI, TAU);
  if (d < 0.0f) d += TAU;
  view.yaw = before.yaw + c * (d - PI);
  view.pitch = before.pitch + c * (now.pitch - before.pitch);
  return view;
}

std::optional<Fighter> local_fighter(const DeathmatchPlay& play) {
  Fighter me;
  // The prediction is ahead of the snapshot by the inputs not yet acknowledged, so it is
  // preferred; the snapshot's fighter serves only until there is one.
  if (play.online && play.online->predicted) me = *play.online->predicted;
  else if (play.sim.taken(play.local_slot)) me = play.sim.player(play.local_slot).fighter;
  else return std::nullopt;
  me.hidden = false;
  return me;
}

// The most kills among the listed seats, leaving out the local one and empty ones. It never
// returns less than start, which is also the answer for an empty list.
std::uint16_t highest_member_counter(std::span<const std::size_t> slots, const DeathmatchPlay& play, std::uint16_t start) {
  std::uint16_t best = start;
  for (const std::size_t slot : slots) {
    if (slot == play.local_slot || !play.sim.taken(slot)) continue;
    best = std::max(best, play.sim.player(slot).kills);
  }
  return best;
}

void prepare_autopilot(DeathmatchPlay& play, const world::Arena& arena) {
  // Does nothing without an active match and an autopilot, or when a ready graph is already in
  // play.nav.
  if (!play.online || !play.active || !play.autopilot || play.nav) return;
  // The forest's graph takes many seconds to build: it is built on a worker, and the fighter stands
  // under the player's input until it is ready.
  play.autopilot_nav.background = true;
  play.autopilot_nav.owner_label = "Autopilot";
  play.autopilot_graph = bot_nav::prepare_navigation(play.autopilot_nav, play.sim.map, arena);
  // Progress lines are flushed at once, so they show up during the build even when the output goes
  // to a file or pipe.
  if (const auto line = bot_nav::take_line(play.autopilot_nav)) {
    std::printf("%s\n", line->c_str());
    std::fflush(stdout);
  }
}

void enable_autopilot(DeathmatchPlay& play) {
  // Starts from blank memory, so switching the autopilot on again forgets what it knew before.
  deathmatch_play::DmBotMemory memory;
  memory.seat = play.local_slot;
  play.autopilot = memory;
}

}  // namespace deathmatch_online
