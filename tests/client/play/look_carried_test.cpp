// A shot's request and an impact's cue carry the theme the step played under; the look of the map is
// chosen from it when they are shown, and a theme changed in between does not change it.
#include <gtest/gtest.h>

#include "client/play/audio.h"
#include "client/play/setup.h"
#include "client/play/step_feedback.h"
#include "client/sound/forest_floor.h"
#include "fixture.h"

namespace {

struct LookCase {
  MapId map;
  Theme theme;
  bool classic;
};

TEST(LookCarried, AShotAndAnImpactShowTheLookOfTheThemeTheyWereFiredUnder) {
  const LookCase cases[] = {
      {MapId::WellCourt, Theme::Classic, true},  // its ground takes the look's class
      {MapId::WellCourt, Theme::Future, false},
      {MapId::Courtyard, Theme::Classic, false},
      {MapId::LanternWilds, Theme::Future, true},
  };
  for (const LookCase& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.map) * 10 + static_cast<int>(k.theme));
    TickFixture fx;
    fx.sim.map = k.map;
    fx.settings.theme = k.theme;
    fx.arena.boxes.clear();
    const glm::vec3 point(0.0f, 0.0f, 0.0f);
    play::TickContext c = fx.context();
    fx.effects.list.clear();
    fx.cues.requests.clear();
    play::shot_effects(c, play::ShownShot{glm::vec3(0.0f, 1.6f, 5.0f), point, false, false, std::nullopt, 7, false});
    play::impact_cue(c, point);
    fx.settings.theme = k.theme == Theme::Classic ? Theme::Future : Theme::Classic;  // changed before it is shown

    ASSERT_EQ(fx.effects.list.size(), 1u);
    EXPECT_EQ(play::shot_surface_flag(fx.effects.list[0]), k.classic);
    ASSERT_EQ(fx.cues.requests.size(), 1u);
    const std::uint8_t fallback = k.classic ? 1 : 0;
    EXPECT_EQ(play::ground_of(fx.cues.requests[0]),
              sound::forest_floor::ground_at(static_cast<std::uint8_t>(k.map), sound::forest_floor::ground_kind(k.map), fallback, {}, point));
  }
}

}  // namespace
