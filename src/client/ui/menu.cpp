/*
 * Spawns the whole menu as one tree: a full-size stage, a row inside it and a 420 px panel that
 * holds the entries of all screens at once. Most entries carry an OnScreens bit mask naming the
 * screens they belong to, and pressing one is described by its Action. Since every screen shares
 * the same column, spawn order is also the order from top to bottom. The larger pages come from
 * their own spawn functions, called between the main buttons and the BACK buttons.
 */
#include "client/ui/tree.h"

namespace ui {

using ui_layout::Align;
using ui_layout::Background;
using ui_layout::BorderColor;
using ui_layout::CornerRadius;
using ui_layout::Direction;
using ui_layout::Justify;
using ui_layout::Node;

namespace {

// Joins the screens' bits with OR, so a screen listed twice does no harm and an empty list gives
// 0, a mask that names no screen.
std::uint16_t mask(std::initializer_list<MenuScreen> screens) {
  std::uint16_t m = 0;
  for (const MenuScreen s : screens) m |= screen_bit(s);
  return m;
}

// The low thirteen bits, 0 to 12. A screen given a higher bit would be left out of the hint below
// until this constant grows with it.
constexpr std::uint16_t ALL_SCREENS = 0x1fff;

}  // namespace

void spawn_menu_stage(ecs::ChildBuilder& b) {
  Style stage;
  stage.position = ui_layout::Position::Absolute;
  // Absolute position with all four offsets at zero stretches the stage over its parent.
  stage.left = stage.right = stage.top = stage.bottom = px(0);
  stage.padding = all(px(16));
  stage.direction = Direction::Column;
  stage.align_items = Align::Center;
  b.spawn(Node{stage}, MenuStage{}).with_children([](ecs::ChildBuilder& st) {
    Style row;
    row.align_items = Align::Center;
    row.column_gap = px(18);
    row.margin = {px(0), px(0), auto_val(), auto_val()};
    st.spawn(Node{row}, MenuRow{}).with_children([](ecs::ChildBuilder& r) {
      Style panel;
      panel.width = px(420);
      panel.padding = all(px(28));
      panel.border = all(px(1));
      panel.row_gap = px(12);
      // Keeps the panel at its 420 px when the row runs short of width.
      panel.shrink = 0;
      panel.direction = Direction::Column;
      r.spawn(Node{panel}, Background{rgba(0.012f, 0.031f, 0.043f, 0.92f)},
              BorderColor{rgba(0.24f, 0.82f, 0.78f, 0.72f)}, CornerRadius{3}, ui_layout::GlobalZ{10},
              ui_layout::BoxShadow{rgba(0.01f, 0.02f, 0.03f, 0.70f), {0, 0}, 10, 32}, MenuRoot{}, ReadingPanel{})
          .with_children([](ecs::ChildBuilder& p) { menu_children(p); });
    });
  });
}

void menu_children(ecs::ChildBuilder& p) {
  using enum MenuScreen;
  auto on = [](std::initializer_list<MenuScreen> s) { return OnScreens{mask(s)}; };
  corner_marks(p, 20, 2, 1);
  Style header;
  header.justify = Justify::SpaceBetween;
  p.spawn(Node{header}).with_children([](ecs::ChildBuilder& h) {
    spawn_text(h, "LONG RANGE  /  SHORT ODDS", 12, teal());
    spawn_text(h, version_label(), 12, muted());
  });
  Style brand;
  brand.margin.top = px(-5);
  p.spawn(Node{brand}, text("Vantor", 72, ink()), TitleBrand{}, on({Title, Servers, Connecting}))
      .with_children([](ecs::ChildBuilder& t) { t.spawn(ui_layout::TextSpan{"_", 72, teal()}, BrandCursor{}); });
  // The underscore is a span of its own, so it can have another colour and be reached through
  // BrandCursor without touching the name.
  Style lifted;
  lifted.margin.top = px(-2);
  p.spawn(Node{lifted}, text("UNNAMED / SET A NAME IN SETTINGS", 14, teal()), TitleIdentity{}, on({Title}));
  // One title entity serves nine screens; SETTINGS is just the text it is spawned with.
  p.spawn(Node{lifted}, text("SETTINGS", 30, ink()), SettingsTitle{},
          on({Settings, Controls, Arsenal, Graphics, Maps, Rooms, Play, Solo, Lobby}));
  p.spawn(Node{lifted}, text("PAUSED", 36, ink()), PauseTitle{}, on({Pause}));
  p.spawn(Node{}, text("CLASSIC / VANTOR GAMES", 16, muted()), SceneCaption{},
          on({Servers, Settings, Controls, Arsenal, Graphics, Connecting, Pause, Maps, Solo}));
  Style hint;
  hint.margin.top = px(8);
  p.spawn(Node{hint}, text("A quiet sightline. One clean decision.", 14, muted()), MenuHint{},
          OnScreens{static_cast<std::uint16_t>(ALL_SCREENS & ~screen_bit(Title))});
  // Made once so that the map buttons of Solo and Pause start with the same words.
  const std::string map_label = map_button_label(MapId::Courtyard);
  action_button(p, act(ActionKind::ChooseMap), map_label, false, on({Solo}), true);
  // Buttons of different screens are interleaved; only the order among those that share a screen
  // shows. Pause therefore reads RESUME DUEL, PLAY AGAIN, the map, FIND MATCH and SETTINGS, with
  // LEAVE MATCH and QUIT TO DESKTOP further down.
  action_button(p, act(ActionKind::Resume), "RESUME DUEL", true, on({Pause}), false);
  action_button(p, act(ActionKind::PlayAgain), "PLAY AGAIN", true, on({Pause}), false);
  action_button(p, act(ActionKind::ChooseMapPause), map_label, false, on({Pause}), false);
  action_button(p, act(ActionKind::FindMatch), "FIND MATCH", false, on({Pause}), false);
  action_button(p, act(ActionKind::OpenSettings), "SETTINGS", false, on({Pause}), false);
  action_button(p, act(ActionKind::OpenPlay), "PLAY", true, on({Title}), true);
  action_button(p, act(ActionKind::OpenSettings), "SETTINGS", false, on({Title}), true);
  card_button(p, act(ActionKind::OpenSolo), "SOLO", "OFFLINE  /  DUEL VS BOT\nSURVIVAL  /  DRONE RANGE", on({Play}));
  card_button(p, act(ActionKind::FindMatch), "ONLINE", "1V1  /  2V2  /  DEATHMATCH\nCLASSIC  /  ROOMS", on({Play}));
  card_button(p, act(ActionKind::OpenLobby), "LOBBY", "2 TO 4 PLAYERS  /  ONE CODE", on({Play}));
  action_button(p, act(ActionKind::DuelVsBot), "DUEL VS BOT", true, on({Solo}), true);
  action_button(p, act(ActionKind::Survival), "SURVIVAL", false, on({Solo}), true);
  action_button(p, act(ActionKind::DeathmatchVsBots), "DEATHMATCH VS BOTS", false, on({Solo}), true);
  action_button(p, act(ActionKind::DroneRange), "DRONE RANGE", false, on({Solo}), true);
  action_button(p, act(ActionKind::Hunt), "HUNT / VIREZUV EDERA", false, on({Solo}), true);
  spawn_rooms_page(p);
  spawn_lobby_page(p);
  spawn_browser_page(p);
  spawn_settings_page(p);
  spawn_bind_page(p);
  spawn_arsenal_page(p);
  spawn_graphics_page(p);
  spawn_map_page(p);
  Style notice;
  // Carries no OnScreens mask and is spawned hidden, so an empty notice takes no room in the
  // column.
  notice.display = ui_layout::Display::None;
  p.spawn(Node{notice}, text("", 10, teal()), PreferencesNotice{});
  action_button(p, act(ActionKind::ResetBinds), "RESET DEFAULTS", false, on({Controls}), false);
  // BACK is spawned twice because the last argument differs between the two groups of screens. The
  // masks must not overlap, or a screen would show both; Servers is in neither, since the browser
  // page brings its own.
  action_button(p, act(ActionKind::Back), "BACK", false, on({Settings, Controls, Arsenal, Graphics}), false);
  action_button(p, act(ActionKind::Back), "BACK", false, on({Maps, Rooms, Play, Solo, Lobby}), true);
  action_button(p, act(ActionKind::LeaveMatch), "LEAVE MATCH", false, on({Pause}), false);
  Style rule;
  rule.width = pct(100);
  rule.height = px(1);
  rule.margin.top = px(10);
  p.spawn(Node{rule}, Background{rgba(0.25f, 0.45f, 0.43f, 0.55f)}, TitleRule{}, on({Title}));
  action_button(p, act(ActionKind::Quit), "QUIT TO DESKTOP", false, on({Title}), true);
  action_button(p, act(ActionKind::Quit), "QUIT TO DESKTOP", false, on({Pause}), false);
}

}  // namespace ui
