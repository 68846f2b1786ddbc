/*
 * Checks the fire, smoke, glow and light of burning wreck pieces. Most tests build one piece and
 * step it through Fire, which ages it, calls burn_piece, applies the queued spawns and returns the
 * new sprites. Heat is burn_left over burn_total; it decides whether fire appears and how strong
 * the light is, while next_puff times the emissions and seed drives their randomness. The last
 * test runs whole wrecks in a WreckWorld and counts the live materials.
 */
#include <gtest/gtest.h>

#include "client/wreck/burn.h"
#include "engine/ecs/command_queue.h"
#include "world.h"

namespace {

using wreck::Piece;
using wreck::PieceKind;

// The pyro assets in a world, and one piece burnt frame by frame.
struct Fire {
  ecs::World world;
  ecs::CommandQueue queue;
  // The assets go in before pyro::setup runs, and setup in turn provides the PyroAssets that
  // pyro() reads.
  Fire() {
    world.insert_resource(engine::Assets{});
    ecs::run_once(world, pyro::setup);
  }
  const pyro::PyroAssets& pyro() { return world.resource<pyro::PyroAssets>(); }
  render::Store<render::StandardMaterial>& materials() { return world.resource_mut<engine::Assets>().bypass().materials; }
  // Burns the piece for `frames` frames of `dt`; returns the sprites it gave off.
  std::vector<pyro::Particle> burn(Piece& piece, int frames, float dt) {
    // Sprites from earlier calls stay in the world, since nothing here removes them. New ones are
    // told apart by position alone, which relies on the query returning sprites in the order they
    // were spawned.
    const std::size_t before = sprites().size();
    for (int i = 0; i < frames; ++i) {
      ecs::Commands commands(world, queue);
      // The age is advanced here, before the call, so burn_piece sees the age at the end of the
      // frame.
      piece.age += std::min(dt, wreck::kMaxStep);
      wreck::burn_piece(commands, pyro(), materials(), piece, glm::vec3(0.0f, 1.0f, 0.0f), std::min(dt, wreck::kMaxStep));
      // Applied every frame: spawned sprites are only queued until then, and the query would miss
      // them.
      queue.apply(world);
    }
    std::vector<pyro::Particle> all = sprites();
    return std::vector<pyro::Particle>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }
  std::vector<pyro::Particle> sprites() {
    std::vector<pyro::Particle> out;
    world.query<const pyro::Particle>().each([&](const pyro::Particle& p) {
      if (p.life < 100.0f) out.push_back(p);  // not the permanent pilot sprite
    });
    return out;
  }
};

std::size_t of_kind(const std::vector<pyro::Particle>& sprites, std::uint8_t kind) {
  return static_cast<std::size_t>(std::count_if(sprites.begin(), sprites.end(), [&](const pyro::Particle& p) { return p.kind == kind; }));
}

// The fixed seed makes every run give the same sprites.
Piece burning(PieceKind kind, float left, float total) {
  Piece p;
  p.kind = kind;
  p.burn_left = left;
  p.burn_total = total;
  p.seed = 42;
  return p;
}

TEST(WreckBurn, FireNeedsMoreHeatThanAFifteenthEveryEmissionSmokes) {
  Fire fire;
  Piece cool = burning(PieceKind::Hub, 0.15f * 2.0f, 2.0f);  // heat exactly 0.15
  // A step of zero leaves burn_left untouched, so the heat is exactly 0.15 when it is tested. The
  // threshold itself gives no fire; the heat has to be above it.
  const std::vector<pyro::Particle> a = fire.burn(cool, 1, 0.0f);
  EXPECT_EQ(of_kind(a, pyro::FIRE), 0u);
  EXPECT_EQ(of_kind(a, pyro::SMOKE), 1u);
  Piece hot = burning(PieceKind::Hull, 6.5f, 6.5f);
  const std::vector<pyro::Particle> b = fire.burn(hot, 1, 0.0f);
  EXPECT_EQ(of_kind(b, pyro::FIRE), 1u);
  EXPECT_EQ(of_kind(b, pyro::SMOKE), 1u);
  // Leaves room for one more sprite, such as an ember, beside the fire and the smoke.
  EXPECT_LE(b.size(), 3u);
}

TEST(WreckBurn, AColdHullSmokesEveryNearlyHalfSecondUntilElevenSeconds) {
  Fire fire;
  Piece hull = burning(PieceKind::Hull, 0.0f, 6.5f);
  hull.age = 9.0f;
  hull.next_puff = 0.0f;
  const std::vector<pyro::Particle> before = fire.burn(hull, 100, 0.019f);  // 1.9 s, until the age of 10.9 s
  EXPECT_EQ(of_kind(before, pyro::FIRE), 0u);
  EXPECT_EQ(of_kind(before, pyro::EMBER), 0u);
  // 1.9 / 0.45 is about 4.2, so four or five puffs pass.
  EXPECT_NEAR(static_cast<float>(before.size()), 1.9f / 0.45f, 1.0f);
  EXPECT_EQ(before.size(), of_kind(before, pyro::SMOKE));
  // Six frames take the age from 10.9 to about 11.01 s. A puff may still come on the way, so this
  // result is not checked; only the frames after it must be empty.
  fire.burn(hull, 6, 0.019f);  // past 11 s
  EXPECT_TRUE(fire.burn(hull, 60, 0.019f).empty());
}

TEST(WreckBurn, AHubStopsTheFrameAfterItsFireIsOutAndRotorsNeverBurn) {
  Fire fire;
  Piece hub = burning(PieceKind::Hub, 0.03f, 2.6f);
  fire.burn(hub, 1, 0.05f);  // burn_left reaches 0 within this frame
  // 0.03 less a step of 0.05 stops at zero and does not go negative.
  EXPECT_EQ(hub.burn_left, 0.0f);
  EXPECT_TRUE(fire.burn(hub, 60, 0.05f).empty());
  Piece rotor = burning(PieceKind::Rotor, 0.0f, 0.0f);
  EXPECT_TRUE(fire.burn(rotor, 60, 0.05f).empty());
}

TEST(WreckBurn, OneSeedGivesOneSequenceAdvancingOncePerEmission) {
  Fire a, b;
  // The second piece is a copy with the same seed, burnt in a world of its own, so equal sprites
  // show that the sequence depends on the piece alone.
  Piece pa = burning(PieceKind::Hull, 6.5f, 6.5f), pb = pa;
  const std::vector<pyro::Particle> sa = a.burn(pa, 30, 0.016f), sb = b.burn(pb, 30, 0.016f);
  ASSERT_EQ(sa.size(), sb.size());
  for (std::size_t i = 0; i < sa.size(); ++i) {
    EXPECT_EQ(sa[i].velocity, sb[i].velocity) << i;
    EXPECT_EQ(sa[i].seed, sb[i].seed) << i;
  }
  Piece p = burning(PieceKind::Hull, 6.5f, 6.5f);
  p.next_puff = 0.5f;
  const std::uint64_t seed = p.seed;
  a.burn(p, 10, 0.016f);  // no emission due yet: the seed stays
  EXPECT_EQ(p.seed, seed);
  // 35 frames of 0.016 s make 0.56 s in all, just past the 0.5 s wait, so exactly one emission
  // falls due.
  a.burn(p, 25, 0.016f);
  EXPECT_EQ(p.seed, seed + 0x9e3779b97f4a7c15ull);  // one emission
}

TEST(WreckBurn, ALongFrameCountsAsAFiftiethOfASecond) {
  Fire fire;
  Piece p = burning(PieceKind::Hull, 6.5f, 6.5f);
  p.next_puff = 1.0f;
  fire.burn(p, 1, 0.3f);
  // The 0.3 s frame is cut to kMaxStep, 0.05 s, so 6.5 becomes 6.45 and the wait drops from 1.0 to
  // 0.95.
  EXPECT_FLOAT_EQ(p.burn_left, 6.45f);
  EXPECT_FLOAT_EQ(p.next_puff, 0.95f);
}

TEST(WreckBurn, TheGlowFadesByTheSquareOfTheAgeAndIsLetGoAtTwoSeconds) {
  Fire fire;
  Piece p = burning(PieceKind::Hull, 6.5f, 6.5f);
  // Puts the next emission far off, so that only the glow changes.
  p.next_puff = 100.0f;
  p.glow.push_back(fire.materials().add_strong(render::StandardMaterial{}));
  const render::Handle<render::StandardMaterial> m = p.glow[0].id();
  // One step short of 1.1 s, because burn adds the step before the glow is worked out.
  p.age = 1.1f - 0.01f;
  fire.burn(p, 1, 0.01f);
  const render::Color glow = fire.materials().get(m)->emissive;
  EXPECT_NEAR(glow.r, 0.105f, 1e-5f);
  EXPECT_NEAR(glow.g, 0.02f, 1e-5f);
  EXPECT_NEAR(glow.b, 0.003f, 1e-5f);
  EXPECT_NEAR(glow.a, 0.25f, 1e-5f);
  // Another 1.5 s brings the age to 2.6 s, well past the two seconds.
  fire.burn(p, 30, 0.05f);
  EXPECT_TRUE(p.glow.empty());
}

TEST(WreckFirelight, TheLightFollowsTheSquareRootOfTheHeat) {
  Piece half = burning(PieceKind::Hull, 3.25f, 6.5f);
  const wreck::Firelight light{0.0f};
  // The light flickers, so two seconds are sampled every millisecond and only the range is
  // checked: from 0.43 of the steady value up to all of it.
  float low = 1e9f, high = 0.0f;
  for (int i = 0; i < 2000; ++i) {
    const float v = wreck::firelight_intensity(half, light, i * 0.001f);
    low = std::min(low, v), high = std::max(high, v);
  }
  EXPECT_NEAR(std::sqrt(0.5f) * 45000.0f, 31820.0f, 1.0f);
  EXPECT_LE(high, 31820.0f * 1.0f + 1.0f);
  EXPECT_GE(low, 31820.0f * 0.43f);
  // A rotor has a burn_total of zero; the light must come out as 0 and not as the NaN that 0/0
  // would give.
  EXPECT_EQ(wreck::firelight_intensity(burning(PieceKind::Rotor, 0.0f, 0.0f), light, 1.0f), 0.0f);
}

TEST(WreckBurn, AWrecksGlowCopiesAreFreedWithItsPieces) {
  test::WreckWorld w;
  ecs::run_once(w.world(), pyro::setup);
  w.load(0, test::drone_scene());
  w.send(test::drone_down(3));
  w.frames(2);
  ASSERT_EQ(w.count<Piece>(), 9u);
  w.send(test::drone_down(4));  // a second wreck of the built kit: only its glow copies are new
  // Taken before the frame that builds the second wreck, so it already includes the first wreck's
  // two copies.
  const std::size_t before = test::live(w.assets().materials);
  w.frames(1);
  EXPECT_EQ(test::live(w.assets().materials), before + 2);  // body and trim
  w.frames(60 * 3);  // the glow is gone: the hull lets its copies go, its parts still draw with them
  // Materials that nobody holds are dropped by collect, so it has to run before they are counted.
  w.assets().materials.collect();
  EXPECT_EQ(test::live(w.assets().materials), before + 2);
  std::size_t lights = 0;
  w.world().query<const engine::PointLight, const wreck::Firelight>().each([&](const engine::PointLight& l, const wreck::Firelight&) {
    EXPECT_GT(l.light.intensity, 0.0f);
    ++lights;
  });
  EXPECT_EQ(lights, 2u);
  w.world().resource_mut<view::ViewState>().bypass().menu_open = true;
  w.frames(1);
  w.assets().materials.collect();
  // From before + 2, two copies go for each of the two wrecks, which leaves before - 2.
  EXPECT_EQ(test::live(w.assets().materials), before - 2);  // the first wreck's copies went too
}

}  // namespace
