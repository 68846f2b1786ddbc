/*
 * Checks the sniper brain as a chain: a hand-built sight decides which tactics and yes/no
 * questions are offered, the reply is read against what was asked, and the resulting decision
 * steers a simulated fighter. Most tests give the brain no broker, so they need no network; only
 * the late-answer test sends a request, to a fake service. The exact texts and cut-off values are
 * part of what is checked, so rewording a question or moving a limit in the brain fails here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bots/dask/fake_service.h"
#include "game/maps/assembly.h"
#include "bots/sniper_brain/brain.h"
#include "bots/sniper_brain/questions.h"

namespace {

using dask::Json;
using glm::vec3;
using sniper_brain::SniperBrain;
using sniper_brain::Tactic;
using sniper_brain::YesNo;

// Lays the duel out along the z axis so that distances can be read off directly: the bot at z 10
// and the look point at z -20 are 30 m apart, which is where the "30 m" in a later expected text
// comes from. The rival starts unseen, and five rounds in the magazine mean no reload question.
// Tests change single fields from here, so a new default can shift several expectations at once.
bot_driver::BotSight duel_sight() {
  bot_driver::BotSight s;
  s.now = 30.0f;
  s.position = vec3(0.0f, 0.0f, 10.0f);
  s.peek_spot = vec3(0.0f, 0.0f, 0.0f);
  s.hide_spot = vec3(0.0f, 0.0f, 14.0f);
  s.own_spawn = vec3(0.0f, 0.0f, 20.0f);
  s.rival_spawn = vec3(0.0f, 0.0f, -20.0f);
  s.rival_peek_spot = vec3(0.0f, 0.0f, -5.0f);
  s.look_point = vec3(0.0f, 0.0f, -20.0f);
  s.alive = s.rival_alive = s.round_running = true;
  s.magazine = 5;
  s.reserve = 20;
  s.health = 100;
  s.seconds_left = 60.0f;
  s.seconds_elapsed = 30.0f;
  return s;
}

long count_kind(const std::vector<sniper_brain::TacticOption>& options, Tactic kind) {
  return std::count_if(options.begin(), options.end(), [&](const auto& o) { return o.kind == kind; });
}

std::vector<Tactic> kinds(const std::vector<sniper_brain::TacticOption>& options) {
  std::vector<Tactic> out;
  for (const auto& o : options) out.push_back(o.kind);
  return out;
}

// Option order matters here as well as content: Hold is read from the front and Peek from index 1.
// A position 0.71 m from the peek spot (0.5 m on both axes) already counts as being on it, so Peek
// is not offered there and the state names the spot.
TEST(Options, PeekSpotHoldTextAndPositionWord) {
  world::Arena open;
  open.hx = open.hz = 40.0f;
  SniperBrain brain = SniperBrain::create(std::nullopt, "T", 0, 1, false);
  auto s = duel_sight();
  s.position = vec3(0.5f, 0.0f, 0.5f);  // on the peek spot
  auto options = sniper_brain::offered_options(brain, open, nullptr, s);
  EXPECT_EQ(count_kind(options, Tactic::Peek), 0);
  EXPECT_EQ(sniper_brain::state_json(s, 0.0f)["me"]["position"], "peek spot");
  EXPECT_EQ(options.front().description, "Stay here, scoped, and watch the lane toward the rival's usual spot (not seen yet)");
  // With the knife out the Hold text loses the word "scoped", while the rest of the sentence must
  // stay the same.
  s.knife_out = true;
  options = sniper_brain::offered_options(brain, open, nullptr, s);
  EXPECT_EQ(options.front().description, "Stay here and watch the lane toward the rival's usual spot (not seen yet)");
  s.position = vec3(0.0f, 0.0f, 10.0f);
  EXPECT_TRUE(kinds(sniper_brain::offered_options(brain, open, nullptr, s))[1] == Tactic::Peek);
  EXPECT_EQ(sniper_brain::state_json(s, 0.0f)["me"]["position"], "between spots");
  // A bad spot removes the option that leads there.
  brain.bad_spots.push_back(s.peek_spot + vec3(0.9f, 0.0f, 0.0f));
  // The bad spot was recorded 0.9 m from the peek spot, not on it, so the match has to be made by
  // distance; an exact comparison would still offer Peek.
  EXPECT_EQ(count_kind(sniper_brain::offered_options(brain, open, nullptr, s), Tactic::Peek), 0);
}

// Covers the limits that decide whether a question is put at all. Reload needs both a missing
// round and something in reserve: 5 rounds gives no question, 4 with 20 in reserve gives one, and
// 4 with none in reserve gives none.
TEST(Questions, WhichYesNoQuestionsAreAsked) {
  auto s = duel_sight();
  EXPECT_FALSE(sniper_brain::yes_no_questions(s).reload);
  s.magazine = 4;
  EXPECT_TRUE(sniper_brain::yes_no_questions(s).reload);
  s.reserve = 0;
  EXPECT_FALSE(sniper_brain::yes_no_questions(s).reload);

  auto k = duel_sight();
  k.knife_out = true;
  k.target_visible = true;
  // With the knife out, the engage question depends on range with an open upper limit: 24.9 m asks
  // it and exactly 25 m does not. The scope question is left out while the knife is held.
  k.look_point = k.position + vec3(0.0f, 0.0f, -24.9f);
  auto asked = sniper_brain::yes_no_questions(k);
  EXPECT_TRUE(asked.engage);
  EXPECT_TRUE(asked.knife);
  EXPECT_FALSE(asked.scope);
  k.look_point = k.position + vec3(0.0f, 0.0f, -25.0f);
  EXPECT_FALSE(sniper_brain::yes_no_questions(k).engage);

  auto r = duel_sight();
  r.target_visible = true;
  r.rival_reloading = bot_driver::Seen::Yes;
  r.rival_scoped = bot_driver::Seen::Yes;
  // 0.426 is chosen to show rounding to a whole percent: the text must say 43%, where cutting off
  // the decimals would give 42%.
  r.shot_quality = 0.426f;
  const Json q = sniper_brain::questions_json({}, sniper_brain::yes_no_questions(r), r);
  EXPECT_EQ(q["engage"]["instructions"],
            "Take the shot as soon as the crosshair settles? Estimated hit chance 43% at 30 m; the rival is scoped in, "
            "reloading. A miss costs a 1.5 s bolt with the rival alerted.");
  EXPECT_EQ(q["scope"]["instructions"],
            "Scope in now? Scoped, the rifle is precise but you walk at half speed and see a narrow view.");
  EXPECT_EQ(q["tactic"]["type"], "choice");
  EXPECT_EQ(sniper_brain::state_json(r, 0.43f)["rival"].size(), 7u);
  // A rival not seen this round still gets a distance, measured to the usual spot, and the text
  // has to say so to keep it from passing as a sighting.
  EXPECT_EQ(sniper_brain::state_json(duel_sight(), 0.0f)["rival"]["last_seen"], "not this round (distance is to their usual spot)");
}

// An answer counts only if it was asked for and has the right shape. Only Hold and Retreat are on
// offer, so "push" is refused, and engage was not asked, so 0.9 for it stays undecided. A retreat
// at confidence 0.1 is dropped without losing the scope answer beside it. Numbers sent as a string
// or inside an array are ignored.
TEST(Answers, CheckedAgainstTheOptionsOffered) {
  sniper_brain::PendingQuestion p;
  p.options = {{Tactic::Hold, std::nullopt, "h"}, {Tactic::Retreat, vec3(1.0f, 0.0f, 2.0f), "r"}};
  p.asked_scope = p.asked_knife = true;
  // The state at the time of asking shifts the yes/no limits. While scoped, 0.45 is enough to stay
  // scoped and 0.39 is a no; the last check of the test repeats 0.45 unscoped and gets undecided,
  // so a middling answer does not flip the scope.
  p.scoped_at_ask = true;
  p.knife_at_ask = false;
  struct Case {
    const char* answers;
    sniper_brain::Pick pick;
    Tactic kind;
    YesNo scope;
    YesNo knife;
    YesNo engage;
  };
  using sniper_brain::Pick;
  const Case cases[] = {
      {R"({"tactic":{"choice":"retreat","confidence":0.9}})", Pick::TacticWithTarget, Tactic::Retreat, YesNo::Undecided, YesNo::Undecided, YesNo::Undecided},
      {R"({"tactic":{"choice":"hold","confidence":0.9}})", Pick::TacticWithoutTarget, Tactic::Hold, YesNo::Undecided, YesNo::Undecided, YesNo::Undecided},
      {R"({"tactic":{"choice":"push","confidence":0.9}})", Pick::None, Tactic::Hold, YesNo::Undecided, YesNo::Undecided, YesNo::Undecided},
      {R"({"tactic":{"choice":"retreat","confidence":0.1},"scope":{"noul":0.45}})", Pick::NoTactic, Tactic::Hold, YesNo::Yes, YesNo::Undecided, YesNo::Undecided},
      {R"({"scope":{"noul":0.39},"knife":{"noul":0.7}})", Pick::NoTactic, Tactic::Hold, YesNo::No, YesNo::Yes, YesNo::Undecided},
      {R"({"knife":{"noul":0.1},"engage":{"noul":0.9}})", Pick::NoTactic, Tactic::Hold, YesNo::Undecided, YesNo::No, YesNo::Undecided},
      {R"({"scope":{"noul":"0.9"},"knife":[0.9]})", Pick::None, Tactic::Hold, YesNo::Undecided, YesNo::Undecided, YesNo::Undecided},
  };
  for (const Case& c : cases) {
    const auto read = sniper_brain::read_answers(p, Json::parse(c.answers), 5.0f);
    EXPECT_EQ(read.decision.pick, c.pick) << c.answers;
    // The kind is compared only when a tactic was picked; in the other rows Hold is just a filler
    // for the table.
    if (c.pick == Pick::TacticWithTarget || c.pick == Pick::TacticWithoutTarget) {
      EXPECT_EQ(read.decision.kind, c.kind) << c.answers;
    }
    EXPECT_EQ(read.decision.scope, c.scope) << c.answers;
    EXPECT_EQ(read.decision.knife, c.knife) << c.answers;
    EXPECT_EQ(read.decision.engage, c.engage) << c.answers;
  }
  p.scoped_at_ask = false;
  EXPECT_EQ(sniper_brain::read_answers(p, Json::parse(R"({"scope":{"noul":0.45}})"), 0.0f).decision.scope, YesNo::Undecided);
}

TEST(Answers, LateAnswerCountedButNotUsed) {
  fake::Service service;
  // The reply names an offered tactic at full confidence, so its age is the only thing left that
  // can keep it from being used.
  service.set(fake::answer_with([](const std::string&) { return R"({"answers":{"tactic":{"choice":"hold","confidence":1}}})"; }));
  // The two delays sit on either side of a 2 s age limit. With the question asked at 10.0, taking
  // the answer at 11.9 uses it and at 12.1 does not, yet both are counted and both clear the
  // pending question, leaving the brain free to ask again.
  for (const float delay : {1.9f, 2.1f}) {
    SniperBrain brain = SniperBrain::create(dask::Broker::spawn(service.url(), "k"), "T", 0, 1, true);
    sniper_brain::PendingQuestion p;
    p.options = {{Tactic::Hold, std::nullopt, "h"}};
    p.tag = 9;
    p.asked_at = 10.0f;
    brain.pending = p;
    // The tag 9 is the same one stored in the pending question, which ties the reply to it.
    ASSERT_TRUE(brain.broker->ask(dask::request_body(Json::object(), Json::object()), 9));
    // Polls in real time for at most 500 waits of 2 ms, about a second, so a stuck exchange fails
    // the checks below instead of hanging the test. The age of the answer comes from the simulated
    // time passed to take_answers, not from this wait.
    for (int i = 0; i < 500 && brain.broker->in_flight() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sniper_brain::take_answers(brain, 10.0f + delay);
    EXPECT_EQ(brain.counters.answered, 1u);
    EXPECT_FALSE(brain.pending);
    EXPECT_EQ(brain.last_answer_time.has_value(), delay < 2.0f) << delay;
  }
}

TEST(Cover, SecondSpotAtLeastThreeMetresFromTheFirst) {
  world::Arena a;
  a.hx = a.hz = 40.0f;
  // Three boxes 1 m wide and 2 m high stand in a row at z 5, between the bot at z 15 and the look
  // point at z -20. The expected spots lie a little further out in x than the box centres, as on
  // lines drawn from the look point at x 0 through the boxes.
  for (const float x : {5.0f, 7.5f, 13.0f}) a.boxes.push_back({vec3(x - 0.5f, 0.0f, 4.5f), vec3(x + 0.5f, 2.0f, 5.5f), false});
  auto s = duel_sight();
  s.position = vec3(8.0f, 0.0f, 15.0f);
  const auto spots = sniper_brain::cover_spots(a, nullptr, s);
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_NEAR(spots[0].x, 7.85f, 0.05f);  // behind the middle box, the nearest candidate
  EXPECT_NEAR(spots[1].x, 13.59f, 0.05f);  // the box at 5 m is within 3 m of the first and skipped
}

TEST(Brain, DrawsAndResets) {
  // Draws must repeat for equal arguments so that a match can be replayed from its seed, while a
  // change of the second argument alone changes the result. A time of -5 draws the same as 0, so
  // negative times are clamped.
  EXPECT_EQ(sniper_brain::brain_draw(1, 0, 3.0f, 7), sniper_brain::brain_draw(1, 0, 3.0f, 7));
  EXPECT_NE(sniper_brain::brain_draw(1, 0, 3.0f, 7), sniper_brain::brain_draw(1, 1, 3.0f, 7));
  EXPECT_EQ(sniper_brain::brain_draw(1, 0, -5.0f, 7), sniper_brain::brain_draw(1, 0, 0.0f, 7));
  SniperBrain brain = SniperBrain::create(std::nullopt, "T", 0, 1, false);
  brain.tactic = Tactic::Push;
  brain.reset();
  EXPECT_EQ(brain.tactic, Tactic::Peek);
  EXPECT_FLOAT_EQ(brain.tactic_duration, 3.0f);
  // Starting a round replaces the fixed 3 s of a reset with a length from 2.5 s up to, but not
  // including, 4.5 s.
  brain.start_round(12.0f);
  EXPECT_GE(brain.tactic_duration, 2.5f);
  EXPECT_LT(brain.tactic_duration, 4.5f);
}

// A decision is checked against the present state each time it is used, not only when it arrives.
// With the rival dead, Push is passed over although the intent is still marked as coming from an
// answer. The second call, with the rival revived, follows the same stored decision, so the first
// must not have erased it.
TEST(Brain, AnswerPickingPushWhileTheRivalIsDeadLeavesTheScript) {
  const world::Arena arena = maps::build_arena(MapId::TheLock);
  simulation::Simulation sim = simulation::Simulation::create(arena, false, MapId::TheLock);
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = 80.0f;
  sim.elapsed = 10.0f;
  sim.fighters[1].health = 0;
  SniperBrain brain = SniperBrain::create(std::nullopt, "T", 0, 1, false);
  brain.decision.pick = sniper_brain::Pick::TacticWithTarget;
  brain.decision.kind = Tactic::Push;
  brain.decision.target = vec3(50.0f, 0.0f, 50.0f);
  // The answer is half a second old against an elapsed time of 10, recent enough to be followed in
  // both calls below.
  brain.decision.answer_time = 9.5f;
  brain.last_answer_time = 9.5f;
  brain.last_time = 10.0f;
  const auto thought = brain.think(sim, arena, nullptr, 0.002f, false, false);
  EXPECT_NE(thought.intent.tactic, static_cast<std::uint8_t>(Tactic::Push));
  EXPECT_TRUE(thought.intent.from_answer);
  sim.fighters[1].health = 100;
  const auto alive = brain.think(sim, arena, nullptr, 0.002f, false, false);
  EXPECT_EQ(alive.intent.tactic, static_cast<std::uint8_t>(Tactic::Push));
  EXPECT_EQ(alive.intent.goal, vec3(50.0f, 0.0f, 50.0f));
}

}  // namespace
