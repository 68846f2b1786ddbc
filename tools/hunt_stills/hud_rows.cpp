// The row "hud-feed": the in-match HUD of a hunt over a plain backdrop, filled as `hunt_hud::draw` fills it
// from a hunt state (the local hunter 18 m south-east of the pad, looting, both monsters near, one hurt)
// and with the feed's three hunt lines, newest first.
#include "hud_rows.h"

#include <cstdio>

#include "client/ui_panels/all.h"
#include "client/hunt_client/hunt_client.h"
#include "client/hunt_hud/draw.h"
#include "client/ui/headless.h"
#include "client/kill_feed/kill_feed.h"
#include "client/hunt_hud/panel.h"
#include "client/ui/text_writers.h"
#include "game/maps/forest_ground.h"

namespace hunt_stills {

namespace {

namespace ndm = network_deathmatch;

// Renders one HUD picture from made-up match data. A hand-built hunt message becomes a snapshot
// and then HUD values, which are applied to the panels' nodes before each UI frame; vitals and
// feed entries go straight into the UI state. The still is written after the last frame, and the
// result is 1 if that fails, otherwise 0.
constexpr glm::uvec2 SIZE{960, 540};
constexpr int FRAMES = 3;

hunt_client::HudValues hud_values() {
  ndm::HuntWire wire;
  wire.me = ndm::HuntMe{2, 3, 0.4f, 0.0f};
  const glm::vec3 pad = maps::forest_start_point();
  // 12 m along x and 13 m along z from the pad, so sqrt(144 + 169) = 17.7 m away.
  const glm::vec3 hunter = pad + glm::vec3(12.0f, 0.0f, 13.0f);
  ndm::MonsterWire strider;
  strider.position = {hunter.x - 20.0f, hunter.y, hunter.z - 30.0f};
  strider.health = 0.62f;
  // Starts as a copy of the strider, so kind, position and health all have to be set again.
  ndm::MonsterWire matriarch = strider;
  matriarch.kind = 1;
  matriarch.position = {hunter.x + 25.0f, hunter.y + 9.0f, hunter.z - 10.0f};
  matriarch.health = 0.9f;
  wire.monsters = {strider, matriarch};
  // One instant serves as both arrival time and reading time, so the snapshot has no age when the
  // values are worked out.
  const network::Instant now = network::monotonic_now();
  const hunt_client::HuntSnapshots snapshots = hunt_client::first_snapshot(std::move(wire), now);
  return hunt_client::hud_values(snapshots, hunt_client::HunterView{hunter, 0.4f}, false, pad, now);
}

// Pushed oldest first, which leaves the plain kill as the newest line. `kind` goes with the field
// that is filled in: `creature` for 1, `banked` for 2.
void push_feed(ui::UiState& s) {
  kill_feed::FeedEntry bank;
  bank.kind = 2;
  bank.banked = 3;
  kill_feed::push(s.feed, bank);
  kill_feed::FeedEntry hunted;
  hunted.kind = 1;
  hunted.creature = 1;
  kill_feed::push(s.feed, hunted);
  kill_feed::FeedEntry killed;
  killed.kind = 0;
  kill_feed::push(s.feed, killed);
}

}  // namespace

int write_hud_rows(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  ui::HeadlessUi u{glm::vec2(SIZE), ui_panels::all()};
  u.set_screen(ui::MenuScreen::Pause);
  ui::UiState& s = u.state();
  s.menu_open = false;
  s.vital = 100;
  s.magazine_rounds = 5;
  s.reserve_rounds = 30;
  push_feed(s);
  const hunt_client::HudValues values = hud_values();
  for (int i = 0; i < FRAMES; ++i) {
    // Applied before u.frame(), so the frame lays out the nodes with these values already in them.
    ecs::run_once(u.world, [&](ecs::Query<const hunt_hud::HuntPart, ui_layout::Node, ecs::Opt<ui_layout::Text>> nodes) {
      hunt_hud::apply(&values, nodes);
    });
    u.frame();
  }
  std::string error;
  const std::filesystem::path path = dir / "hud-feed.png";
  if (!ui_layout::write_still(rig, u.world, SIZE, path, error)) {
    std::fprintf(stderr, "hunt_stills: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace hunt_stills
