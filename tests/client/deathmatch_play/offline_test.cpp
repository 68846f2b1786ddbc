/*
 * Checks matches that run on this machine: starting one against bots, starting a hunt, and
 * stepping either. A start call fills the DeathmatchPlay value and returns the duel record that
 * belongs to it; step_offline then takes both, with the arena, and advances them together. The
 * step may rewrite the player's input, and it returns a frame with feed lines, frags and the
 * events left for the caller. Tests bring a match into a known state by editing the play value
 * between calls, then read the value, the record and the frame.
 */
#include "client/deathmatch_play/offline.h"
#include "client/deathmatch_play/mirror.h"

#include <cmath>

#include <gtest/gtest.h>

#include "bots/bot_nav/cache.h"
#include "client/deathmatch_online/online.h"
#include "client/deathmatch_play/views.h"
#include "game/maps/assembly.h"
#include "game/maps/forest_ground.h"

namespace {

using deathmatch_play::DeathmatchPlay;
using simulation::Fighter;
using simulation::FighterInput;
namespace dm = simulation::deathmatch;

// Each step call below passes exactly one simulation step, so the loop counts are counts of steps.
constexpr float STEP = simulation::STEP_SECONDS;

// Built on the first call and kept until the program ends, so the tests share one arena and the
// reference stays valid. It is const, so no test can change it for the next.
const world::Arena& courtyard_arena() {
  static const world::Arena arena = maps::build_arena(MapId::GrandCourtyard);
  return arena;
}

// Built only when a hunt test first asks for it, so runs without those tests do not pay for the
// forest.
const world::Arena& forest_arena() {
  static const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  return arena;
}

// A fresh value with what a previous match or room left in it.
DeathmatchPlay used_value() {
  // A start has to clear or replace what is set here. names holds one entry, so a start that only
  // appended would leave OLD at seat 0. nav and hunt stay unset; a test that needs a held graph
  // adds it itself.
  DeathmatchPlay play;
  play.online.emplace();
  play.rival = 4;
  play.watched = 2;
  play.watch_lost = true;
  play.autopilot.emplace();
  play.names = {"OLD"};
  return play;
}

// The duel record of a match on this machine: no drones, no payload case, side 0 the local fighter and
// side 1 the absent rival.
void expect_presentation_duel(const simulation::Simulation& duel, const DeathmatchPlay& play, MapId map) {
  // Needs a seated local fighter and a play value without a rival, since side 1 is expected at the
  // absent rival's height.
  EXPECT_EQ(duel.map, map);
  EXPECT_FALSE(duel.drones[0].active);
  EXPECT_FALSE(duel.drones[1].active);
  EXPECT_FALSE(duel.payload);
  // A copy, because the record shows side 0 even when the match's own fighter is hidden, and the
  // play value must not change.
  Fighter local = play.sim.player(play.local_slot).fighter;
  local.hidden = false;
  EXPECT_EQ(duel.fighters[0], local);
  EXPECT_TRUE(duel.fighters[1].hidden);
  EXPECT_EQ(duel.fighters[1].feet, glm::vec3(0.0f, deathmatch_play::ABSENT_RIVAL_HEIGHT, 0.0f));
  EXPECT_EQ(duel.phase, play.sim.phase);
  EXPECT_TRUE(duel.events.empty());
}

TEST(OfflineDeathmatch, StartSeatsTheLocalFighterFirstAndNamesTheBotsBySeat) {
  DeathmatchPlay play = used_value();
  const simulation::Simulation duel = deathmatch_play::start_local_deathmatch(
      play, courtyard_arena(), MapId::GrandCourtyard, deathmatch_play::LOCAL_DEATHMATCH_BOTS, deathmatch_play::LOCAL_NAME);

  ASSERT_TRUE(play.active);
  EXPECT_EQ(play.local_slot, 0u);
  // The seat count is read back and only bounded, so the checks after it hold for other numbers of
  // bots too.
  const std::size_t seats = play.sim.players.size();
  EXPECT_GE(seats, 2u);
  EXPECT_LE(seats, 32u);
  EXPECT_EQ(play.sim.player_count(), seats) << "every seat up to the last is taken";
  ASSERT_EQ(play.names.size(), seats);
  ASSERT_EQ(play.bots.size(), seats);
  EXPECT_EQ(play.names[0], "YOU");
  EXPECT_FALSE(play.bots[0]) << "nobody scripts the local fighter";
  for (std::size_t seat = 1; seat < seats; ++seat) {
    // Players, names and bots are parallel lists indexed by seat, and a bot's memory repeats its
    // seat number; all of them have to agree.
    EXPECT_EQ(play.names[seat], deathmatch_play::bot_name(seat));
    ASSERT_TRUE(play.bots[seat]);
    EXPECT_EQ(play.bots[seat]->seat, seat);
  }
  // One empty entry for each seat, as nobody has been killed yet.
  EXPECT_EQ(play.death_origins, std::vector<std::optional<glm::vec3>>(seats));
  EXPECT_FALSE(play.online);
  EXPECT_FALSE(play.rival);
  EXPECT_FALSE(play.watched);
  EXPECT_FALSE(play.watch_lost);
  EXPECT_FALSE(play.autopilot);
  EXPECT_FALSE(play.hunt);
  EXPECT_TRUE(play.nav);
  // A start leaves the match in its warmup, which is why Standoff sets the phase itself.
  EXPECT_EQ(play.sim.phase, simulation::MatchPhase::Warmup);
  expect_presentation_duel(duel, play, MapId::GrandCourtyard);

  // Fewer bots wanted: fewer seats, and the caller's name.
  DeathmatchPlay few;
  // Three bots and the local fighter make 4 seats.
  deathmatch_play::start_local_deathmatch(few, courtyard_arena(), MapId::GrandCourtyard, 3, "ACE");
  EXPECT_EQ(few.sim.player_count(), 4u);
  // The extra parentheses keep the commas inside the braces from being read as further macro
  // arguments.
  EXPECT_EQ(few.names, (std::vector<std::string>{"ACE", "BOT 01", "BOT 02", "BOT 03"}));
}

// The number is the seat, padded to two digits: 9 gives BOT 09 and 10 gives BOT 10. Seat 0 formats
// as well, though a local match gives that seat the player's name.
TEST(OfflineDeathmatch, BotNames) {
  const std::pair<std::size_t, const char*> cases[] = {{0, "BOT 00"}, {1, "BOT 01"}, {9, "BOT 09"}, {10, "BOT 10"}, {31, "BOT 31"}};
  for (const auto& [seat, name] : cases) EXPECT_EQ(deathmatch_play::bot_name(seat), name);
}

TEST(OfflineDeathmatch, AMapWithoutStartsEndsTheProgram) {
  const world::Arena arena = maps::build_arena(MapId::Courtyard);
  DeathmatchPlay play;
  // The call has to end the process with code 101 and write the quoted text to stderr. EXPECT_EXIT
  // runs it in a child process, so the remaining tests still run.
  EXPECT_EXIT(deathmatch_play::start_local_deathmatch(play, arena, MapId::Courtyard, 3, "YOU"), testing::ExitedWithCode(101),
              "a deathmatch map seats the local rifle");
}

// An inactive value has to leave the record and the input alone. The tick of 5 and the fire flag
// are marks that would reveal a write.
TEST(OfflineDeathmatch, StepBeforeAnyStartDoesNothing) {
  DeathmatchPlay play;
  simulation::Simulation duel;
  duel.tick = 5;
  FighterInput input;
  input.fire = true;
  const deathmatch_online::DeathmatchFrame frame = deathmatch_play::step_offline(play, duel, courtyard_arena(), input, STEP);
  EXPECT_TRUE(frame.events.empty());
  EXPECT_TRUE(frame.feed.empty());
  EXPECT_TRUE(frame.frags.empty());
  EXPECT_FALSE(frame.respawned);
  EXPECT_EQ(duel.tick, 5u);
  EXPECT_TRUE(input.fire);
}

// A match of two on the map with the bot standing still (no memory): the local fighter 6 m in front of
// it, the match running.
struct Standoff {
  // The two belong together: duel is what the start returned for this play value, and each step
  // takes both.
  DeathmatchPlay play;
  simulation::Simulation duel;
  Standoff() {
    duel = deathmatch_play::start_local_deathmatch(play, courtyard_arena(), MapId::GrandCourtyard, 1, "YOU");
    // Without a memory, seat 1 gets the idle input on each step and neither walks nor fires. A
    // test that wants a fighting bot puts a memory back.
    play.bots[1].reset();
    // Skips the warmup and puts enough time on the clock for the tests to finish within the match.
    play.sim.phase = simulation::MatchPhase::Active;
    play.sim.countdown = 300.0f;
    Fighter& me = play.sim.player(0).fighter;
    Fighter& bot = play.sim.player(1).fighter;
    // Yaw 0 looks along negative z, so -6 on z places the bot straight ahead of the local fighter.
    bot.feet = me.feet + glm::vec3(0.0f, 0.0f, -6.0f);
    me.yaw = 0.0f;
    me.pitch = 0.0f;
    // Protection given by the start is taken from both, so a hit can count from the first step.
    play.sim.player(0).spawn_protection = 0.0f;
    play.sim.player(1).spawn_protection = 0.0f;
  }
  // Both return references into play, so a write such as bot().health = 1 changes the match
  // itself.
  Fighter& me() { return play.sim.player(0).fighter; }
  Fighter& bot() { return play.sim.player(1).fighter; }
  // The local fighter's input aimed at the bot's chest.
  FighterInput aim() const {
    // aim() is const and cannot call me() or bot(), so it reads the seats directly.
    const Fighter& m = play.sim.player(0).fighter;
    const Fighter& b = play.sim.player(1).fighter;
    // The target lies 0.35 below the bot's eye. With both fighters at the same height d is (0,
    // -0.35, -6), so yaw is 0 and pitch is asin(-0.35 / 6.01), about -0.058. The target must not
    // coincide with the local eye, because the pitch divides by the length of d.
    const glm::vec3 d = simulation::eye_point(b) - glm::vec3(0.0f, 0.35f, 0.0f) - simulation::eye_point(m);
    FighterInput input;
    input.yaw = std::atan2(-d.x, -d.z);
    input.pitch = std::asin(d.y / glm::length(d));
    input.drone_mode = 1;
    return input;
  }
};

TEST(OfflineDeathmatch, AFragOfTheLocalFighterNamesItsVictimAsRival) {
  Standoff s;
  // One point of health is left, so a single hit is enough.
  s.bot().health = 1;
  FighterInput input = s.aim();
  deathmatch_online::DeathmatchFrame frame;
  // Aim is taken anew after each step, as the fighters can move in between. The flag set at i = 4
  // is used by the step with i = 5, and the next aim() drops it, so fire is held for one step. The
  // loop has to stop at the first frag: another step would replace both the frame and the record's
  // events.
  for (int i = 0; i < 8 && frame.frags.empty(); ++i) {
    frame = deathmatch_play::step_offline(s.play, s.duel, courtyard_arena(), input, STEP);
    input = s.aim();
    input.fire = i == 4;  // the view settled first
  }
  ASSERT_EQ(frame.frags.size(), 1u) << "the bot 6 m ahead falls to one shot";
  EXPECT_EQ(frame.feed, (std::vector<deathmatch_online::FeedLine>{frame.frags[0].line}));
  EXPECT_EQ(frame.frags[0].line.killer, 0u);
  EXPECT_EQ(frame.frags[0].line.victim, 1u);
  EXPECT_EQ(s.play.rival, 1u);
  // The point the shot came from is stored under the victim's seat, not the killer's.
  EXPECT_EQ(s.play.death_origins[1], frame.frags[0].origin);
  EXPECT_LT(glm::distance(frame.frags[0].origin, simulation::eye_point(s.me())), 0.5f) << "the shot left the local eye";
  // The local shot went to the duel as side 0's; the frame keeps nothing of the local fighter.
  ASSERT_FALSE(s.duel.events.empty());
  EXPECT_EQ(simulation::kind_of(s.duel.events[0]), simulation::SimEventKind::Shot);
  EXPECT_EQ(std::get<simulation::event::Shot>(s.duel.events[0]).shooter, 0);
  // The bot has no memory and fires nothing, so a Shot found here could only be the local
  // fighter's, handed out twice.
  for (const simulation::SimEvent& e : frame.events) EXPECT_NE(simulation::kind_of(e), simulation::SimEventKind::Shot);
  // Side 1 now mirrors the victim, still hidden.
  EXPECT_EQ(s.duel.fighters[1].feet, s.bot().feet);
  EXPECT_TRUE(s.duel.fighters[1].hidden);
}

TEST(OfflineDeathmatch, BeingKilledNamesTheKillerAndTheRespawnIsReported) {
  Standoff s;
  // A fresh memory does not know its place: seat has to be set to the index it is stored at.
  s.play.bots[1].emplace();
  s.play.bots[1]->seat = 1;
  s.me().health = 1;
  FighterInput input;
  input.drone_mode = 1;
  deathmatch_online::DeathmatchFrame frame;
  // The scripted bot 6 m away turns, aims and fires; one hit is enough.
  for (int i = 0; i < 144 * 10 && frame.frags.empty(); ++i)
    frame = deathmatch_play::step_offline(s.play, s.duel, courtyard_arena(), input, STEP);
  // The loop allows up to 1440 steps, as the bot has to turn and aim first. If they run out
  // without a frag, the test ends here.
  ASSERT_EQ(frame.frags.size(), 1u);
  EXPECT_EQ(frame.frags[0].line.killer, 1u);
  EXPECT_EQ(frame.frags[0].line.victim, 0u);
  // The rival is the other fighter of the frag: the victim in the test above, the killer here.
  EXPECT_EQ(s.play.rival, 1u);
  EXPECT_EQ(s.play.watched, 1u) << "the killer is followed";
  EXPECT_EQ(s.me().health, 0);
  EXPECT_FALSE(frame.respawned);

  // The bot goes idle again so that it cannot kill the local fighter once more around the respawn.
  s.play.bots[1].reset();
  // Half a step of waiting runs out within one step; the loop below leaves room for four.
  s.play.sim.player(0).respawn_timer = STEP / 2.0f;
  bool respawned = false;
  for (int i = 0; i < 4 && !respawned; ++i) {
    // Each step returns a new frame, so the flag is copied out and the loop ends at the first
    // respawn.
    frame = deathmatch_play::step_offline(s.play, s.duel, courtyard_arena(), input, STEP);
    respawned = frame.respawned;
  }
  EXPECT_TRUE(respawned);
  EXPECT_GT(s.me().health, 0);
  EXPECT_FALSE(s.play.watched);
  EXPECT_EQ(s.play.rival, 1u) << "the rival stays until the value is replaced";
}

TEST(OfflineDeathmatch, TheAutopilotDrivesTheLocalFighterInsteadOfThePlayer) {
  Standoff s;
  deathmatch_online::enable_autopilot(s.play);
  ASSERT_TRUE(s.play.autopilot);
  // A yaw of 2.5 serves as a mark. The step takes the input by reference and overwrites it, so the
  // caller sees what really drove the fighter, and inputs[0] has to hold the same values.
  FighterInput input;
  input.move_forward = 1.0f;
  input.yaw = 2.5f;
  input.jump = true;
  deathmatch_play::step_offline(s.play, s.duel, courtyard_arena(), input, STEP);
  // The scripted answer replaced the player's.
  EXPECT_NE(input.yaw, 2.5f);
  EXPECT_EQ(s.play.inputs[0], input);
}

TEST(OfflineDeathmatch, TheStepWalksTheGraphTheMatchStartedWithAndBuildsNone) {
  // The match's start holds the map's graph; the bots and the autopilot step on that very graph.
  Standoff s;
  ASSERT_TRUE(s.play.nav);
  // The expected graph is built separately, with the map's own pass-through setting; other
  // settings could give other nodes and links.
  const bot_nav::NavGraph built =
      bot_nav::NavGraph::build(courtyard_arena(), bot_nav::leaves_out_pass_through(MapId::GrandCourtyard));
  EXPECT_EQ(s.play.nav->nodes, built.nodes);
  EXPECT_EQ(s.play.nav->links, built.links);
  deathmatch_online::enable_autopilot(s.play);
  // Remembers where the held graph lives; after the step both this address and the nodes have to
  // be unchanged.
  const bot_nav::NavGraph* held = &*s.play.nav;
  FighterInput input;
  input.yaw = 2.5f;
  deathmatch_play::step_offline(s.play, s.duel, courtyard_arena(), input, STEP);
  EXPECT_NE(input.yaw, 2.5f) << "the autopilot drove";
  ASSERT_TRUE(s.play.nav);
  EXPECT_EQ(&*s.play.nav, held);
  EXPECT_EQ(s.play.nav->nodes, built.nodes);

  // A value without a graph gets none from the step: its bots stand idle and the player drives.
  Standoff bare;
  // The start has filled nav, so it is emptied here. The step then meets a bot that has a memory
  // but no graph to walk on.
  bare.play.nav.reset();
  bare.play.bots[1] = deathmatch_play::DmBotMemory{};
  bare.play.bots[1]->seat = 1;
  deathmatch_online::enable_autopilot(bare.play);
  bare.bot().yaw = 1.25f;
  // Taken before the step, so it describes the view the bot had when the step chose its input.
  const FighterInput idle = deathmatch_play::idle_input(bare.play.sim, 1);
  FighterInput mine;
  mine.yaw = 2.5f;
  // A copy is needed for the comparison, because the step can rewrite mine.
  const FighterInput asked = mine;
  deathmatch_play::step_offline(bare.play, bare.duel, courtyard_arena(), mine, STEP);
  EXPECT_FALSE(bare.play.nav) << "the step built a graph";
  EXPECT_EQ(bare.duel.tick, 1u) << "the match steps all the same";
  EXPECT_EQ(mine, asked) << "the player's input drives";
  EXPECT_EQ(bare.play.inputs[1], idle) << "a bot without a graph stands idle";
}

TEST(OfflineDeathmatch, IdleInputLooksWhereTheFighterLooks) {
  Standoff s;
  s.bot().yaw = 1.25f;
  s.bot().pitch = -0.5f;
  FighterInput want;
  want.yaw = 1.25f;
  want.pitch = -0.5f;
  want.drone_mode = 1;
  EXPECT_EQ(deathmatch_play::idle_input(s.play.sim, 1), want);
  // Seat 7 is past the two seats. The answer is then a default input with only drone_mode set, not
  // a failure.
  FighterInput empty;
  empty.drone_mode = 1;
  EXPECT_EQ(deathmatch_play::idle_input(s.play.sim, 7), empty);

  FighterInput input;
  deathmatch_play::step_offline(s.play, s.duel, courtyard_arena(), input, STEP);  // the bot settles on the floor
  const glm::vec3 before = s.bot().feet;
  // The view is read again after the settling step, so want describes the bot as the next step
  // finds it.
  want.yaw = s.bot().yaw;
  want.pitch = s.bot().pitch;
  deathmatch_play::step_offline(s.play, s.duel, courtyard_arena(), input, STEP);
  EXPECT_EQ(s.play.inputs[1], want) << "a seat without a bot memory stands idle";
  EXPECT_LT(glm::distance(s.bot().feet, before), 0.01f);
}

TEST(OfflineHunt, StartSeatsTheHunterWhereAskedWithTheHuntState) {
  DeathmatchPlay play = used_value();
  // A graph the value holds is taken over (building the forest's takes long).
  play.nav.emplace();
  // The 7 is only a mark: finding it after the start proves that the held graph was kept and not
  // rebuilt.
  play.nav->columns = 7;
  network_deathmatch::HuntWire snapshot;
  network_deathmatch::MonsterWire strider;
  strider.position = {10.0f, 2.0f, -40.0f};
  strider.health = 0.82f;
  network_deathmatch::MonsterWire matriarch;
  matriarch.kind = 1;
  matriarch.position = {-5.0f, 14.0f, -50.0f};
  snapshot.monsters = {strider, matriarch};
  snapshot.trophies = {network_deathmatch::TrophyWire{1, {1.0f, 0.0f, 2.0f}, 15}};
  const network::Instant arrived = network::monotonic_now();
  // Set off from the forest's start point, so a hunter placed at that point instead of the
  // requested spot would be noticed.
  const glm::vec3 spot = maps::forest_start_point() + glm::vec3(11.0f, 0.0f, 4.5f);

  const simulation::Simulation duel = deathmatch_play::start_local_hunt(play, forest_arena(), spot, snapshot, arrived);

  ASSERT_TRUE(play.active);
  EXPECT_EQ(play.sim.map, MapId::LanternWilds);
  EXPECT_EQ(play.sim.phase, simulation::MatchPhase::Active);
  EXPECT_EQ(play.sim.countdown, deathmatch_online::HUNT_CLOCK_SECONDS);
  EXPECT_EQ(play.sim.elapsed, 0.0f);
  EXPECT_EQ(play.sim.respawn_delay, deathmatch_online::HUNT_RESPAWN_SECONDS);
  EXPECT_TRUE(play.sim.fixed_clock) << "a hunt never ends by itself";
  EXPECT_EQ(play.sim.starts, maps::forest_spawn_sites(MapId::LanternWilds));
  EXPECT_EQ(play.sim.player_count(), 1u);
  // Apart from its feet the hunter has to equal a default fighter.
  Fighter want;
  want.feet = spot;
  EXPECT_EQ(play.sim.player(play.local_slot).fighter, want) << "standing where asked, fresh";
  EXPECT_EQ(play.names[play.local_slot], "YOU");
  // One entry for the single seat, and it is empty.
  EXPECT_EQ(play.bots, std::vector<std::optional<deathmatch_play::DmBotMemory>>(1)) << "no bots";
  EXPECT_FALSE(play.online);
  EXPECT_FALSE(play.rival);
  EXPECT_FALSE(play.autopilot);
  ASSERT_TRUE(play.nav);
  EXPECT_EQ(play.nav->columns, 7u);
  ASSERT_TRUE(play.hunt);
  EXPECT_EQ(play.hunt->current.monsters.size(), 2u);
  EXPECT_EQ(play.hunt->current.trophies.size(), 1u);
  // Only one snapshot has come in, so there is no earlier one beside it, and latest_at is the
  // arrival time passed to the start.
  EXPECT_FALSE(play.hunt->previous);
  EXPECT_EQ(network::seconds_between(play.hunt->latest_at, arrived), 0.0);
  ASSERT_TRUE(deathmatch_play::hunt_state(play));
  expect_presentation_duel(duel, play, MapId::LanternWilds);
  EXPECT_EQ(duel.fighters[0].feet, spot);

  // The hunt plays on: a step with the player's walk moves the hunter.
  simulation::Simulation shown = duel;
  FighterInput input;
  input.move_forward = 1.0f;
  input.drone_mode = 1;
  // The steps write to shown, a copy, because duel is const. Thirty steps of walking have to move
  // the hunter, and side 0 of the record has to follow it.
  for (int i = 0; i < 30; ++i) deathmatch_play::step_offline(play, shown, forest_arena(), input, STEP);
  EXPECT_GT(glm::distance(play.sim.player(play.local_slot).fighter.feet, spot), 0.1f);
  EXPECT_EQ(shown.fighters[0].feet, play.sim.player(play.local_slot).fighter.feet);
}

// used_value holds no graph, unlike the test above, so nav has to stay empty through the start and
// all 30 steps. The snapshot is empty as well, which the start has to accept.
TEST(OfflineHunt, NoBotsWalkAHuntSoNoGraphIsBuiltAndTheHunterStillWalks) {
  DeathmatchPlay play = used_value();
  const glm::vec3 spot = maps::forest_start_point() + glm::vec3(11.0f, 0.0f, 4.5f);
  simulation::Simulation shown =
      deathmatch_play::start_local_hunt(play, forest_arena(), spot, network_deathmatch::HuntWire{}, network::monotonic_now());
  EXPECT_FALSE(play.nav);
  FighterInput input;
  input.move_forward = 1.0f;
  input.drone_mode = 1;
  for (int i = 0; i < 30; ++i) deathmatch_play::step_offline(play, shown, forest_arena(), input, STEP);
  EXPECT_GT(glm::distance(play.sim.player(play.local_slot).fighter.feet, spot), 0.1f);
  EXPECT_FALSE(play.nav);
}

}  // namespace
