/*
 * Follows a wreck from its burst to its removal: the seeded draws, the throw, the wait for a kit,
 * the tumble and the sinking. WreckWorld runs the whole plugin, where a burst first asks for its
 * skin's kit and throws its pieces once that kit exists. OneHull and Stepper leave the plugin out
 * and drive spawn_wreck and tumble alone, so that single numbers can be checked. The seed decides
 * the throw, so expected values can be computed from the stream's first draws.
 */
#include <gtest/gtest.h>

#include "engine/ecs/command_queue.h"

#include "world.h"

namespace {

using wreck::Piece;
using wreck::PieceKind;

// These two draws are the base of the speeds expected of the single hull below. The tolerance
// admits a difference of one float step, about 6e-8 at this size.
TEST(WreckScatter, TheStreamOfSeedZeroStartsWithTheKnownDraws) {
  pyro::Stream stream = wreck::wreck_stream(0);
  EXPECT_NEAR(stream.uniform(), 0.8900723f, 1e-7f);
  EXPECT_NEAR(stream.uniform(), 0.5489870f, 1e-7f);
}

// A kit of one hull template at the model's origin, and the wreck it throws.
struct OneHull {
  ecs::World world;
  ecs::CommandQueue queue;
  engine::Assets assets;
  wreck::ModelKit kit;
  // The template has no parts, so nothing is there to draw, and its zero offset gives it no
  // sideways direction to fly in.
  OneHull() { kit.pieces.push_back(wreck::PieceTemplate{{}, glm::vec3(0.0f), 0.05f, PieceKind::Hull}); }
  Piece throw_one(const pyro::Burst::DroneDown& burst) {
    ecs::Commands commands(world, queue);
    wreck::spawn_wreck(commands, &assets, kit, burst);
    // Commands are only queued until here; a query before the apply would find no piece.
    queue.apply(world);
    std::optional<Piece> out;
    world.query<const Piece>().each([&](const Piece& p) { out = p; });
    return *out;
  }
};

TEST(WreckScatter, AHullAtTheOriginFliesStraightUpAtTheSeedsSpeeds) {
  OneHull one;
  const Piece p = one.throw_one(std::get<pyro::Burst::DroneDown>(test::drone_down(0).value));
  // The first draw sets the outward speed, 0.15 + 0.3115 = 0.4615, and the second the upward
  // speed, 0.8 + 0.3843 = 1.1843. Together they give a vertical speed of about 1.6458.
  const float outward = 0.15f + 0.35f * 0.8900723f, upward = 0.8f + 0.7f * 0.5489870f;
  EXPECT_NEAR(outward, 0.4615f, 1e-4f);
  EXPECT_NEAR(upward, 1.1843f, 1e-4f);
  EXPECT_NEAR(p.velocity.y, outward + upward, 1e-5f);  // the outward direction is straight up
  // Sideways drift may reach 0.35 of the outward speed, here about 0.16.
  EXPECT_LE(glm::length(glm::vec2(p.velocity.x, p.velocity.z)), 0.35f * outward + 1e-5f);
  // The burn time varies by a fifth about 6.5 s, so it lies between 5.2 and 7.8 s.
  EXPECT_GE(p.burn_total, 6.5f * 0.8f);
  EXPECT_LE(p.burn_total, 6.5f * 1.2f);
  EXPECT_EQ(p.burn_left, p.burn_total);
  EXPECT_LT(p.next_puff, 0.09f);
  EXPECT_EQ(one.world.query<const wreck::Firelight>().count(), 1u);
}

TEST(WreckScatter, OneBurstAlwaysThrowsTheSameWreck) {
  test::WreckWorld a, b;
  for (test::WreckWorld* w : {&a, &b}) {
    w->load(0, test::drone_scene());
    pyro::Burst::DroneDown d = std::get<pyro::Burst::DroneDown>(test::drone_down(77, glm::vec3(1, 3, -2)).value);
    d.velocity = glm::vec3(2, 0, 1);
    d.scale = 1.3f;
    d.rotation = glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
    w->send(pyro::Burst{d});
    w->frames(2);  // the first frame asks for the kit, the second throws the wreck
  }
  // Both worlds spawn in the same order, so pieces can be paired by index and compared exactly,
  // without a tolerance.
  const std::vector<Piece> pa = a.pieces(), pb = b.pieces();
  ASSERT_EQ(pa.size(), 9u);
  ASSERT_EQ(pb.size(), 9u);
  for (std::size_t i = 0; i < pa.size(); ++i) {
    EXPECT_EQ(pa[i].velocity, pb[i].velocity) << i;
    EXPECT_EQ(pa[i].spin, pb[i].spin) << i;
    EXPECT_EQ(pa[i].burn_total, pb[i].burn_total) << i;
    EXPECT_EQ(pa[i].seed, pb[i].seed) << i;
  }
  std::vector<float> phases[2];
  a.world().query<const wreck::Firelight>().each([&](const wreck::Firelight& f) { phases[0].push_back(f.phase); });
  b.world().query<const wreck::Firelight>().each([&](const wreck::Firelight& f) { phases[1].push_back(f.phase); });
  EXPECT_EQ(phases[0], phases[1]);
  // Rotors never burn; only the hull carries the wreck's glow copies.
  for (const Piece& p : pa) {
    if (p.kind == PieceKind::Rotor) EXPECT_EQ(p.burn_total, 0.0f);
    EXPECT_EQ(p.glow.empty(), p.kind != PieceKind::Hull);
  }
}

TEST(WreckScatter, BurstsWaitForTheirKitAndANinthWaitingOneIsDropped) {
  test::WreckWorld w;
  // All nine bursts arrive before the first frame, for a skin whose model is not loaded.
  for (std::uint64_t s = 0; s < 9; ++s) w.send(test::drone_down(s, glm::vec3(0, 2, 0), 1));
  w.frames(1);
  EXPECT_TRUE(w.kit().wanted[1]);
  EXPECT_EQ(w.kit().pending.size(), wreck::kMaxPending);
  EXPECT_EQ(w.count<Piece>(), 0u);
  w.frames(3);  // the model still is not there: they keep waiting, none is lost
  EXPECT_EQ(w.kit().pending.size(), wreck::kMaxPending);
  w.load(1, test::drone_scene());
  // One frame is enough here: the kit was already asked for, so it is cut and all eight waiting
  // bursts are thrown at once, 72 pieces.
  w.frames(1);
  EXPECT_TRUE(w.kit().pending.empty());
  EXPECT_EQ(w.count<Piece>(), 8u * 9u);
}

TEST(WreckScatter, OtherBurstsMakeNoWreck) {
  test::WreckWorld w;
  w.load(0, test::drone_scene());
  w.send(pyro::Burst{pyro::Burst::Blast{glm::vec3(0.0f), 3}});
  w.send(pyro::Burst{pyro::Burst::HullHit{}});
  w.frames(2);
  EXPECT_EQ(w.count<Piece>(), 0u);
  // A loaded scene does not by itself ask for a kit; no drone went down, so the skin stays
  // unwanted.
  EXPECT_FALSE(w.kit().wanted[0]);
}

TEST(WreckTumble, ADronesPiecesSettleSinkAndAreGoneBy14AndAHalfSeconds) {
  test::WreckWorld w;
  w.load(0, test::drone_scene());
  w.send(test::drone_down(5, glm::vec3(0.0f, 1.5f, 0.0f)));
  w.frames(2);
  ASSERT_EQ(w.count<Piece>(), 9u);
  w.frames(60 * 12);  // 12 s: everything lies on the floor (no arena: the plane y = 0)
  for (const Piece& p : w.pieces()) EXPECT_TRUE(p.resting) << static_cast<int>(p.kind);
  std::vector<float> rests;
  w.world().query<const Piece, const math::Transform>().each([&](const Piece& p, const math::Transform& at) {
    EXPECT_NEAR(at.translation.y, p.rest, 1e-5f);
    rests.push_back(p.rest);
  });
  // This makes 862 frames since the burst, or 14.37 s. The 12 frames that follow bring it to 874,
  // or 14.57 s, past the end at 14.5 s.
  w.frames(60 * 2 + 20);  // 14.33 s: sinking, all below their rest heights
  w.world().query<const Piece, const math::Transform>().each([&](const Piece& p, const math::Transform& at) { EXPECT_LT(at.translation.y, p.rest); });
  w.frames(12);
  EXPECT_EQ(w.count<Piece>(), 0u);
  EXPECT_EQ(w.count<wreck::Firelight>(), 0u);
  EXPECT_EQ(w.count<engine::Mesh3d>(), 0u);  // the parts went with their pieces
}

TEST(WreckTumble, AMenuClearsEveryPiece) {
  test::WreckWorld w;
  w.load(0, test::drone_scene());
  w.send(test::drone_down(1));
  w.send(test::drone_down(2, glm::vec3(3, 2, 0)));
  // Ten frames are enough to cut the kit and throw both wrecks, and far too few for any piece to
  // end by age.
  w.frames(10);
  ASSERT_EQ(w.count<Piece>(), 18u);
  w.world().resource_mut<view::ViewState>().bypass().menu_open = true;
  w.frames(1);
  EXPECT_EQ(w.count<Piece>(), 0u);
  EXPECT_EQ(w.count<engine::Mesh3d>(), 0u);
}

// One piece stepped by tumble alone, in a world of its own.
struct Stepper {
  ecs::World world;
  ecs::Entity piece;
  explicit Stepper(Piece p, glm::vec3 at) {
    // The clock is a resource that step advances by hand, as no app runs here.
    world.insert_resource(ecs::Time{});
    math::Transform t;
    t.translation = at;
    piece = world.spawn(std::move(p), t);
  }
  // Without an arena the floor is the plane y = 0. An arena given once is copied into the world
  // and stays for later steps.
  void step(float seconds, const world::Arena* arena = nullptr) {
    world.resource_mut<ecs::Time>().bypass().advance(std::chrono::duration_cast<ecs::Duration>(std::chrono::duration<float>(seconds)));
    if (arena) world.insert_resource(*arena);
    ecs::run_once(world, wreck::tumble);
  }
  const Piece& get() { return *world.get<Piece>(piece); }
  const math::Transform& at() { return *world.get<math::Transform>(piece); }
};

TEST(WreckTumble, LandingSlowlyComesToRestAndMovingUpIsLiftedWithoutBouncing) {
  Piece slow;
  slow.rest = 0.05f;
  // In numbers, 0.186² + 0.15² is about 0.057, so the piece stops instead of bouncing on.
  slow.velocity = glm::vec3(0.3f, -0.5f, 0.0f);  // after the bounce: (0.186, ~0.15): squared speed under 0.09
  slow.spin = glm::vec3(0, 4, 0);
  Stepper a(slow, glm::vec3(0.0f, 0.051f, 0.0f));
  a.step(0.016f);
  EXPECT_TRUE(a.get().resting);
  EXPECT_EQ(a.get().velocity, glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(a.at().translation.y, 0.05f);
  // The piece had a spin of 4 about y, so an unchanged rotation shows that a resting piece is no
  // longer turned.
  const glm::quat still = a.at().rotation;
  a.step(0.016f);
  EXPECT_EQ(a.at().rotation, still);

  Piece rising;
  rising.rest = 0.05f;
  rising.velocity = glm::vec3(0.0f, 3.0f, 0.0f);
  // In one step it climbs 0.048 to about -0.152, still below its rest height, so it is set to 0.05
  // while its upward speed is kept.
  Stepper b(rising, glm::vec3(0.0f, -0.2f, 0.0f));
  b.step(0.016f);
  EXPECT_FLOAT_EQ(b.at().translation.y, 0.05f);
  EXPECT_GT(b.get().velocity.y, 0.0f);  // lifted, not reversed
  EXPECT_FALSE(b.get().resting);
}

TEST(WreckTumble, AFrameIsCappedAtAFiftiethSecondAndWallsTurnPiecesBack) {
  Piece p;
  p.rest = 0.05f;
  p.velocity = glm::vec3(10.0f, 0.0f, 0.0f);
  Stepper free(p, glm::vec3(0.0f, 5.0f, 0.0f));
  // A frame of 0.2 s counts as 0.05 s, a twentieth of a second. Drag comes off the speed before
  // the move: 10 * 0.9875 * 0.05 = 0.49375.
  free.step(0.2f);
  EXPECT_FLOAT_EQ(free.get().age, 0.05f);
  EXPECT_NEAR(free.at().translation.x, 10.0f * (1.0f - 0.25f * 0.05f) * 0.05f, 1e-5f);

  world::Arena arena;
  // The near face stands at x = 0.3, within the 0.49 the piece would otherwise cover; less its
  // rest of 0.05, it stops at 0.25.
  arena.boxes.push_back(world::ColliderBox{glm::vec3(0.3f, 0.0f, -1.0f), glm::vec3(1.0f, 10.0f, 1.0f)});
  Stepper walled(p, glm::vec3(0.0f, 5.0f, 0.0f));
  walled.step(0.05f, &arena);
  EXPECT_NEAR(walled.at().translation.x, 0.25f, 1e-4f);  // stopped its rest short of the wall
  EXPECT_LT(walled.get().velocity.x, 0.0f);
}

}  // namespace
