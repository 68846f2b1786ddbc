// The decal painters, as a body's paint job runs them on the compute pool, and the start of a job on the
// frame. Targets: painting a decal into the colour map and the metallic-roughness map of the paint maps'
// atlas, mip chains included, under 15 ms; one painter alone under 15 ms; starting a job under 1 ms
// (the job shares the body's pixels: no copy of its maps on the frame).

#include <benchmark/benchmark.h>

#include <memory>

#include "base/decals/images.h"
#include "base/decals/painters.h"
#include "base/decals/projectors.h"
#include "client/actors/paint.h"
#include "engine/engine/engine.h"

namespace {

using actors::paint::SharedBytes;

SharedBytes plain_map(std::uint32_t side) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::size_t{side} * side * 4, std::uint8_t{200});
}

void paint_job_both_maps(benchmark::State& state) {
  const auto& maps = decals::projectors();
  if (!maps) {
    state.SkipWithError("no paint maps");
    return;
  }
  const std::uint32_t side = maps->atlas;
  const SharedBytes plain = plain_map(side);
  for (auto _ : state) {
    actors::paint::PaintInput input{plain, plain, side, side, 0, decals::colour(0)};
    benchmark::DoNotOptimize(actors::paint::paint_job(std::move(input)));
  }
}
BENCHMARK(paint_job_both_maps)->Unit(benchmark::kMillisecond);

void paint_colour_map(benchmark::State& state) {
  const auto& maps = decals::projectors();
  const std::optional<decals::DecalMask> mask = decals::decal_mask(0);
  if (!maps || !mask) {
    state.SkipWithError("no paint maps or mask");
    return;
  }
  std::vector<std::uint8_t> colour(std::size_t{maps->atlas} * maps->atlas * 4, 200);
  for (auto _ : state) benchmark::DoNotOptimize(decals::paint_colour_map(colour, maps->atlas, *maps, *mask, decals::colour(0)));
}
BENCHMARK(paint_colour_map)->Unit(benchmark::kMillisecond);

// A body whose material shows atlas-sized maps that share their pixels (as they do once their mip chains
// are built): each run starts the job, which is then dropped unfinished.
void paint_start_job(benchmark::State& state) {
  const auto& maps = decals::projectors();
  if (!maps) {
    state.SkipWithError("no paint maps");
    return;
  }
  ecs::World world;
  world.insert_resource(engine::Assets{});
  engine::Assets& assets = world.resource_mut<engine::Assets>().write();
  render::Image colour;
  colour.size = {maps->atlas, maps->atlas};
  colour.format = render::TextureFormat::Rgba8Srgb;
  colour.data.assign(std::size_t{maps->atlas} * maps->atlas * 4, 200);
  render::Image surface = colour;
  surface.format = render::TextureFormat::Rgba8Unorm;
  render::StandardMaterial material;
  material.base_color_texture = assets.images.add(render::share_pixels(std::move(colour)));
  material.metallic_roughness_texture = material.occlusion_texture = assets.images.add(render::share_pixels(std::move(surface)));
  const auto handle = assets.materials.add(std::move(material));
  const ecs::Entity root = world.spawn(actors::paint::BodyPaint{});
  world.set_parent(world.spawn(engine::mesh3d(render::Handle<render::Mesh>{}, handle)), root);
  actors::paint::PaintCache cache;
  for (auto _ : state) {
    world.get<actors::paint::BodyPaint>(root)->want = 0;
    actors::paint::paint_all(world, cache);
    state.PauseTiming();
    world.get<actors::paint::BodyPaint>(root)->job.reset();  // dropped: cancelled
    state.ResumeTiming();
  }
}
BENCHMARK(paint_start_job)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
