/*
 * Checks the net that wraps a caught figure, first as plain geometry and then in a running app.
 * The shape tests go from a pose to rings, from rings to a lattice of points, and from the lattice
 * to mesh buffers and cord anchors. The follow tests set a fighter's netted flag, run an update,
 * and read what became of the wrap's visibility, timer, mesh and children. State carries over
 * between updates, so the steps inside a follow test depend on their order.
 */
#include "client/actors/net_wrap.h"

#include <gtest/gtest.h>

namespace {

using namespace actors::net_wrap;

// Each point's x is its own index, so a returned point tells which lattice entry it came from.
Lattice numbered() {
  Lattice net{};
  for (std::size_t i = 0; i < net.size(); ++i) net[i] = glm::vec3(static_cast<float>(i), 1.0f + 0.01f * static_cast<float>(i), -2.0f);
  return net;
}

TEST(NetWrap, CordsHangFromTheLowerEdgeALittleBelowIt) {
  const Lattice net = numbered();
  const std::array<glm::vec3, 4> at = anchor_points({0, 4, 8, 12}, net);
  // The lower edge is the last of 8 rows of 16 columns, so column c sits at 7 * 16 + c: column 4
  // gives 116.
  const std::size_t expected[] = {112, 116, 120, 124};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(at[i].x, net[expected[i]].x);
    EXPECT_FLOAT_EQ(at[i].y, net[expected[i]].y - 0.11f);
    EXPECT_EQ(at[i].z, net[expected[i]].z);
  }
  // Column 15 is the last one allowed, 112 + 15 = 127, and a column may be named twice.
  EXPECT_EQ(anchor_points({15, 15, 0, 0}, net)[0].x, 127.0f);  // in the order of the numbers
}

TEST(NetWrapDeath, APointPastTheRowEndsTheProgram) {
  // Column 16 would be entry 128, one past the whole lattice. The column is checked against the
  // row's length, and the program exits with code 101 instead of reading there.
  EXPECT_EXIT(anchor_points({0, 4, 8, 16}, numbered()), testing::ExitedWithCode(101), "the len is 16 but the index is 16");
}

}  // namespace

namespace wrap_world {

using namespace actors;
using namespace actors::net_wrap;

// A standing figure's points in its own frame.
poses::FigurePose standing() {
  poses::FigurePose p;
  p.head = {0.0f, 1.68f, 0.0f};
  p.shoulder_l = {-0.2f, 1.45f, 0.0f};
  p.shoulder_r = {0.2f, 1.45f, 0.0f};
  p.chest = {0.0f, 1.3f, 0.0f};
  p.abdomen = {0.0f, 1.12f, 0.0f};
  p.pelvis = {0.0f, 0.955f, 0.0f};
  p.knee_l = {-0.1f, 0.5f, 0.0f};
  p.knee_r = {0.1f, 0.5f, 0.0f};
  p.ankle_l = {-0.12f, 0.08f, 0.0f};
  p.ankle_r = {0.12f, 0.08f, 0.0f};
  return p;
}

// A windowless world: the net assets, one posed figure per slot asked for, each with its hidden wrap.
struct WrapWorld {
  ecs::App app;
  std::vector<ecs::Entity> figures, wraps;
  WrapWorld() {
    // A fixed step makes each update advance time by the same amount, so the timers below can be
    // compared with 1/60 s.
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    app.insert_resource(engine::Assets{});
    app.insert_resource(simulation::Simulation{});
    app.add_systems(ecs::Startup, net_fx::setup);
    app.add_systems(ecs::Update, ecs::systems(follow, net_fx::fall).chain());
    // The first update runs the start-up system, so the net assets exist before a test counts
    // meshes or adds a figure.
    app.update();
  }
  ecs::World& world() { return app.world(); }
  engine::Assets& assets() { return world().resource_mut<engine::Assets>().bypass(); }
  simulation::Fighter& fighter(std::size_t slot) { return world().resource_mut<simulation::Simulation>().bypass().fighters[slot]; }
  // The wrap is a child of its figure, so despawning the figure recursively takes the wrap with
  // it. figures and wraps grow together: index i in both means the same pair.
  ecs::Entity add_figure(std::uint64_t slot, std::uint64_t wrap_slot, glm::vec3 at = {3.0f, 0.0f, -4.0f}) {
    ActorPose pose;
    pose.present = true;
    pose.root = at;
    pose.yaw = 0.5f;
    pose.joints.tag = JointTag::Posed;
    pose.joints.pose = standing();
    const ecs::Entity figure = world().spawn(Actor{slot}, pose, math::Transform{}, ecs::GlobalTransform{});
    const ecs::Entity wrap = world().spawn(NetWrap{.slot = wrap_slot}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Hidden);
    world().set_parent(wrap, figure);
    figures.push_back(figure);
    wraps.push_back(wrap);
    return wrap;
  }
  const NetWrap& wrap(std::size_t i = 0) { return *world().get<NetWrap>(wraps[i]); }
  engine::Visibility visibility(std::size_t i = 0) { return *world().get<engine::Visibility>(wraps[i]); }
  std::size_t fallen() { return world().query<ecs::With<net_fx::FallenNet>>().count(); }
  void net(std::size_t slot, bool netted) {
    fighter(slot).health = 100;
    fighter(slot).netted = netted;
  }
};

TEST(NetWrapShape, TheNetLandsWiderAndHigherAndIsTightBy028Seconds) {
  // At 0.14 s u is 0.5 and c = 1 - 2 * 0.25 = 0.5, so loose is 1 + 0.45 * 0.5 = 1.225 and lift is
  // 0.22 * 0.5 = 0.11. The 2 s case needs u held at 1, as the cubic does not stay at 0 beyond it.
  struct Case {
    float timer;
    float loose, lift;
  };
  // c = 1 - (3 - 2u) u², u = timer / 0.28
  for (const Case c : {Case{0.0f, 1.45f, 0.22f}, Case{0.14f, 1.225f, 0.11f}, Case{0.28f, 1.0f, 0.0f}, Case{2.0f, 1.0f, 0.0f}}) {
    const Tightening t = tightening(c.timer, 0, 0.0f);
    EXPECT_NEAR(t.loose, c.loose, 1e-5f) << c.timer;
    EXPECT_NEAR(t.lift, c.lift, 1e-5f) << c.timer;
  }
  // The sway's amplitude falls to 0.05 e^-1.6 after a second.
  const float now = (1.5707964f - 3.0f) / 1.7f;  // sin(slot + 1.7 now) = 1 for slot 3
  // With the sine at 1 the sway equals its amplitude, so the decay can be checked alone.
  EXPECT_NEAR(tightening(0.0f, 3, now).sway, 0.05f, 1e-5f);
  EXPECT_NEAR(tightening(1.0f, 3, now).sway, 0.05f * std::exp(-1.6f), 1e-5f);
  EXPECT_NEAR(tightening(1.0f, 40, now).sway, tightening(1.0f, 33, now).sway, 1e-7f);  // a slot above 33 reads 33

  // Ring by ring, a landing lattice is 45 % wider about each centre and 0.22 (1 - i/10) higher.
  const std::array<Ring, NET_ROWS> rs = rings(standing());
  const Lattice rest = lattice(rs, Tightening{});
  const Lattice landing = lattice(rs, Tightening{1.45f, 0.22f, 0.0f});
  for (std::size_t i = 0; i < NET_ROWS; ++i)
    for (std::size_t j = 0; j < NET_COLUMNS; ++j) {
      const glm::vec3 r = rest[i * NET_COLUMNS + j], l = landing[i * NET_COLUMNS + j];
      EXPECT_NEAR(l.x - rs[i].centre.x, 1.45f * (r.x - rs[i].centre.x), 1e-5f);
      EXPECT_NEAR(l.z - rs[i].centre.z, 1.45f * (r.z - rs[i].centre.z), 1e-5f);
      // The lift fades down the net: row 0 rises by the full 0.22, row 7 by 0.22 * 0.3 = 0.066.
      EXPECT_NEAR(l.y - r.y, 0.22f * (1.0f - static_cast<float>(i) / 10.0f), 1e-5f);
    }
  // The top ring hangs about the head, the last one just under the ankles.
  EXPECT_NEAR(rs[0].centre.y, 1.67f, 1e-5f);
  EXPECT_NEAR(rs[7].centre.y, 0.06f, 1e-5f);
  EXPECT_NEAR(rs[7].across, 0.12f + 0.16f, 1e-5f);
  EXPECT_NEAR(rings(poses::FigurePose{})[5].across, 0.08f + 0.15f, 1e-6f);  // feet together: 8 cm at least
}

TEST(NetWrapShape, TheFinishedNetHas2328VerticesAnd2584Triangles) {
  net_fx::CordBuffers parts;
  std::array<glm::vec3, 4> anchors{};
  const Lattice net = lattice(rings(standing()), Tightening{});
  lattice_geometry(net, parts, anchors);
  EXPECT_EQ(parts.positions.size(), 2328u);
  EXPECT_EQ(parts.normals.size(), 2328u);
  EXPECT_EQ(parts.indices.size(), 3u * 2584u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(anchors[k], net[112 + 4 * k] - glm::vec3(0.0f, 0.11f, 0.0f));
    // The weight cord is the last geometry: from the edge point down to 5 cm above its weight.
    const std::size_t first = parts.positions.size() - 6 * (4 - k);
    // A weight cord has 6 vertices and the four lie at the end of the buffer, so for k = 0 the
    // first is 2328 - 24 = 2304. The anchor is 0.11 below the edge and the cord stops 0.05 above
    // it, which leaves 0.06.
    float top = -1e9f, bottom = 1e9f;
    for (std::size_t v = first; v < first + 6; ++v) {
      top = std::max(top, parts.positions[v].y);
      bottom = std::min(bottom, parts.positions[v].y);
    }
    EXPECT_NEAR(top - bottom, 0.06f, 0.02f);
  }
}

TEST(NetWrapFollow, ACaughtFigureWearsOneNetRewrittenInPlaceThenDroppedWhenFreed) {
  WrapWorld w;
  w.add_figure(0, 0);
  const std::size_t meshes = w.assets().meshes.size();
  w.app.update();
  EXPECT_EQ(w.visibility(), engine::Visibility::Hidden);  // not netted: nothing made
  EXPECT_FALSE(w.wrap().mesh);

  w.net(0, true);
  w.app.update();
  ASSERT_TRUE(w.wrap().mesh);
  EXPECT_TRUE(w.wrap().started);
  EXPECT_EQ(w.visibility(), engine::Visibility::Inherited);
  // The frame that starts the wrap already counts: the timer holds one step, not 0.
  EXPECT_NEAR(w.wrap().timer, 1.0f / 60.0f, 1e-4f);
  EXPECT_EQ(w.wrap().root.translation, glm::vec3(3.0f, 0.0f, -4.0f));
  EXPECT_EQ(w.assets().meshes.size(), meshes + 1);
  const render::Mesh* net = w.assets().meshes.get(w.wrap().mesh);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->positions.size(), 2328u);
  EXPECT_EQ(net->indices.size(), 3u * 2584u);
  const auto children = [&] { return w.world().get<ecs::Children>(w.wraps[0])->list.size(); };
  EXPECT_EQ(children(), 5u);
  EXPECT_EQ(w.world().query<ecs::With<WrapWeight>>().count(), 4u);

  // Shown frames rewrite the one stored mesh; its weights follow the anchors.
  const std::uint64_t version = w.assets().meshes.version_of(w.wrap().mesh);
  // Twenty frames are a third of a second, so the run passes the 0.28 s at which the net is tight.
  for (int i = 0; i < 20; ++i) w.app.update();
  EXPECT_EQ(w.assets().meshes.size(), meshes + 1);
  EXPECT_EQ(children(), 5u);
  EXPECT_GT(w.assets().meshes.version_of(w.wrap().mesh), version);
  w.world().query<const WrapWeight, const math::Transform>().each([&](const WrapWeight& k, const math::Transform& t) {
    EXPECT_EQ(t.translation, w.wrap().anchors[k.index]);
  });

  w.net(0, false);
  w.app.update();
  EXPECT_EQ(w.visibility(), engine::Visibility::Hidden);
  EXPECT_FALSE(w.wrap().started);
  EXPECT_EQ(w.fallen(), 1u);

  // The next catch starts tightening again and reuses the mesh and children.
  const render::Handle<render::Mesh> mesh = w.wrap().mesh;
  // After this second catch the timer is back at one step, which shows that the release cleared
  // the old time; carried on, it would be above a third of a second.
  w.net(0, true);
  w.app.update();
  EXPECT_EQ(w.wrap().mesh.id(), mesh);
  EXPECT_NEAR(w.wrap().timer, 1.0f / 60.0f, 1e-4f);
  EXPECT_EQ(children(), 5u);
}

TEST(NetWrapFollow, ReleasesDropANetOnlyForAVisibleActorFreedCloseBy) {
  struct Case {
    const char* name;
    float moved;   // metres between the last wrapped root and the freed one
    bool hidden;   // set on release
    std::size_t fallen;
  };
  for (const Case c : {Case{"close", 1.4f, false, 1}, Case{"at 1.5 m", 1.5f, false, 0}, Case{"hidden copy", 0.0f, true, 0}}) {
    WrapWorld w;
    w.add_figure(1, 1);
    w.net(1, true);
    w.app.update();
    ASSERT_TRUE(w.wrap().started) << c.name;
    // The pose is moved and the wrap is not, so follow compares the new root with the one stored
    // in the last wrapped frame. 3.0 and 4.5 are exact floats, so the second case is exactly 1.5 m
    // and shows that the limit itself is already too far.
    w.world().get_mut<ActorPose>(w.figures[0])->root.x += c.moved;
    w.net(1, false);
    w.fighter(1).hidden = c.hidden;
    w.app.update();
    EXPECT_FALSE(w.wrap().started) << c.name;
    EXPECT_EQ(w.fallen(), c.fallen) << c.name;
  }
}

TEST(NetWrapFollow, AHiddenOrUnposedCaughtActorIsNotWrapped) {
  WrapWorld w;
  w.add_figure(0, 0);
  w.net(0, true);
  w.fighter(0).hidden = true;  // a frozen copy is never wrapped
  w.app.update();
  EXPECT_EQ(w.visibility(), engine::Visibility::Hidden);
  EXPECT_FALSE(w.wrap().started);

  w.fighter(0).hidden = false;
  w.app.update();
  ASSERT_TRUE(w.wrap().started);
  const float timer = w.wrap().timer;
  // The fighter is still netted, so this is not a release: the timer stands still and no net
  // falls.
  w.world().get_mut<ActorPose>(w.figures[0])->present = false;  // caught, no pose: hidden, state kept
  w.app.update();
  EXPECT_EQ(w.visibility(), engine::Visibility::Hidden);
  EXPECT_TRUE(w.wrap().started);
  EXPECT_EQ(w.wrap().timer, timer);
  EXPECT_EQ(w.fallen(), 0u);
}

TEST(NetWrapFollow, CrowdSlotsReadTheirEntriesAndSlotsAbove33Read33) {
  simulation::Simulation sim;
  sim.fighters[1].health = 0;
  sim.fighters[1].netted = true;
  Crowd crowd;
  crowd.fighters.resize(32);
  simulation::Fighter caught;
  caught.netted = true;
  // Crowd entry n belongs to slot n + 2, so entry 31 is slot 33. Slot 90 is first lowered to 33
  // and reads the same entry.
  crowd.fighters[31] = caught;
  EXPECT_FALSE(caught_record(2, sim, nullptr));   // without a crowd only the duel fighters
  EXPECT_FALSE(caught_record(2, sim, &crowd));    // an empty entry
  const Crowd empty;
  EXPECT_FALSE(caught_record(20, sim, &empty));  // past the crowd's end
  ASSERT_TRUE(caught_record(33, sim, &crowd));
  EXPECT_TRUE(caught_record(33, sim, &crowd)->netted);
  EXPECT_TRUE(caught_record(90, sim, &crowd)->netted);
  // The record of a fighter at zero health is still returned; the lookup does not filter by it.
  EXPECT_EQ(caught_record(1, sim, nullptr)->health, 0);
}

TEST(NetWrapFollow, ADespawnedWrapFreesItsMeshAndGetsNoOrphanedChildren) {
  WrapWorld w;
  w.add_figure(0, 0);
  const std::size_t meshes = w.assets().meshes.size();
  w.net(0, true);
  w.app.update();
  ASSERT_EQ(w.assets().meshes.size(), meshes + 1);
  const render::Handle<render::Mesh> mesh = w.wrap().mesh;
  // The local mesh is a plain handle and does not count as an owner, so the despawn below lets
  // collect() free the stored mesh.
  EXPECT_EQ(w.wrap().mesh.use_count(), 1);  // the wrap is the only holder
  w.world().despawn_recursive(w.figures[0]);
  w.app.update();
  w.assets().meshes.collect();
  EXPECT_FALSE(w.assets().meshes.contains(mesh));
  EXPECT_EQ(w.assets().meshes.size(), meshes);

  // Children asked for a wrap that is gone by the time the queue applies are not made.
  const ecs::Entity gone = w.add_figure(1, 1);
  const std::size_t entities = w.world().entity_count();
  // Both commands wait in the queue, so follow_children is called while the wrap still exists but
  // applied after the despawn. The count must fall by just the wrap; children made anyway would
  // raise it.
  ecs::run_once(w.world(), [&](ecs::Commands commands) {
    commands.entity(gone).despawn();
    follow_children(commands, gone, *w.world().get_resource<net_fx::NetAssets>(), mesh, {});
  });
  EXPECT_EQ(w.world().entity_count(), entities - 1);
}

}  // namespace wrap_world
