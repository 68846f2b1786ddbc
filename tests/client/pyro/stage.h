#pragma once

#include <vector>

#include "client/pyro/pyro.h"

namespace pyro::test {

// The pyro plugin in a windowless app: the view state, the asset stores and frames of 1/60 s.
struct Stage {
  ecs::App app;

  Stage() {
    app.insert_resource(view::ViewState{});
    app.insert_resource(engine::Assets{});
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    app.add_plugins(PyroPlugin{});
  }
  void send(Burst burst) { app.world().resource_mut<ecs::Events<Burst>>().bypass().send(burst); }
  template <class C>
  std::vector<C> all() {
    std::vector<C> out;
    app.world().query<const C>().each([&](const C& c) { out.push_back(c); });
    return out;
  }
  template <class C>
  std::size_t count() {
    return app.world().query<const C>().count();
  }
  std::size_t sprites_of(std::uint8_t kind) {
    std::size_t n = 0;
    for (const Particle& p : all<Particle>()) n += p.kind == kind;
    return n;
  }
};

}  // namespace pyro::test
