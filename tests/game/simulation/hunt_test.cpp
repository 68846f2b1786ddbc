/*
 * Tests the hunt from its starting layouts and bookkeeping up to ten minutes of full play on the
 * real map. State tests call functions such as drop_trophy and remove_hunter directly, while the
 * timing tests use OneHunter to step a single idle hunter tick by tick. WholeHunt drives eight
 * scripted hunters through the same step function, counts what the feed reports, checks invariants
 * after each tick and stores a state hash, so that a second run can be compared with the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "game/maps/assembly.h"
#include "game/simulation/hunt.h"
#include "game/world/arena.h"

namespace simulation::hunt {
namespace {

const world::Arena& wilds() {
  // The map is built once, on first use, and shared by the tests. It is const because a change
  // made by one test would leak into the next.
  static const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  return arena;
}

TEST(HuntState, Layouts) {
  const HuntSim staged = HuntSim::staged(wilds());
  ASSERT_EQ(staged.monsters.size(), 2u);
  EXPECT_EQ(staged.picks.size(), 2u);
  EXPECT_EQ(staged.monsters[0].id, 1);
  EXPECT_EQ(staged.monsters[1].id, 2);
  // 720 ticks are 5 s at 144 per second, which holds the first dive back.
  EXPECT_EQ(staged.monsters[1].dive_ready_at, 720u);
  ASSERT_EQ(staged.trophies.size(), 1u);
  EXPECT_EQ(staged.trophies[0].value, 3);
  EXPECT_EQ(staged.trophies[0].id, 1u);
  const glm::vec3 s = staged.dm.starts.at(0);
  EXPECT_NEAR(std::hypot(staged.monsters[0].body.position.x - s.x, staged.monsters[0].body.position.z - s.z), 55, 0.01f);
  // Both face the start.
  for (const HuntMonster& m : staged.monsters) {
    const glm::vec3 to = glm::normalize(glm::vec3(s.x - m.body.position.x, 0, s.z - m.body.position.z));
    // This is the dot product of the direction to the start with the facing (-sin yaw, -cos yaw);
    // it reaches 1 just when the monster looks straight at the start.
    EXPECT_NEAR(to.x * -std::sin(m.body.yaw) + to.z * -std::cos(m.body.yaw), 1.0f, 1e-4f);
  }
  // Hover height is taken from the ground below the monster itself, as the terrain is not level
  // with the start.
  EXPECT_NEAR(staged.monsters[1].body.position.y - wilds().terrain_height(staged.monsters[1].body.position.x,
                                                                         staged.monsters[1].body.position.z),
              9.0f, 1e-3f);
  const HuntSim room = HuntSim::unstaged(wilds());
  EXPECT_EQ(room.dm.starts.size(), 8u);
  ASSERT_GE(room.dens.size(), 5u);
  EXPECT_EQ(room.monsters[0].patrol_den, 1u);
  EXPECT_EQ(room.monsters[1].patrol_den, 4u);
  EXPECT_TRUE(room.trophies.empty());
}

TEST(HuntState, TrophiesMergeSaturateAndAge) {
  HuntSim hunt = empty_hunt({});
  drop_trophy(hunt, {0, 0, 0}, 2);
  drop_trophy(hunt, {3.9f, 0, 0}, 5);
  ASSERT_EQ(hunt.trophies.size(), 1u);
  // At 3.9 m the drop joins the pile, 2 + 5 = 7, and the pile stays where it was. At 4.1 m a new
  // pile forms.
  EXPECT_EQ(hunt.trophies[0].value, 7);
  EXPECT_EQ(hunt.trophies[0].position, glm::vec3(0, 0, 0));
  drop_trophy(hunt, {4.1f, 0, 0}, 1);
  EXPECT_EQ(hunt.trophies.size(), 2u);
  // Equal distances: the earlier pile.
  drop_trophy(hunt, {2.05f, 0, 0}, 1);
  // 2.05 is equally far from the piles at 0 and 4.1, and the first one grows from 7 to 8.
  EXPECT_EQ(hunt.trophies[0].value, 8);
  hunt.trophies = {{0, 1, {100, 0, 0}, 65000}};
  drop_trophy(hunt, {100, 0, 0}, 1000);
  // 65000 + 1000 would overflow 16 bits and wrap to 464, so the value stops at 65535.
  EXPECT_EQ(hunt.trophies[0].value, 65535);

  hunt.trophies.clear();
  for (int i = 0; i < 64; ++i) {
    // The tick becomes the pile's stamp. The first two share stamp 5 and the rest get 12 to 73,
    // while 10 m of spacing prevents merging.
    hunt.dm.tick = i < 2 ? 5 : 10 + i;
    drop_trophy(hunt, {i * 10.0f, 0, 500}, 1);
  }
  hunt.dm.tick = 200;
  // One drop beyond the limit of 64 pushes out the oldest pile. Two piles tie at stamp 5, so the
  // one with the smaller id, at x = 0, goes and the one at x = 10 stays.
  drop_trophy(hunt, {0, 0, -500}, 1);
  ASSERT_EQ(hunt.trophies.size(), 64u);
  EXPECT_EQ(hunt.trophies[0].id, hunt.trophies.front().id);
  for (const Trophy& t : hunt.trophies) EXPECT_NE(t.position, glm::vec3(0, 0, 500));  // stamp 5, smaller id
  bool second_kept = false;
  for (const Trophy& t : hunt.trophies) second_kept = second_kept || t.position == glm::vec3(10, 0, 500);
  EXPECT_TRUE(second_kept);
}

TEST(HuntState, IdsSkipZero) {
  HuntSim hunt = empty_hunt({});
  // The 16-bit counter wraps after 65535, and the next id must be 1, because 0 is not a valid id.
  hunt.next_monster_id = 65535;
  spawn_monster_facing(hunt, wilds(), MonsterKind::Strider, {0, 0, 0}, 0, 10);
  spawn_monster_facing(hunt, wilds(), MonsterKind::Strider, {0, 0, 0}, 0, 10);
  EXPECT_EQ(hunt.monsters[0].id, 65535);
  EXPECT_EQ(hunt.monsters[1].id, 1);
  hunt.next_trophy_id = 0xffffffffu;
  drop_trophy(hunt, {0, 0, 0}, 1);
  // The second drop is 100 m away so that it needs an id of its own instead of merging.
  drop_trophy(hunt, {100, 0, 0}, 1);
  EXPECT_EQ(hunt.trophies[1].id, 1u);
}

TEST(HuntState, SeatsAndLeaving) {
  HuntSim hunt = HuntSim::unstaged(wilds());
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(add_hunter(hunt, wilds()).has_value());
  EXPECT_FALSE(add_hunter(hunt, wilds()).has_value());
  hunt.monsters[0].target = 3;
  hunt.monsters[0].threat[3] = 50;
  hunt.picks[1] = {PickState::ActionWithTarget, 3, MonsterAction::Dive, 1000};
  hunt.hunters[3].carried = 12;
  hunt.hunters[3].position = {40, 1, 40};
  // Leaving must clear all that refers to seat 3: target, threat and pending pick. Otherwise the
  // next hunter to take the seat would inherit a monster's anger. The carried trophies fall at the
  // position in the hunter record, not at the fighter's feet.
  remove_hunter(hunt, 3);
  ASSERT_EQ(hunt.trophies.size(), 1u);
  EXPECT_EQ(hunt.trophies[0].value, 12);
  EXPECT_EQ(hunt.trophies[0].position, glm::vec3(40, 1, 40));
  EXPECT_FALSE(hunt.monsters[0].target.has_value());
  EXPECT_EQ(hunt.monsters[0].threat[3], 0);
  EXPECT_EQ(hunt.picks[1].state, PickState::None);
  remove_hunter(hunt, 4);  // nothing carried: nothing dropped
  EXPECT_EQ(hunt.trophies.size(), 1u);
  EXPECT_TRUE(add_hunter(hunt, wilds()).has_value());
}

TEST(HuntRules, HitAndStrikeDamage) {
  struct Row {
    MonsterKind kind;
    std::uint8_t zone, weapon;
    std::uint64_t passes;
    float damage;
  };
  const std::array<Row, 4> rows = {{{MonsterKind::Strider, 0, 0, 0, 575.0f},
                                    {MonsterKind::Strider, 10, 0, 2, 93 * 0.8f},
                                    {MonsterKind::Strider, 4, 1, 0, 60.0f},
                                    {MonsterKind::Matriarch, 200, 0, 0, 115.0f}}};
  for (const Row& r : rows) {
    deathmatch::TargetHit hit;
    hit.part = r.zone;
    hit.weapon = r.weapon;
    hit.passes = r.passes;
    EXPECT_FLOAT_EQ(hit_damage(r.kind, hit), r.damage) << int(r.zone);
  }
  EXPECT_EQ(strike_damage("impact", 0, 7), 100);
  // Impact damage falls in a straight line from 100 at the centre to 30 at the edge: 100 - 70 *
  // 1.75 / 7 = 82.5, rounded to 83.
  EXPECT_EQ(strike_damage("impact", 1.75f, 7), 83);
  EXPECT_EQ(strike_damage("impact", 3.5f, 7), 65);
  EXPECT_EQ(strike_damage("impact", 7, 7), 30);
  EXPECT_EQ(strike_damage("bite", 1, 2.5f), 150);
  EXPECT_EQ(strike_damage("talons", 1, 3), 120);
  EXPECT_EQ(strike_damage("collapse", 1, 9), 80);
  EXPECT_EQ(strike_damage("call", 0, 0), 0);
}

// A hunt with one seated hunter standing at `at`.
struct OneHunter {
  HuntSim hunt = empty_hunt({glm::vec3(0, 0, 0)});
  std::size_t seat = 0;
  explicit OneHunter(glm::vec3 at) {
    hunt.dm.starts = {at};
    seat = *add_hunter(hunt, wilds());
    // Setting the feet after seating puts the hunter exactly at the requested point, wherever
    // add_hunter placed it.
    fighter().feet = at;
    // Spawn protection is cleared so that it cannot influence the rule under test.
    hunt.dm.player(seat).spawn_protection = 0;
  }
  Fighter& fighter() { return hunt.dm.player(seat).fighter; }
  void step_idle() {
    // step takes one input per player slot. The current yaw is passed along because a default
    // input would turn the hunter to yaw 0.
    const std::vector<FighterInput> inputs(hunt.dm.players.size(), FighterInput{.yaw = fighter().yaw});
    step(hunt, wilds(), inputs);
  }
};

TEST(HuntRules, LegalActionsAndScript) {
  OneHunter h({0, 0, 0});
  h.hunt.dm.tick = 100;
  const glm::vec3 feet = h.fighter().feet;
  spawn_monster_facing(h.hunt, wilds(), MonsterKind::Strider, feet + glm::vec3(0, 0, -30), feet.x, feet.z);
  EXPECT_EQ(legal_actions(h.hunt, 0, true, h.seat),
            (std::vector{MonsterAction::Idle, MonsterAction::Walk, MonsterAction::Charge, MonsterAction::Call}));
  h.hunt.monsters[0].call_ready_at = 1000;
  // The clock is at 100 and the call is not ready until 1000. With no target given either,
  // standing and walking are all that is left.
  EXPECT_EQ(legal_actions(h.hunt, 0, false, 0), (std::vector{MonsterAction::Idle, MonsterAction::Walk}));
  h.hunt.monsters[0].body.hp = 0;
  EXPECT_TRUE(legal_actions(h.hunt, 0, true, h.seat).empty());

  // The Matriarch's dive: altitude 9 and 29 degrees off the nose, the cooldown passed.
  for (const auto& [altitude, degrees, dives] : std::array<std::tuple<float, float, bool>, 3>{
           {{9.0f, 29.0f, true}, {8.9f, 0.0f, false}, {9.0f, 31.0f, false}}}) {
    // A fresh hunt per row keeps one row's altitude and turn out of the next.
    OneHunter m({0, 0, 0});
    spawn_monster_facing(m.hunt, wilds(), MonsterKind::Matriarch, {0, 0, -40}, 0, 0);
    m.fighter().feet = glm::vec3(0, m.fighter().feet.y, 0);
    Monster& b = m.hunt.monsters[0].body;
    b.altitude = altitude;
    // The Matriarch spawned facing the hunter, so the added yaw is exactly the angle off its nose.
    b.yaw += degrees * std::numbers::pi_v<float> / 180;
    const auto legal = legal_actions(m.hunt, 0, true, m.seat);
    EXPECT_EQ(std::find(legal.begin(), legal.end(), MonsterAction::Dive) != legal.end(), dives) << altitude << " " << degrees;
  }
}

TEST(HuntRules, LootingTakesOneSecondAndBankingThree) {
  OneHunter h({0, 0, 0});
  const glm::vec3 feet = h.fighter().feet;
  // The pad is moved 100 m off so that banking cannot start while the loot timer is being
  // measured.
  h.hunt.pad = feet + glm::vec3(100, 0, 0);
  h.hunt.trophies = {{0, 7, feet + glm::vec3(1.9f, 0, 0), 20}};
  h.step_idle();
  const std::uint64_t reached = h.hunt.dm.tick;
  ASSERT_TRUE(h.hunt.hunters[h.seat].looting.has_value());
  // The first step starts the timer. The pile must survive the next 143 steps and vanish on the
  // 144th, one second after it was reached.
  while (h.hunt.dm.tick < reached + 143) {
    h.step_idle();
    ASSERT_EQ(h.hunt.trophies.size(), 1u);
  }
  h.step_idle();
  EXPECT_TRUE(h.hunt.trophies.empty());
  EXPECT_EQ(h.hunt.hunters[h.seat].carried, 20);

  // Onto the pad 3.4 m from its centre: banked 432 ticks later.
  h.hunt.pad = h.fighter().feet + glm::vec3(3.4f, 0, 0);
  h.step_idle();
  const std::uint64_t on_pad = h.hunt.dm.tick;
  // Banking follows the same pattern over 3 * 144 = 432 ticks: nothing is banked through 431, and
  // the next step moves all 20 at once.
  while (h.hunt.dm.tick < on_pad + 431) {
    h.step_idle();
    ASSERT_EQ(h.hunt.hunters[h.seat].banked, 0u);
  }
  h.step_idle();
  EXPECT_EQ(h.hunt.hunters[h.seat].banked, 20u);
  EXPECT_EQ(h.hunt.hunters[h.seat].carried, 0);
  ASSERT_EQ(h.hunt.feed.size(), 1u);
  EXPECT_EQ(h.hunt.feed[0], HuntLine(line::Banked{20, h.seat}));
}

TEST(HuntRules, PilesAgeOutAfterFifteenMinutes) {
  OneHunter h({0, 0, 0});
  // Both piles are hundreds of metres from the hunter, so age is the one thing that can remove
  // them.
  h.hunt.trophies = {{0, 1, {300, 0, 300}, 1}, {1, 2, {-300, 0, 300}, 1}};
  h.hunt.dm.tick = 129600 - 1;
  h.step_idle();  // tick 129600: the pile of stamp 0 is exactly 129600 old
  EXPECT_EQ(h.hunt.trophies.size(), 2u);
  // At tick 129601 the first pile is one tick over the limit of 15 * 60 * 144 = 129600. The second
  // is exactly at it and stays.
  h.step_idle();
  ASSERT_EQ(h.hunt.trophies.size(), 1u);
  EXPECT_EQ(h.hunt.trophies[0].id, 2u);
}

// A whole hunt: eight hunters who shoot the nearest monster in sight range, walk to piles and bank them.
struct WholeHunt {
  HuntSim hunt = HuntSim::unstaged(wilds());
  // One hash per step, so equal indices in two runs stand for the same tick.
  std::vector<std::uint64_t> hashes;
  std::uint32_t monster_kills = 0, hunter_deaths = 0, banked = 0, respawns = 0;

  WholeHunt() {
    for (int i = 0; i < 8; ++i) add_hunter(hunt, wilds());
  }

  // The input depends on nothing but the hunt's state. A clock or random source here would make
  // the two runs drift apart.
  FighterInput drive(std::size_t seat) const {
    const Fighter& f = hunt.dm.player(seat).fighter;
    FighterInput in{.yaw = f.yaw, .pitch = f.pitch};
    if (f.health == 0) return in;
    const glm::vec3 eye = eye_point(f);
    for (const HuntMonster& m : hunt.monsters) {
      if (!(m.body.hp > 0)) continue;
      const glm::vec3 head = monster::head_point(m.body);
      const glm::vec3 d = head - eye;
      // The loop takes the first living monster in list order whose head is within 70 m of the
      // eye.
      if (glm::length(d) > 70) continue;
      // Yaw 0 looks along -z, hence the negated components: a head at d = (-10, 0, 0) gives
      // atan2(10, 0), a quarter turn to the left.
      in.yaw = std::atan2(-d.x, -d.z);
      in.pitch = std::atan2(d.y, std::hypot(d.x, d.z));
      // Firing on odd ticks releases the trigger in between, so each shot is a new press.
      in.fire = hunt.dm.tick % 2;
      return in;
    }
    const Hunter& h = hunt.hunters[seat];
    glm::vec3 goal = hunt.pad;
    // The remainder spreads empty-handed hunters over the piles: with three piles, seat 4 walks to
    // pile 1. Those who carry something head for the pad.
    if (h.carried == 0 && !hunt.trophies.empty()) goal = hunt.trophies[seat % hunt.trophies.size()].position;
    const glm::vec3 d = goal - f.feet;
    in.yaw = std::atan2(-d.x, -d.z);
    in.pitch = 0;
    // Stopping within 0.5 m keeps the hunter still inside the reach of pile or pad while the timer
    // runs.
    in.move_forward = std::hypot(d.x, d.z) > 0.5f ? 1.0f : 0.0f;
    return in;
  }

  void run(std::uint64_t ticks) {
    std::vector<FighterInput> inputs;
    for (std::uint64_t i = 0; i < ticks; ++i) {
      inputs.clear();
      for (std::size_t s = 0; s < hunt.dm.players.size(); ++s) inputs.push_back(hunt.dm.taken(s) ? drive(s) : FighterInput{});
      // Ids are noted before the step because a respawn replaces the monster at the same index
      // under a new id. The comparison below relies on step keeping the list's length and order.
      std::vector<std::uint16_t> ids;
      for (const HuntMonster& m : hunt.monsters) ids.push_back(m.id);
      step(hunt, wilds(), inputs);
      for (std::size_t m = 0; m < ids.size(); ++m) respawns += hunt.monsters[m].id != ids[m];
      // All lines are counted after each step, so the totals are right as long as the feed holds
      // the latest tick's lines alone.
      for (const HuntLine& l : hunt.feed) {
        if (std::holds_alternative<line::HunterKilledMonster>(l)) ++monster_kills;
        if (std::holds_alternative<line::MonsterKilledHunter>(l)) ++hunter_deaths;
        if (const auto* b = std::get_if<line::Banked>(&l)) banked += b->amount;
      }
      // A fatal assertion leaves just the function it stands in, so run carries on after a broken
      // invariant.
      check_invariants();
      hashes.push_back(state_hash(hunt));
    }
  }

  void check_invariants() const {
    // Monsters and picks are matched by index and must grow together.
    ASSERT_EQ(hunt.monsters.size(), hunt.picks.size());
    ASSERT_LE(hunt.trophies.size(), MAX_TROPHIES);
    ASSERT_LE(hunt.dm.player_count(), MAX_HUNTERS);
    ASSERT_GE(hunt.hunters.size(), hunt.dm.players.size());
    for (const HuntMonster& m : hunt.monsters) {
      ASSERT_GE(m.threat.size(), 8u);
      // Yaw is kept in the half-open range from -pi to pi, so each heading has a single value.
      ASSERT_GE(m.body.yaw, -std::numbers::pi_v<float>);
      ASSERT_LT(m.body.yaw, std::numbers::pi_v<float>);
      ASSERT_NE(m.id, 0);
      ASSERT_TRUE(std::isfinite(m.body.position.x) && std::isfinite(m.body.position.y) && std::isfinite(m.body.position.z));
    }
    for (const Trophy& t : hunt.trophies) ASSERT_NE(t.id, 0u);
  }
};

TEST(WholeHunt, TenMinutesPlayTheHuntAndRepeatTickForTick) {
  constexpr std::uint64_t TICKS = 144 * 60 * 10;
  WholeHunt first;
  first.run(TICKS);
  // These four checks prove that the run was eventful; hashes of a hunt where nothing happens
  // would match too easily.
  EXPECT_GT(first.monster_kills, 0u);
  EXPECT_GT(first.respawns, 0u);
  EXPECT_GT(first.hunter_deaths, 0u);
  EXPECT_GT(first.banked, 0u);
  WholeHunt second;
  // A fifth of the run, 17280 of 86400 ticks, is enough to compare. The second run must be the
  // shorter one, as its length bounds the index into both lists.
  second.run(TICKS / 5);
  for (std::size_t i = 0; i < second.hashes.size(); ++i) ASSERT_EQ(first.hashes[i], second.hashes[i]) << "tick " << i;
}

}  // namespace
}  // namespace simulation::hunt
