/*
 * Runs the hunt panels and their draw system in a small app with a real local match, then reads
 * back what each tagged node shows. Data goes one way: a test fills a hunt wire, start() hands it
 * to the match, app.update() runs the draw system, and node() finds the result by its tag. The
 * fixture and the session hold the same match, so a test can alter the match between frames and
 * see the next frame react. Time-based cases set the hurt times relative to the monotonic clock
 * instead of waiting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "client/deathmatch_play/offline.h"
#include "client/hunt_hud/draw.h"
#include "client/play/session.h"
#include "game/maps/assembly.h"
#include "game/maps/forest_ground.h"

namespace {

namespace ndm = network_deathmatch;
using hunt_hud::HuntNode;
using hunt_hud::HuntPart;
using ui_layout::Display;

// The arena is built on the first call and then shared by reference, so the tests in this process
// pay for one build only.
const world::Arena& forest_arena() {
  static const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  return arena;
}

// Health is a share of full health, not points: 0.5 is drawn as a half-full bar. Fields not set
// here keep the wire's defaults.
ndm::MonsterWire monster(std::uint8_t kind, glm::vec3 at, float health, bool dying = false) {
  ndm::MonsterWire m;
  m.kind = kind;
  m.position = {at.x, at.y, at.z};
  m.health = health;
  m.dying = dying;
  return m;
}

// The HUD panels in a world with a hunt the local hunter plays alone, standing `offset` from the pad.
struct HudApp {
  ecs::App app;
  // Shared with the session that the constructor starts, which is why a test can switch off
  // `active` or move a hurt time here and have the HUD see it.
  std::shared_ptr<play::LocalDeathmatch> match = std::make_shared<play::LocalDeathmatch>();
  glm::vec3 pad = maps::forest_start_point();

  // The session is started on a local Controls before that is moved into the app. The panels are
  // spawned straight away by run_once, so they exist before the first update runs the draw system.
  HudApp() {
    Controls controls;
    play::start_session(controls, play::LocalDeathmatchSession{match});
    app.insert_resource(std::move(controls));
    ecs::run_once(app.world(), [](ecs::Commands commands) {
      commands.spawn(ui_layout::Node{}).with_children([](ecs::ChildBuilder& b) { hunt_hud::spawn_panel(b); });
    });
    app.add_systems(ecs::Update, hunt_hud::draw);
  }
  // Call once before the first update that should show a hunt. Monster positions in the wire are
  // absolute, so tests add the pad themselves, while `offset` is relative to it.
  void start(glm::vec3 offset, ndm::HuntWire wire, float yaw = 0.0f) {
    match->nav.emplace();  // taken over: the forest's own graph is slow to build and the HUD needs none
    deathmatch_play::start_local_hunt(*match, forest_arena(), pad + offset, std::move(wire), network::monotonic_now());
    // Set after the hunt has started, so the start cannot overwrite it. The arrow on the pad line
    // depends on this angle.
    match->sim.player(match->local_slot).fighter.yaw = yaw;
  }
  // The node tagged `want`: its display, text and width.
  struct Seen {
    // The defaults read as a hidden, empty node, which is what a failed lookup returns.
    Display display = Display::None;
    std::string text;
    ui_layout::Val width;
  };
  // Walks the tagged parts and keeps the one whose node and kind both match. Kind tells the two
  // monster rows apart, and the status and hold parts are found under kind 0. Text is optional
  // because bars carry none. A missing part fails the test but does not stop it.
  Seen node(HuntNode node, std::uint8_t kind = 0) {
    std::optional<Seen> seen;
    app.world().query<const HuntPart, const ui_layout::Node, ecs::Opt<const ui_layout::Text>>().each(
        [&](const HuntPart& p, const ui_layout::Node& n, const ui_layout::Text* t) {
          if (p.node == node && p.kind == kind) seen = Seen{n.style.display, t ? t->text : "", n.style.width};
        });
    EXPECT_TRUE(seen.has_value());
    return seen.value_or(Seen{});
  }
  // Looks at the node's own display only, not at its parents, so a label inside a hidden panel is
  // judged by itself.
  bool shown(HuntNode n, std::uint8_t kind = 0) { return node(n, kind).display != Display::None; }
};

// No update runs here, so these checks see the state as spawned, before the draw system has
// touched it.
TEST(HuntHud, TheThreePanelsAreBuiltHiddenWithTheirPartsInOrder) {
  HudApp h;
  std::vector<std::string> names;
  h.app.world().query<const ui_layout::DebugName>().each([&](const ui_layout::DebugName& n) { names.push_back(n.name); });
  EXPECT_EQ(names, (std::vector<std::string>{"hunt status", "hunt monsters", "hunt hold"}));
  std::size_t parts = 0;
  h.app.world().query<const HuntPart, const ui_layout::Node>().each([&](const HuntPart&, const ui_layout::Node&) { ++parts; });
  EXPECT_EQ(parts, 11u);  // two status lines, the hold's three, and three per monster
  // The names are written at spawn, so they can be read while the rows are still hidden.
  EXPECT_EQ(h.node(HuntNode::MonsterName, 0).text, "RIRAZOD ORAZOZI");
  EXPECT_EQ(h.node(HuntNode::MonsterName, 1).text, "ZIZAVUVOZA MATRIARCH");
  EXPECT_FALSE(h.shown(HuntNode::Hold));
  EXPECT_FALSE(h.shown(HuntNode::MonsterRow, 1));
}

// Shows the hold and a monster row first and only then ends the hunt, so the draw system has to
// hide them actively.
TEST(HuntHud, OutsideALiveHuntEveryNodeIsHiddenEvenThoseShownTheFrameBefore) {
  HudApp h;
  ndm::HuntWire wire;
  wire.me.extracting = 0.5f;
  wire.monsters = {monster(0, h.pad + glm::vec3(10.0f, 0.0f, 0.0f), 0.5f)};
  h.start({10.0f, 0.0f, 0.0f}, wire);
  h.app.update();
  // Without this step the later checks would also pass for nodes that were never shown.
  ASSERT_TRUE(h.shown(HuntNode::Hold));
  ASSERT_TRUE(h.shown(HuntNode::MonsterRow, 0));
  h.match->active = false;
  h.app.update();
  for (const HuntNode n : {HuntNode::StatusText, HuntNode::PadText, HuntNode::Hold, HuntNode::HoldLabel, HuntNode::HoldFill})
    EXPECT_FALSE(h.shown(n)) << static_cast<int>(n);
  // Kind 1 had no monster in the wire and must stay hidden as well.
  for (std::uint8_t kind : {0, 1})
    for (const HuntNode n : {HuntNode::MonsterRow, HuntNode::MonsterName, HuntNode::MonsterBar})
      EXPECT_FALSE(h.shown(n, kind)) << static_cast<int>(n);
}

TEST(HuntHud, StatusAndPadLines) {
  HudApp h;
  ndm::HuntWire wire;
  wire.me.carrying = 40;
  wire.me.banked = 1234;
  h.start({0.0f, 0.0f, 12.2f}, wire);  // the pad lies due -Z, straight ahead at yaw 0
  h.app.update();
  EXPECT_TRUE(h.shown(HuntNode::StatusText));
  EXPECT_EQ(h.node(HuntNode::StatusText).text, " HUNT / VIREZUV EDERA   CARRYING 40\n   BANKED 1234");
  EXPECT_TRUE(h.shown(HuntNode::PadText));
  // The distance of 12.2 m is printed in whole metres. The letter gives the compass direction and
  // the arrow the direction relative to the hunter's view; at yaw 0 both point along -Z.
  EXPECT_EQ(h.node(HuntNode::PadText).text, "PAD 12 M  N  ^");
  // Neither action is under way, so the hold is hidden and its label and fill are at their empty
  // values.
  EXPECT_FALSE(h.shown(HuntNode::Hold));
  EXPECT_EQ(h.node(HuntNode::HoldLabel).text, "");
  EXPECT_EQ(h.node(HuntNode::HoldFill).width, ui_layout::pct(0));
}

// With extracting at 0.25 and looting at 0.9 the label says EXTRACTING and the bar stands at 25%,
// so the larger share does not decide. A looting share of 1.2 is cut to 100%.
TEST(HuntHud, TheHoldShowsTheActionAndItsShare) {
  struct Case {
    const char* name;
    float extracting, looting;
    const char* word;
    float width;
  };
  const Case cases[] = {
      {"extracting wins over looting", 0.25f, 0.9f, "EXTRACTING", 25.0f},
      {"looting past its end fills the bar", 0.0f, 1.2f, "LOOTING", 100.0f},
  };
  for (const Case& c : cases) {
    HudApp h;
    ndm::HuntWire wire;
    wire.me.extracting = c.extracting;
    wire.me.looting = c.looting;
    h.start({20.0f, 0.0f, 0.0f}, wire);
    h.app.update();
    EXPECT_TRUE(h.shown(HuntNode::Hold)) << c.name;
    EXPECT_EQ(h.node(HuntNode::HoldLabel).text, c.word) << c.name;
    EXPECT_EQ(h.node(HuntNode::HoldFill).width, ui_layout::pct(c.width)) << c.name;
  }
}

// A row needs a living monster, a hunter with health left, and a distance within a limit between
// 149 and 151 m. The bar's share is held to 0 to 1, and a value that is not a number counts as 0.
TEST(HuntHud, MonsterRowsNearAliveAndForAHunterOnHisFeet) {
  struct Case {
    const char* name;
    float away;
    float health;
    bool dying, down, shown;
    // Hidden rows expect 0 although their monster has health 0.5, so the bar is not filled for a
    // row that is not shown.
    float width;
  };
  const Case cases[] = {
      {"149 m away", 149.0f, 0.5f, false, false, true, 50.0f},
      {"151 m away, never hurt", 151.0f, 0.5f, false, false, false, 0.0f},
      {"a dead monster", 10.0f, 0.5f, true, false, false, 0.0f},
      {"a down hunter", 10.0f, 0.5f, false, true, false, 0.0f},
      {"health above 1: a full bar", 10.0f, 1.4f, false, false, true, 100.0f},
      {"health below 0: an empty bar", 10.0f, -0.2f, false, false, true, 0.0f},
      {"health not a number: an empty bar", 10.0f, std::numeric_limits<float>::quiet_NaN(), false, false, true, 0.0f},
  };
  for (const Case& c : cases) {
    HudApp h;
    ndm::HuntWire wire;
    // The hunter stands 20 m from the pad along -Z, so subtracting a further 20 makes `away` the
    // level distance between the two. The 14 m of height leaves the 149 m case under 150 m even in
    // a straight line, at about 149.7 m.
    wire.monsters = {monster(1, h.pad + glm::vec3(0.0f, 14.0f, -c.away - 20.0f), c.health, c.dying)};
    h.start({0.0f, 0.0f, -20.0f}, wire);
    // Done after start(), which sets up the player this changes.
    if (c.down) h.match->sim.player(h.match->local_slot).fighter.health = 0;
    h.app.update();
    EXPECT_EQ(h.shown(HuntNode::MonsterRow, 1), c.shown) << c.name;
    EXPECT_FALSE(h.shown(HuntNode::MonsterRow, 0)) << c.name << ": no strider";
    EXPECT_EQ(h.node(HuntNode::MonsterBar, 1).width, ui_layout::pct(c.width)) << c.name;
  }
}

TEST(HuntHud, AFarMonsterShowsForFiveSecondsAfterItsLastHurt) {
  HudApp h;
  ndm::HuntWire wire;
  // 171 m from the pad is 151 m from the hunter, out of range, so only the recent hurt can bring
  // the row up.
  wire.monsters = {monster(0, h.pad + glm::vec3(0.0f, 0.0f, -171.0f), 0.7f)};
  h.start({0.0f, 0.0f, -20.0f}, wire);
  // Index 0 is the monster's kind. One second ago is inside the five, and the six seconds used
  // below are outside.
  h.match->hunt->last_hurt[0] = network::add_seconds(network::monotonic_now(), -1.0);
  h.app.update();
  EXPECT_TRUE(h.shown(HuntNode::MonsterRow, 0));
  h.match->hunt->last_hurt[0] = network::add_seconds(network::monotonic_now(), -6.0);
  h.app.update();
  EXPECT_FALSE(h.shown(HuntNode::MonsterRow, 0));
  h.match->hunt->last_hurt[0] = network::add_seconds(network::monotonic_now(), 30.0);  // later than now: 0 s ago
  h.app.update();
  EXPECT_TRUE(h.shown(HuntNode::MonsterRow, 0));
}

// A global because the counting system is a plain function and can capture nothing. The test
// resets it before the frame it measures.
std::size_t changed_nodes = 0;
// Node and text changes are counted apart, so a part with both changed adds two.
void count_changed(ecs::Query<const HuntPart, ecs::Changed<ui_layout::Node>> nodes,
                   ecs::Query<const HuntPart, ecs::Changed<ui_layout::Text>> texts) {
  nodes.each([](const HuntPart&) { ++changed_nodes; });
  texts.each([](const HuntPart&) { ++changed_nodes; });
}

// The draw system must write a node only when its value differs; writing the same value each frame
// would count as a change here.
TEST(HuntHud, ASteadyFrameChangesNoNode) {
  HudApp h;
  // Ordered after the draw system so that it sees the changes of the same frame.
  h.app.add_systems(ecs::Update, ecs::systems(count_changed).after(&hunt_hud::draw));
  ndm::HuntWire wire;
  wire.me.looting = 0.4f;
  wire.monsters = {monster(0, h.pad + glm::vec3(10.0f, 0.0f, 0.0f), 0.5f)};
  h.start({5.0f, 0.0f, 5.0f}, wire);
  // Two frames let the changes from spawning and the first drawing pass before the counter is
  // reset.
  h.app.update();
  h.app.update();
  changed_nodes = 0;
  h.app.update();
  EXPECT_EQ(changed_nodes, 0u);
}

}  // namespace
