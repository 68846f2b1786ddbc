#include <gtest/gtest.h>

#include <map>

#include "stage.h"

namespace pyro {
namespace {

using test::Stage;

// How many times the second reader (the wreck scatter's place) saw each burst, by seed.
struct Seen {
  std::map<std::uint64_t, int> times;
};
struct Sent {
  std::uint64_t next = 1;
};

void second_reader(ecs::EventReader<Burst> bursts, ecs::ResMut<Seen> seen) {
  bursts.read([&](const Burst& b) { ++seen->times[std::get<Burst::Blast>(b.value).seed]; });
}
// A fixed step of the client tick: one blast a step.
void tick(ecs::EventWriter<Burst> bursts, ecs::ResMut<Sent> sent) {
  bursts.send(Burst{Burst::Blast{glm::vec3(0.0f), sent->next++}});
}

TEST(PyroEvents, EachBurstReachesBothReadersOnceWithNoneOrThreeFixedStepsAFrame) {
  Stage stage;
  stage.app.insert_resource(Seen{});
  stage.app.insert_resource(Sent{});
  stage.app.insert_resource(ecs::FixedTime::from_duration(ecs::CHECK_FRAME_TIME / 3));
  stage.app.add_systems(ecs::FixedUpdate, tick);
  stage.app.add_systems(ecs::Update, second_reader);
  // Frames of three fixed steps, frames of none, alternating.
  for (int frame = 0; frame < 8; ++frame) {
    const ecs::Duration step = frame % 2 == 0 ? ecs::CHECK_FRAME_TIME : ecs::Duration{0};
    stage.app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(step));
    stage.app.update();
  }
  const std::uint64_t sent = stage.app.world().resource<Sent>().next - 1;
  ASSERT_GE(sent, 9u);
  const Seen& seen = stage.app.world().resource<Seen>();
  ASSERT_EQ(seen.times.size(), sent);
  for (const auto& [seed, times] : seen.times) EXPECT_EQ(times, 1) << seed;
  // pyro::ignite lit each blast once: one flare each, none has burnt out yet (0.55 s).
  EXPECT_EQ(stage.count<Flare>(), sent);
}

}  // namespace
}  // namespace pyro
