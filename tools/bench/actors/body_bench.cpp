// The body models. Targets: posing a body whose pose did not change (the cache) under 5 us; settling a
// fallen body on the floor under 0.5 ms; measuring a body's skin (off the frame) under 50 ms; starting a
// 4096 x 4096 texture's mip-chain job under 1 ms (its pixels shared, not copied).

#include <benchmark/benchmark.h>

#include <cmath>

#include "client/actors/body.h"

namespace {

using namespace actors::body;

// A standing body's rest points and a skinned mesh of `rings` rings around each joint.
std::array<glm::vec3, JOINT_COUNT> rest_points() {
  return {{{-0.19f, 1.46f, 0}, {0.19f, 1.46f, 0}, {-0.22f, 1.17f, 0}, {0.22f, 1.17f, 0}, {-0.24f, 0.91f, 0},
           {0.24f, 0.91f, 0},  {-0.1f, 0.95f, 0},  {0.1f, 0.95f, 0},   {-0.1f, 0.51f, 0}, {0.1f, 0.51f, 0},
           {-0.1f, 0.09f, 0},  {0.1f, 0.09f, 0},   {0, 1.0f, 0},       {0, 1.16f, 0},     {0, 1.34f, 0},
           {0, 1.52f, 0},      {0, 1.67f, 0}}};
}

SkinMeshRecord mesh(const BodyPoseRecord& rest, int per_joint) {
  SkinMeshRecord m;
  for (const JointId j : JOINTS) m.skin_joints.push_back(j);
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    for (int i = 0; i < per_joint; ++i) {
      const float a = 0.37f * float(i), h = 0.002f * float(i % 60);
      m.positions.push_back(rest.points[JOINT_POINT[j]] + glm::vec3(0.07f * std::cos(a), h - 0.06f, 0.07f * std::sin(a)));
      m.joints.push_back({std::uint16_t(j), std::uint16_t((j + 1) % JOINT_COUNT), 0, 0});
      m.weights.push_back({0.75f, 0.25f, 0, 0});
    }
  }
  return m;
}

void body_pose_cached(benchmark::State& state) {
  BodyHolder h;
  h.rest_points = rest_points();
  PoseInput input;
  input.tag = PointsTag::Posed;
  input.pose.pelvis = {0, 0.98f, 0};
  pose_holder(h, input, {});
  for (auto _ : state) benchmark::DoNotOptimize(pose_holder(h, input, {}));
}
BENCHMARK(body_pose_cached);

void body_settle(benchmark::State& state) {
  const BodyPoseRecord rest = rest_pose(rest_points());
  const SkinMeasure measure = *measure_skin(rest, std::vector<SkinMeshRecord>{mesh(rest, 300)});
  BodyPoseRecord lying = rest;
  for (glm::vec3& p : lying.points) p = glm::vec3(p.x, 0.1f, -(p.y - 1.0f));  // on its back
  const std::array<glm::vec3, JOINT_COUNT> offsets{};
  const FloorQuery floor = [](glm::vec3 p) { return 0.02f * std::sin(3.0f * p.x) + 0.08f; };
  for (auto _ : state) benchmark::DoNotOptimize(settle(lying, rest, offsets, measure, floor));
  state.counters["probes"] = double(measure.probes.size());
}
BENCHMARK(body_settle)->Unit(benchmark::kMicrosecond);

void body_measure_skin(benchmark::State& state) {
  const BodyPoseRecord rest = rest_pose(rest_points());
  const std::vector<SkinMeshRecord> meshes{mesh(rest, 2000)};  // 34,000 vertices
  for (auto _ : state) benchmark::DoNotOptimize(measure_skin(rest, meshes));
}
BENCHMARK(body_measure_skin)->Unit(benchmark::kMillisecond);

void body_start_mip_job(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  engine::Assets& assets = app.world().resource_mut<engine::Assets>().write();
  render::Image big;
  big.size = {4096, 4096};
  big.format = render::TextureFormat::Rgba8Srgb;
  big.data.assign(std::size_t(4096) * 4096 * 4, 120);
  const auto image = assets.images.add(render::share_pixels(std::move(big)));
  render::StandardMaterial material;
  material.base_color_texture = image;
  for (auto _ : state) {
    std::unordered_set<std::uint64_t> pass;
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    queue_material_mips(material, assets, {}, pass, commands);
    state.PauseTiming();
    queue = {};  // drops the job unapplied: cancelled
    state.ResumeTiming();
  }
}
BENCHMARK(body_start_mip_job)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
