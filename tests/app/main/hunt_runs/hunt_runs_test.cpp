// The executable's hunt stills runs end to end: a `--shots` run joined to a real staged hunt room
// reports its shots, writes them and ends; a still it cannot write fails the run. A `--hunt-view` plan
// writes its named stills and ends; its option errors end the run at once. A client's own tick in the
// same room shows a monster's kill as the room's one feed line. A `--shots` run that meets no hunt
// gives up after a minute (a suite run of its own).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/main/child_process.h"
#include "app/main/client_app.h"
#include "app/main/still_check.h"
#include "client/actors/creature.h"
#include "client/deathmatch_online/play.h"
#include "client/hunt_client/hunt_client.h"
#include "client/play/fixture.h"
#include "client/play/session.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"
#include "engine/ui_layout/still.h"
#include "server/dedicated_server/process.h"

namespace {

using namespace std::chrono_literals;

using actors::creature::CreaturePose;

// A client run's set-up in `dir`: its own config folder, and preferences whose cheaper shadows and lack
// of reflections shorten frames that only wait or only need to reach the disk.
child::Setup cheap_client(const std::filesystem::path& dir) {
  if (std::FILE* preferences = std::fopen((dir / "preferences.json").c_str(), "wb")) {
    std::fputs("{\"shadows\": \"low\", \"reflections\": \"off\"}\n", preferences);
    std::fclose(preferences);
  } else {
    ADD_FAILURE() << "cannot write " << (dir / "preferences.json");
  }
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
  return setup;
}

// Each monster of `poses` drawn alone by the game's creature visuals, framed from its front: the pixels
// (of a 480 x 270 picture) it changes against the same view without it, by kind. The pictures go to
// VANTOR_KEEP_STILLS when it is set.
std::array<std::size_t, 2> monster_pixels(const std::vector<CreaturePose>& poses) {
  constexpr glm::uvec2 SIZE{480, 270};
  std::array<std::size_t, 2> changed{};
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    ADD_FAILURE() << error;
    return changed;
  }
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  app.init_resource<actors::creature::Creatures>();
  actors::creature::embed_assets(app);
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.add_systems(ecs::Update, ecs::systems(actors::creature::draw).before(&gltf::spawn_scenes));
  ecs::World& world = app.world();
  ui_layout::light_still_day(world, false);
  ui_layout::spawn_still_camera(world, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), 0.9f);
  const auto picture = [&](std::vector<CreaturePose> list) {
    world.resource_mut<actors::creature::Creatures>()->list = std::move(list);
    app.update();
    EXPECT_TRUE(gltf::settle_scenes(app, std::chrono::seconds(60)));
    app.update();  // bound, posed and shown
    ecs::propagate_transforms(world);
    const engine::Assets& assets = world.resource<engine::Assets>();
    render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world), SIZE);
    render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world), SIZE);
    return render::read_pixels(rig->renderer);
  };
  for (const CreaturePose& pose : poses) {
    const std::size_t kind = pose.kind == MonsterKind::Matriarch ? 1 : 0;
    // The Strider stands about 25 m tall on its root; the Matriarch spans 13.6 m about its centre.
    const glm::vec3 forward(std::sin(pose.yaw), 0.0f, std::cos(pose.yaw));
    const glm::vec3 target = pose.position + (kind == 0 ? glm::vec3(0.0f, 10.0f, 0.0f) : glm::vec3(0.0f));
    const glm::vec3 eye = target + forward * (kind == 0 ? 45.0f : 25.0f) + glm::vec3(0.0f, 4.0f, 0.0f);
    world.query<math::Transform, ecs::With<engine::Camera>>().each(
        [&](ecs::Mut<math::Transform> t) { t.set_if_neq(math::Transform{eye, math::look_rotation(target - eye), glm::vec3(1.0f)}); });
    const render::Pixels without = picture({});
    const render::Pixels with = picture({pose});
    for (std::size_t i = 0; i + 3 < with.rgba.size() && i + 3 < without.rgba.size(); i += 4) {
      int most = 0;
      for (std::size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(int(with.rgba[i + c]) - int(without.rgba[i + c])));
      if (most > 24) ++changed[kind];
    }
    if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
      std::filesystem::create_directories(keep);
      render::write_png(std::filesystem::path(keep) / (std::string("live-") + (kind == 0 ? "strider" : "matriarch") + ".png"), with, error);
    }
  }
  return changed;
}

// One staged hunt room serves the suite's runs: its hunters come and go, the monsters stay.
struct HuntRoom : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-hunt-runs-" + std::to_string(::getpid()));
  static inline std::unique_ptr<VantorProcess> room;
  static inline std::uint16_t port = 0;

  static void SetUpTestSuite() {
    room = std::make_unique<VantorProcess>(
        std::vector<std::string>{"--server", ANY_LOOPBACK_PORT, "--mode", "hunt", "--hunt-stage"});
    port = room->wait_for_port(" on ", 20000ms);
  }
  static void TearDownTestSuite() { room.reset(); }

  void SetUp() override {
    ASSERT_NE(port, 0) << room->out_text << room->err_text;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }

  child::Result client(std::vector<std::string> run) {
    child::Setup setup;
    setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
    // Anti-aliasing LOW, as in every check run: temporal anti-aliasing would draw every frame whole.
    std::vector<std::string> args = {"--window-size", "960x540", "--anti-aliasing", "low", "--preferences-file", (dir / "preferences.json").string(),
                                     "--hunt-connect", address()};
    args.insert(args.end(), run.begin(), run.end());
    return child::run_vantor(args, setup);
  }
};

TEST_F(HuntRoom, AShotsRunReportsWritesFourStillsAndEndsAndAStillItCannotWriteFailsIt) {
  const std::filesystem::path shots = dir / "shots" / "deeper";
  const child::Result r = client({"--shots", shots.string(), "--shots-count", "4", "--shots-every", "1"});
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_NE(r.out.find("hunt block arrived at "), std::string::npos) << r.out;
  for (int n = 1; n <= 4; ++n) {
    const std::string shot = "hunt shot " + std::to_string(n);
    EXPECT_NE(r.out.find(shot + " requested "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(shot + " captured "), std::string::npos) << r.out;
    EXPECT_TRUE(still_check::drawn(shots / ("hunt-0" + std::to_string(n) + ".png"))) << n;
  }
  EXPECT_FALSE(std::filesystem::exists(shots / "hunt-05.png"));
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (int n = 1; n <= 4; ++n) {
      const std::string name = "hunt-0" + std::to_string(n) + ".png";
      std::filesystem::copy_file(shots / name, std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // The second still's name is taken by a folder: it is never written, and the run fails.
  const std::filesystem::path blocked = dir / "blocked";
  std::filesystem::create_directories(blocked / "hunt-02.png");
  const child::Result failed = client({"--shots", blocked.string(), "--shots-count", "2", "--shots-every", "1"});
  EXPECT_EQ(failed.status, 1) << child::ending(failed);
  EXPECT_NE(failed.err.find("--shots: not on disk after "), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("hunt-02.png"), std::string::npos) << failed.err;
  EXPECT_TRUE(still_check::drawn(blocked / "hunt-01.png"));
}

// The client's tick joins as `--hunt-connect` does and its hunter stands on the pad until a monster of
// the room kills it (the staged Strider walks over within seconds): the feed shows that line of the
// room, the monster over the local hunter, and no fighter's kill (never "RIVAL [DRONE] >>> YOU"). The
// room's two monsters as the client then lists them are both drawn by their models.
TEST_F(HuntRoom, AMonsterKillReachesTheFeedAsTheRoomsOneLineAndBothMonstersDraw) {
  using Clock = std::chrono::steady_clock;
  using network_deathmatch::MonsterKilledHunter;
  TickFixture f;
  ASSERT_FALSE(play::join_room_match(f.controls, f.view, f.settings, address(), true));
  const auto room_kill = [&]() -> std::optional<MonsterKilledHunter> {
    const play::LocalDeathmatch* d = f.controls.deathmatch();
    if (d == nullptr || !d->active || !d->hunt) return std::nullopt;
    for (const network_deathmatch::HuntLine& line : d->hunt->current.feed)
      if (const auto* k = std::get_if<MonsterKilledHunter>(&line); k && k->victim == d->local_slot) return *k;
    return std::nullopt;
  };
  // The client at its real pace; after the room's line, one more second for any other line to follow.
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> killed_at;
  std::optional<MonsterKilledHunter> kill;
  while (!killed_at || Clock::now() - *killed_at < 1s) {
    const float t = std::chrono::duration<float>(Clock::now() - start).count();
    ASSERT_LT(t, 90.0f) << "no monster killed the hunter; status: " << f.controls.status_line;
    ASSERT_TRUE(f.controls.deathmatch()) << "the client left the room: " << f.controls.status_line;
    f.now = t;
    play::TickContext c = f.context();
    play::pump_room(c);
    play::run_tick(c);
    if (!kill && (kill = room_kill())) killed_at = Clock::now();
    std::this_thread::sleep_for(std::chrono::microseconds(6944));
  }

  // The match log as the client's feed shows it.
  ecs::World world;
  world.insert_resource(f.feedback);
  world.insert_resource(ui::UiState{});
  ecs::System mirror = ecs::make_system(client::mirror_kill_feed);
  ecs::run_system(mirror, world);
  const auto& feed = world.resource<ui::UiState>().feed;
  std::size_t monster_lines = 0;
  for (const kill_feed::FeedEntry& e : feed) {
    EXPECT_NE(e.kind, 255) << "a fighter's kill line: killer " << e.killer << (e.killer_drone ? " [DRONE]" : "");
    if (e.kind != 0) continue;
    ++monster_lines;
    EXPECT_EQ(e.creature, static_cast<std::uint8_t>(kill->monster));
    EXPECT_EQ(e.hunter, 0u);  // the local hunter: "YOU"
  }
  EXPECT_EQ(monster_lines, 1u);

  std::vector<CreaturePose> poses;
  hunt_client::creature_poses(*f.controls.deathmatch()->hunt, network::monotonic_now(), poses);
  ASSERT_EQ(poses.size(), 2u);
  EXPECT_NE(poses[0].kind, poses[1].kind);
  const std::array<std::size_t, 2> drawn = monster_pixels(poses);
  EXPECT_GT(drawn[0], 1000u) << "the Strider's model changed few pixels";
  EXPECT_GT(drawn[1], 300u) << "the Matriarch's model changed few pixels";
  play::end_session(f.controls, "");  // the hunter says goodbye: the room's seat is free for the next run
}

// A `--shots` run whose `--hunt-connect` names a port nobody answers on (held by a silent socket, so no
// other process takes it) gives up a minute of real time later with its hint and status 1, having
// written no still.
TEST(HuntShotsWaiting, NoHuntWithinAMinuteEndsTheRunWithItsHintAndStatus1) {
  const int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
  socklen_t length = sizeof at;
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length), 0);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-hunt-waiting-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  const child::Setup setup = cheap_client(dir);
  const auto start = std::chrono::steady_clock::now();
  const child::Result r = child::run_vantor(
      {"--window-size", "960x540", "--anti-aliasing", "low", "--preferences-file", (dir / "preferences.json").string(),
       "--hunt-connect", "127.0.0.1:" + std::to_string(ntohs(at.sin_port)), "--shots", (dir / "shots").string(), "--shots-count", "2"},
      setup);
  const auto waited = std::chrono::steady_clock::now() - start;
  ::close(silent);
  EXPECT_EQ(r.status, 1) << child::ending(r);
  EXPECT_GE(waited, 60s);
  const std::string hint =
      "[Vantor] --shots: no hunt block in 60 s. Is the server up, is it the same build, and is --hunt-connect right? Giving up.\n";
  const std::size_t found = r.err.find(hint);
  EXPECT_NE(found, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(hint, found + 1), std::string::npos) << "printed once";
  EXPECT_EQ(r.out.find("hunt shot "), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "hunt-01.png"));
  std::filesystem::remove_all(dir);
}

TEST(HuntView, OptionErrorsEndTheRunBeforeTheWindowOpens) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"--hunt-view-rifle"}, 2, "--hunt-view-rifle needs --hunt-view <directory>"},
      {{"--hunt-view", "out"}, 2, "--hunt-view needs --hunt-view-at \"name:x,z,tx,tz,eye[,scope];...\""},
      {{"--hunt-view", "out", "--hunt-view-at", "a:1,2,3,4,5,7"}, 101,
       "--hunt-view-at: entry \"a:1,2,3,4,5,7\": scope \"7\" must be 0, 1 or 2"},
  };
  for (const Case& c : cases) {
    const child::Result r = child::run_vantor(c.args);
    EXPECT_EQ(r.status, c.status) << child::ending(r);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A plan of three viewpoints over the offline hunt: three stills named after them, then the end.
TEST(HuntView, APlanOfThreeWritesItsStillsAndEnds) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-hunt-view-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  const std::filesystem::path out = dir / "stills" / "view";
  std::filesystem::create_directories(out);
  std::FILE* old = std::fopen((out / "pad.png").c_str(), "wb");  // an old still of the same name is replaced
  ASSERT_NE(old, nullptr);
  std::fclose(old);
  const child::Setup setup = cheap_client(dir);
  const child::Result r = child::run_vantor(
      {"--window-size", "960x540", "--anti-aliasing", "low", "--preferences-file", (dir / "preferences.json").string(),
       "--hunt-view", out.string(),
       "--hunt-view-at", "pad:-10,70,-10,50,1.7; wide:0,20,10,-40,2 ;near:-5,60,-15,40,1.7,1;"},
      setup);
  EXPECT_EQ(r.status, 0) << child::ending(r);
  for (const char* name : {"pad", "wide", "near"})
    EXPECT_TRUE(still_check::drawn(out / (std::string(name) + ".png"))) << name;
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (const char* name : {"pad", "wide", "near"})
      std::filesystem::copy_file(out / (std::string(name) + ".png"), std::filesystem::path(keep) / ("view-" + std::string(name) + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
