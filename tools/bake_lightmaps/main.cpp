// bake_lightmaps OUT_DIR: builds the courtyard's scene as the client does, bakes its indirect light and
// writes "lightmap.ktx2" and "lightmap_uv.bin" into OUT_DIR (run by the build, embedded by
// src/client/lightmaps). A scene with nothing to chart gives an empty table and a dark atlas.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bake.h"
#include "client/maps/scene.h"
#include "client/midnight/environment.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace {

// The night over the courtyard: a dim blue sky and the moon as the night look lights the plaza (its
// direction, colour and illuminance), so that the baked bounce belongs to the direct light drawn; the
// city's lamps and glowing surfaces come with its scene.
constexpr glm::vec3 NIGHT_SKY{0.020f, 0.028f, 0.060f};
constexpr std::uint32_t MAX_THREADS = 6;

bake::Sun night_moon() {
  Settings settings;
  settings.map = MapId::Courtyard;
  const midnight::SceneLook look = midnight::scene_look(settings);
  const glm::vec3 colour(look.sun.r, look.sun.g, look.sun.b);
  return bake::Sun{look.sun_rotation * glm::vec3(0.0f, 0.0f, -1.0f), colour * look.sun_illuminance};
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bake_lightmaps OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  ecs::World world;
  world.insert_resource(engine::Assets{});
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  maps::build_map_scene(commands, world.resource_mut<engine::Assets>().bypass(), false, MapId::Courtyard);
  queue.apply(world);

  bake::Lights lights;
  lights.sky = NIGHT_SKY;
  lights.suns.push_back(night_moon());
  bake::gather_lights(world, lights);
  const std::vector<bake::Surface> surfaces = bake::gather_surfaces(world);
  bake::Options options;
  options.threads = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_THREADS);
  const bake::Result result = bake::bake(surfaces, lights, options);

  if (!write_file(dir / "lightmap.ktx2", bake::write_ktx2(result.texels, result.size)) ||
      !write_file(dir / "lightmap_uv.bin", lightmaps::write_side_file(result.entries))) {
    std::fprintf(stderr, "bake_lightmaps: cannot write into %s\n", dir.c_str());
    return 1;
  }
  std::printf("bake_lightmaps: %zu surfaces charted, %u texels baked with %u rays each\n", result.entries.size(),
              result.charted_texels, result.rays);
  return 0;
}
