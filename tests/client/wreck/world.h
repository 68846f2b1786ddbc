#pragma once

// A windowless world with the wreck chain, fixed 1/60 s frames, the stores, and the fixture model (or any
// parsed model) waiting as the skin's loaded file.

#include <chrono>

#include "client/wreck/kit.h"
#include "client/wreck/plugin.h"
#include "client/wreck/scatter.h"
#include "fixture.h"

namespace test {

inline constexpr std::chrono::nanoseconds FRAME{16'666'667};

struct WreckWorld {
  ecs::App app;
  explicit WreckWorld(std::chrono::nanoseconds frame = FRAME) {
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(frame));
    app.init_resource<engine::Assets>();
    app.init_resource<gltf::SceneLoader>();
    app.init_resource<gltf::EmbeddedFiles>();
    app.init_resource<view::ViewState>();
    app.add_plugins(wreck::WreckPlugin{});
  }
  ecs::World& world() { return app.world(); }
  wreck::WreckKit& kit() { return world().resource_mut<wreck::WreckKit>().bypass(); }
  engine::Assets& assets() { return world().resource_mut<engine::Assets>().bypass(); }
  // The skin's model as loaded.
  void load(std::size_t skin, gltf::Scene scene) { kit().scenes[skin] = parsed(std::move(scene)); }
  void send(const pyro::Burst& burst) { world().resource_mut<ecs::Events<pyro::Burst>>().bypass().send(burst); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  template <class C>
  std::size_t count() {
    return world().query<const C>().count();
  }
  std::vector<wreck::Piece> pieces() {
    std::vector<wreck::Piece> out;
    world().query<const wreck::Piece>().each([&](const wreck::Piece& p) { out.push_back(p); });
    return out;
  }
};

inline pyro::Burst drone_down(std::uint64_t seed, glm::vec3 position = glm::vec3(0.0f, 2.0f, 0.0f), std::uint8_t model = 0) {
  pyro::Burst::DroneDown d;
  d.model = model;
  d.position = position;
  d.seed = seed;
  return pyro::Burst{d};
}

}  // namespace test
