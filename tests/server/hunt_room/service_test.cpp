/*
 * Checks how the hunt room works with the service that decides for its monsters: what a question
 * tells it, how answers become picks, and what late, broken or missing answers do. The whole-room
 * tests run the real broker client against a fake service, so replies come in beside the ticks and
 * in real time. The others call the functions of monster_ai directly, with inputs made by hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "bots/dask/fake_service.h"
#include "server/hunt_room/first_legal.h"
#include "server/hunt_room/room.h"

namespace hunt_room {
namespace {

using namespace std::chrono_literals;
using simulation::hunt::MonsterAction;
using simulation::hunt::PickState;

// A hunter behind a wall that hides its chest but not its eye is in the monster's sight; a taller wall hides it.
TEST(HuntService, HuntersAreInSightByTheirEye) {
  world::Arena arena;
  arena.hx = 300;
  arena.hz = 300;
  simulation::hunt::HuntSim hunt = simulation::hunt::empty_hunt({glm::vec3(0.0f)});
  simulation::hunt::spawn_monster_facing(hunt, arena, MonsterKind::Strider, glm::vec3(0, 0, -40), 0, 0);
  const std::size_t seat = *simulation::hunt::add_hunter(hunt, arena);
  hunt.dm.player(seat).fighter.feet = glm::vec3(0.0f);
  const glm::vec3 head = simulation::monster::head_point(hunt.monsters[0].body);
  // The height of the line from the head to a point 1.x m above the hunter, half a metre before the hunter.
  const auto at_wall = [&](float height) { return height + (head.y - height) * 0.5f / 40.0f; };
  // The first wall ends midway between the lines of sight to 1.25 m and to 1.6256 m, so it covers
  // the chest and leaves the eye free; the second ends 0.1 m above the line to the eye.
  for (const auto& [top, seen] : {std::pair{(at_wall(1.25f) + at_wall(1.6256f)) / 2, true}, std::pair{at_wall(1.6256f) + 0.1f, false}}) {
    arena.boxes = {world::ColliderBox{glm::vec3(-1, 0, -0.6f), glm::vec3(1, top, -0.4f)}};
    const nlohmann::json entries = monster_ai::seen_hunters_next(hunt, 0, {seat}, arena);
    // The hunter is listed behind either wall; only in_sight changes.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["in_sight"], seen) << "wall top " << top;
  }
}

TEST(HuntService, FirstLegalActionHoldsBothMonstersResting) {
  fake::Service service;
  service.set(fake::answer_with(first_legal));
  HuntRoom room = make_room(0, false);
  room.commander.client = dask::Broker::spawn(service.url(), "secret");
  ASSERT_TRUE(room.commander.client.has_value());
  const std::size_t human = *admit_hunter(room);
  handle_event(room, network_deathmatch::Joined{"WATCHER", human, OutfitId::Vanguard});
  std::uint64_t resting_ticks = 0, counted = 0;
  for (int i = 0; i < 144 * 30; ++i) {
    tick(room);
    // The ticks run as fast as they can, while the service answers in real time. Waiting for the
    // open questions on each 36th tick keeps the 30 seconds of play from being over before the
    // answers are in.
    if (room.hunt.dm.tick % 36 == 0) {
      const auto end = std::chrono::steady_clock::now() + 10s;
      while (room.commander.client->in_flight() != 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
      }
    }
    if (i < 144 * 5) continue;  // the first answers arrive
    for (const auto& m : room.hunt.monsters) {
      ++counted;
      resting_ticks += m.body.clip == simulation::monster::resting_clip(m.body.kind) ? 1 : 0;
    }
  }
  EXPECT_GT(room.commander.answered, 50u);
  EXPECT_GT(room.commander.picks_sent, 50u);
  EXPECT_EQ(room.commander.failed, 0u);
  EXPECT_EQ(resting_ticks, counted);
  const std::string request = service.requests().front();
  EXPECT_NE(request.find("Authorization: Bearer secret"), std::string::npos);
  EXPECT_NE(request.find(R"("legal_actions":)"), std::string::npos);
  EXPECT_NE(request.find(R"("hunters":[)"), std::string::npos);
}

TEST(HuntService, ThirtyRealSecondsOfAGoodLateGarbledAndAbsentService) {
  fake::Service service;
  auto count = std::make_shared<std::atomic<std::uint64_t>>(0);
  const fake::Behaviour good = fake::answer_with(first_legal);
  const fake::Behaviour behaviours[4] = {
      good, fake::late(2500ms, good),
      fake::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 5\r\n\r\n{{{{{"),
      fake::close_early()};
  // Requests take the four behaviours in turn: the first is answered well, the second 2.5 s late,
  // the third with a body that is not JSON, the fourth is cut off, and the fifth is answered well
  // again.
  service.set([count, behaviours](int fd, const std::string& body) { behaviours[(*count)++ % 4](fd, body); });
  auto room = std::make_unique<HuntRoom>(make_room(3, false));
  room->commander.client = dask::Broker::spawn(service.url(), "secret");
  const std::size_t human = *admit_hunter(*room);
  handle_event(*room, network_deathmatch::Joined{"WATCHER", human, OutfitId::Vanguard});
  const auto start = std::chrono::steady_clock::now();
  auto next = start;
  while (std::chrono::steady_clock::now() - start < 30s) {
    tick(*room);
    ASSERT_EQ(room->hunt.picks.size(), room->hunt.monsters.size());
    for (const auto& m : room->hunt.monsters) ASSERT_TRUE(m.body.yaw >= -3.1416f && m.body.yaw < 3.1416f);
    // The time of the next tick is added up from the start, not taken from now, so one late
    // wake-up does not slow the pace of 144 ticks a second.
    next += std::chrono::nanoseconds(6944444);
    std::this_thread::sleep_until(next);
  }
  EXPECT_GT(room->commander.answered, 0u);
  EXPECT_GT(room->commander.failed, 0u);
  EXPECT_GT(room->commander.picks_sent, 0u);
  // A room that stops never waits on a silent service past the client's deadline.
  const auto stopping = std::chrono::steady_clock::now();
  room.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 3s);
}

TEST(HuntService, SeatsAsTheServiceWritesThem) {
  struct Row {
    std::string text;
    std::optional<std::uint64_t> seat;
  };
  // The whole text must be a number from 0 up, with one leading plus allowed; the last row is more
  // than 64 bits can hold.
  const std::vector<Row> rows = {{"+3", 3}, {"3", 3}, {"", std::nullopt}, {"+", std::nullopt}, {"3.0", std::nullopt},
                                 {"-1", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const Row& r : rows) EXPECT_EQ(monster_ai::read_seat(r.text), r.seat) << r.text;
}

TEST(HuntService, AnswersAreFreshFor288TicksAndTargetsMustBeOffered) {
  for (const auto& [age, applied] : std::array<std::pair<std::uint64_t, bool>, 2>{{{288, true}, {289, false}}}) {
    HuntRoom room = make_room(0, false);
    const std::size_t seat = *admit_hunter(room);
    monster_ai::Commander c;
    // Question 7 was asked at tick 100 for the first monster, with two actions and one seat on
    // offer. At tick 388 its answer still counts; at 389 it is too old, so it leaves the list and
    // is counted as answered but makes no pick.
    c.in_flight.push_back({{MonsterAction::Idle, MonsterAction::Walk}, {seat}, 7, 100, room.hunt.monsters[0].id});
    dask::Answer answer{7, dask::Success{"dask-latest", nlohmann::json::parse(R"({"action":{"choice":"walk","confidence":0.9},"target":{"choice":"5","confidence":0.9}})"), 1}};
    monster_ai::take_answer(c, room.hunt, answer, 100 + age);
    EXPECT_EQ(c.answered, 1u);
    EXPECT_TRUE(c.in_flight.empty());
    EXPECT_EQ(room.hunt.picks[0].state, applied ? PickState::Action : PickState::None) << age;  // seat 5 not offered
    // The life of a pick runs from the tick its answer is taken, not from the tick of the
    // question.
    if (applied) { EXPECT_EQ(room.hunt.picks[0].expires, 100 + age + monster_ai::PICK_TICKS); }
    // An answer to a question no longer in flight is ignored; a failure only counts.
    monster_ai::take_answer(c, room.hunt, answer, 100 + age);
    EXPECT_EQ(c.answered, 1u);
    // No question 9 is in flight, yet its failure is counted.
    monster_ai::take_answer(c, room.hunt, dask::Answer{9, std::string("timed out")}, 100 + age);
    EXPECT_EQ(c.failed, 1u);
  }
}

}  // namespace
}  // namespace hunt_room
