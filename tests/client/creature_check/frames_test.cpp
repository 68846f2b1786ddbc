// The creature check's two systems in a small world: monster visuals whose players a stand-in for the
// creature drawing poses (as asked, or a moment off), stills that a stand-in for the renderer writes
// (or not), and the report and exit status that follow.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "client/creature_check/check.h"
#include "engine/animation/animation.h"

namespace {

using creature_check::CreatureCheck;

// How the stand-in draws: seeks each visual's player to its listed time plus `off`.
struct Drawing {
  float off = 0.0f;
  bool write_stills = true;
  bool in_view = true;  // the renderer drew the monsters' meshes in the camera's view
};

// Poses each visual that has a player from the listed entry of the same kind. The pairs are
// gathered first and applied after the query has ended, so no player is changed while the query
// runs. A visual without a player is passed over, which is how the last test gets monsters that
// never pose.
void pose_players(ecs::World& world) {
  const Drawing& drawing = world.resource<Drawing>();
  const auto& listed = world.resource<actors::creature::Creatures>().list;
  std::vector<std::pair<ecs::Entity, float>> poses;
  world.query<const actors::creature::CreatureVisual>().each([&](const actors::creature::CreatureVisual& v) {
    for (const auto& c : listed)
      if (c.kind == v.kind && v.player) poses.push_back({*v.player, c.clip_time + drawing.off});
  });
  for (const auto& [player, time] : poses) {
    animation::AnimationPlayer* p = world.get<animation::AnimationPlayer>(player);
    // Without this, clips started in earlier frames could still count as playing, and a pose is
    // accepted only when exactly one animation plays.
    animation::stop_all(*p);
    animation::play(*p, 1);
    animation::seek(*p, 1, time);
  }
}

// The renderer's part: every asked still is written (or dropped) at the end of the frame.
void save_stills(ecs::World& world) {
  engine::Screenshots& shots = world.resource_mut<engine::Screenshots>().bypass();
  // The content does not matter to these tests, which only need a file to exist under the asked
  // name.
  if (world.resource<Drawing>().write_stills)
    for (const std::filesystem::path& path : shots.requested) std::ofstream(path) << "png";
  // Cleared even when nothing was written, so a dropped still stays dropped and is not written in
  // a later frame.
  shots.requested.clear();
}

struct CheckWorld {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-creature-run-" + std::to_string(::getpid()));
  ecs::App app;

  explicit CheckWorld(Drawing drawing, bool players = true) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    world::Arena arena;
    arena.side_spawns = {glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 40.0f)};
    app.insert_resource(std::move(arena));
    app.insert_resource(actors::creature::Creatures{});
    app.insert_resource(view::ViewState{});
    app.insert_resource(engine::Screenshots{});
    app.insert_resource(drawing);
    CreatureCheck check;
    check.dir = dir;
    // std::get throws if read_poses gave a message instead of poses, so a broken contract stops
    // the test during setup.
    check.poses = std::get<std::vector<creature_check::CreaturePose>>(creature_check::read_poses(
        simulation::monster::contract_text(MonsterKind::Strider), simulation::monster::contract_text(MonsterKind::Matriarch)));
    app.insert_resource(std::move(check));
    ecs::World& world = app.world();
    render::Camera camera;
    world.spawn(view::WorldCamera{}, engine::Camera{camera}, math::Transform{}, ecs::GlobalTransform{});
    world.spawn(view::GunCamera{}, engine::Camera{camera}, math::Transform{}, ecs::GlobalTransform{});
    for (const MonsterKind kind : {MonsterKind::Strider, MonsterKind::Matriarch}) {
      std::optional<ecs::Entity> player;
      if (players) player = world.spawn(animation::AnimationPlayer{});
      const ecs::Entity visual = world.spawn(actors::creature::CreatureVisual{player, static_cast<std::uint8_t>(kind), kind, true});
      // The mesh sits on a child of the visual, one for each monster. Its ViewVisibility is what
      // the in_view switch changes, and the report shows it as drawn_meshes 1 or 0.
      const ecs::Entity body = world.spawn(engine::Mesh3d{}, engine::ViewVisibility{drawing.in_view});
      world.set_parent(body, visual);
    }
    // The order matters: stage must have run before the players are posed in the same frame, and
    // capture must have asked for its still before save_stills looks at the requests.
    app.add_systems(ecs::Update, ecs::systems(creature_check::stage, pose_players).chain());
    app.add_systems(ecs::PostUpdate, ecs::systems(creature_check::capture, save_stills).chain());
  }
  ~CheckWorld() { std::filesystem::remove_all(dir); }

  // Runs frames until the run asks to end (at most `limit`); its status.
  std::optional<int> run(std::uint32_t limit) {
    // The limit counts the frames of this call alone. A second call goes on with the same app, so
    // frame numbers keep growing across calls.
    for (std::uint32_t i = 0; i < limit; ++i) {
      app.update();
      if (const std::optional<int> code = app.exit_code()) return code;
    }
    return std::nullopt;
  }
  const CreatureCheck& check() { return app.world().resource<CreatureCheck>(); }
  nlohmann::json report() {
    std::ifstream in(dir / "report.json");
    return nlohmann::json::parse(in);
  }
};

TEST(CreatureCheckFrames, PosedAsAskedItReportsAPassRightAfterTheLastStill) {
  CheckWorld w(Drawing{});
  EXPECT_EQ(w.run(400), 0);
  EXPECT_EQ(w.check().posed_from, 1u) << "both players bound from the first frame";
  // Pose 0 begins 30 frames after frame 1 and each of the 45 poses holds 4 frames, so the last
  // still falls on frame 1 + 30 + 180 - 1 = 210 and the report on 211.
  EXPECT_EQ(w.check().frame, 1u + 210u) << "the report comes the frame after the last still";
  EXPECT_EQ(w.check().files.size(), 45u);
  const nlohmann::json report = w.report();
  EXPECT_EQ(report["passed"], true);
  EXPECT_EQ(report["posed_as_asked"], true);
  EXPECT_EQ(report["in_view"], true);
  EXPECT_EQ(report["states"][0]["drawn_meshes"], 1);
  EXPECT_EQ(report["states"][0]["file"], "strider-idle-1.png");
  EXPECT_EQ(report["states"][44]["file"], "matriarch-death-3.png");
  EXPECT_EQ(report["states"][44]["shown"][1]["clip"], "death");
  EXPECT_EQ(report["states"][44]["shown"][0]["clip"], "idle") << "the other monster rests";
  // The camera stands at the eye over the spawn, the rifle layer off.
  w.app.world().query<const math::Transform, const view::WorldCamera>().each(
      [&](const math::Transform& t, const view::WorldCamera&) { EXPECT_EQ(t.translation, glm::vec3(0.0f, 1.6256f, 0.0f)); });
  w.app.world().query<const engine::Camera, const view::GunCamera>().each(
      [&](const engine::Camera& c, const view::GunCamera&) { EXPECT_FALSE(c.camera.active); });
}

TEST(CreatureCheckFrames, AMonsterPosedAMomentOffFailsTheReport) {
  // The offset of 0.01 s is small to the eye but beyond what the verdict allows, which already
  // refuses 0.002 s.
  CheckWorld w(Drawing{0.01f});
  EXPECT_EQ(w.run(400), 1);
  const nlohmann::json report = w.report();
  EXPECT_EQ(report["passed"], false);
  EXPECT_EQ(report["posed_as_asked"], false);
}

TEST(CreatureCheckFrames, AMonsterNotDrawnInViewFailsTheReport) {
  // The clip times are right here, so only the visibility of the meshes can fail the report.
  CheckWorld w(Drawing{0.0f, true, false});
  EXPECT_EQ(w.run(400), 1);
  const nlohmann::json report = w.report();
  EXPECT_EQ(report["passed"], false);
  EXPECT_EQ(report["posed_as_asked"], true);
  EXPECT_EQ(report["in_view"], false);
  EXPECT_EQ(report["states"][0]["drawn_meshes"], 0);
}

TEST(CreatureCheckFrames, StillsThatNeverReachTheDiskFailTheReportAfterFrame12000) {
  CheckWorld w(Drawing{0.0f, false});
  EXPECT_EQ(w.run(11000), std::nullopt) << "it waits";
  EXPECT_FALSE(std::filesystem::exists(w.dir / "report.json"));
  // The first call used up 11000 frames, so this one ends on its 1001st. All 45 stills were asked
  // for, which is why a report is still written, though a failing one.
  EXPECT_EQ(w.run(2000), 1);
  EXPECT_EQ(w.check().frame, 12001u);
  const nlohmann::json report = w.report();
  EXPECT_EQ(report["passed"], false);
  EXPECT_EQ(report["posed_as_asked"], true);
}

TEST(CreatureCheckFrames, MonstersThatNeverPoseEndTheRunAfterFrame6000WithoutAReport) {
  // Visuals without players leave the check with nothing to bind, so no pose begins and no file is
  // listed.
  CheckWorld w(Drawing{}, false);
  testing::internal::CaptureStderr();
  const std::optional<int> code = w.run(7000);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(w.check().frame, 6001u);
  EXPECT_EQ(err, "--creature-check: the monsters never posed\n");
  EXPECT_FALSE(std::filesystem::exists(w.dir / "report.json"));
  EXPECT_TRUE(w.check().files.empty());
}

}  // namespace
