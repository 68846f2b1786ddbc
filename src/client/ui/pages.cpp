#include <algorithm>
#include <array>

#include "client/preferences/binds.h"
#include "client/ui/tree.h"
#include "game/maps/spawns.h"

namespace ui {

using ui_layout::Align;
using ui_layout::Background;
using ui_layout::BorderColor;
using ui_layout::CornerRadius;
using ui_layout::Direction;
using ui_layout::Justify;
using ui_layout::Node;

// The position is the bind index, used as well for default_binds, the Rebind action, BindRow and
// BindValue, so reordering the names alone would label the wrong keys. spawn_bind_page repeats the
// length 17 as a literal.
const std::array<std::string_view, 17> BIND_NAMES = {
    "FORWARD", "BACK",  "LEFT",   "RIGHT",      "JUMP",  "CROUCH",    "WALK",            "FIRE",           "SCOPE",
    "RELOAD",  "MENU",  "FULLSCREEN", "KNIFE", "KNIFE ALT", "DRONE OFFENSIVE", "DRONE OBJECTIVE", "DRONE DEFENSIVE"};

// The position travels in PickRifle and RifleValue. spawn_arsenal_page repeats the length 13 as a
// literal, so a new finish needs both changed.
const std::array<std::string_view, 13> RIFLE_FINISH_NAMES = {
    "LUNAR-50",      "HEIRLOOM",        "SHADOW-50",      "POLYMER-X",     "WRAITH-50",     "JUNGLE-K",       "ARCTIC-50",
    "SHOWROOM BLACK", "SHOWROOM BLUE", "SHOWROOM WINTER", "SHOWROOM OLIVE", "SHOWROOM GILT", "SHOWROOM EMBER"};

// Runs in parallel with SKIN_SWATCHES: the same index picks the name and the colour of a drone.
const std::array<std::string_view, 4> DRONE_SKIN_NAMES = {"RAZOR", "SABER", "LUMEN", "WRAITH"};

namespace {

// The shared frame of the plain pages: a full-width column that belongs to one screen. It returns
// the entity so the caller can hang the content on it.
ecs::EntityCommands page(ecs::ChildBuilder& b, MenuScreen screen, float row_gap) {
  Style s;
  s.width = pct(100);
  s.margin.top = px(2);
  s.row_gap = px(row_gap);
  s.direction = Direction::Column;
  return b.spawn(Node{s}, OnScreens{screen_bit(screen)});
}

// The text is created at the regular size, and both sizes are kept in Secondary so that it can be
// switched to the alternate one later. Nothing here applies the alternate size.
ecs::EntityCommands secondary(ecs::ChildBuilder& b, std::string_view words, float regular, float alternate) {
  return b.spawn(Node{}, text(words, regular, dim()), Secondary{regular, alternate});
}

}  // namespace

// ---- key binds

void bind_button(ecs::ChildBuilder& b, std::uint8_t index) {
  // The index is used unchecked for the name and the default key, so it must be below 17.
  Style s;
  s.height = px(32);
  s.min_width = px(0);
  s.padding.left = s.padding.right = px(8);
  s.border = all(px(1));
  s.basis = pct(50);
  s.grow = 1;
  s.column_gap = px(6);
  s.align_items = Align::Center;
  s.justify = Justify::SpaceBetween;
  b.spawn(Node{s}, Background{box_fill()}, BorderColor{cell_edge()}, CornerRadius{5}, ui_layout::Button{},
          ui_layout::Interact{}, act(ActionKind::Rebind, index), BindRow{index})
      .with_children([&](ecs::ChildBuilder& c) {
        secondary(c, BIND_NAMES[index], 11, 12);
        const Binds defaults = default_binds();
        // Starts with the default key, not the player's own; BindValue keeps the index so that
        // this text can be matched to its bind.
        c.spawn(Node{}, text(bind_label(defaults[index]), 12, teal()), BindValue{index});
      });
}

void spawn_bind_page(ecs::ChildBuilder& b) {
  page(b, MenuScreen::Controls, 6).with_children([](ecs::ChildBuilder& pg) {
    // Two binds to a row, with first running 0, 2 and so on up to 16. The sum is an int, hence the
    // cast back to the counter's type.
    for (std::uint8_t first = 0; first < 17; first = static_cast<std::uint8_t>(first + 2)) {
      Style row;
      row.width = pct(100);
      row.column_gap = px(12);
      row.align_items = Align::Start;
      pg.spawn(Node{row}).with_children([&](ecs::ChildBuilder& r) {
        bind_button(r, first);
        if (first + 1 < 17) {
          bind_button(r, static_cast<std::uint8_t>(first + 1));
        } else {
          // Seventeen is odd, so the last row has a single button. The empty node takes up the
          // other half, without which that button would grow to the full width.
          Style filler;
          filler.basis = pct(50);
          filler.grow = 1;
          filler.shrink = 1;
          r.spawn(Node{filler});
        }
      });
    }
  });
}

// ---- map list

namespace {

// Heading of one column on the map page, with the action that all its cards send.
struct MapGroup {
  std::string_view title, subtitle;
  ActionKind action;
};
// The position is the group number that group_maps switches on, so the two must be kept in the
// same order.
constexpr std::array<MapGroup, 4> MAP_GROUPS = {{
    {"DUEL", "FIRST TO 5 ROUNDS", ActionKind::PickMap},
    {"PAYLOAD", "FIRST TO 3 DELIVERIES", ActionKind::PickMap},
    {"DEATHMATCH", "FIRST TO 20 FRAGS", ActionKind::PickDeathmatchMap},
    {"HUNT", "OFFLINE / EXPLORE AND SURVIVE", ActionKind::PickMap},
}};

struct MapCardText {
  std::string_view title, description;
};
// Indexed by the numeric value of MapId, so the order has to follow that enum. The array size is
// fixed by MAP_COUNT: an entry too many does not compile, but one too few does and leaves the last
// card without text.
constexpr std::array<MapCardText, maps::MAP_COUNT> MAP_CARDS = {{
    {"COURTYARD", "Twin arches, a central bridge, familiar angles."},
    {"SWITCHYARD", "Freight-car peeks, long rail lanes, raised loading decks."},
    {"SUNKEN OBSERVATORY", "An open excavation between split observing terraces."},
    {"BREAKWATER", "Sea-fort causeways, tidal cover, elevated end batteries."},
    {"NIGHT SHUTTLE", "One rail cut and a single car that crosses the lane."},
    {"CABLE SPAN", "Two masonry heads and one truss. The rifle line stays on the roofs."},
    {"CLERESTORY", "Two night roofs split by a slot no jump can cross."},
    {"THE LOCK", "Two stone quays and a sunken slot. No causeway."},
    {"WELL COURT", "Long wings and an empty well, past rocket range."},
    {"LIGHT WELL", "A high deck, a low floor, and one narrow shaft."},
    {"GALLERY", "One colonnade and a single side chapel."},
    {"GRAND COURTYARD", "The bridge and its underpass, with galleries, bastions and end terraces."},
    {"VALLEY", "Payload. Two rims, one valley. Their drone carries your case."},
    {"VIREZUV EDERA", "400 m alien forest. Explore the hills and hunt hostile drones. Offline."},
}};

}  // namespace

// A map qualifies for the deathmatch column from DEATHMATCH_MIN_STARTS starting points upwards,
// that number included.
bool deathmatch_card(std::size_t starts) { return starts >= DEATHMATCH_MIN_STARTS; }

// Picks the maps of one column in the order of ALL_MAPS. The groups may overlap: Breakwater and
// GrandCourtyard belong to group 0 and can turn up in group 2 as well.
std::vector<MapId> group_maps(std::size_t group) {
  std::vector<MapId> maps;
  for (const MapId m : maps::ALL_MAPS) {
    const bool in = [&] {
      switch (group) {
        case 0: return m != MapId::Valley && m != MapId::LanternWilds;
        case 1: return m == MapId::Valley;
        case 2:
          // Being named here is not enough: the map also needs enough deathmatch starts, so a
          // named map that lacks them drops out of the column.
          return (m == MapId::Breakwater || m == MapId::GrandCourtyard) && deathmatch_card(maps::deathmatch_starts(m).size());
        // Any group number from 3 up lands here.
        default: return m == MapId::LanternWilds;
      }
    }();
    if (in) maps.push_back(m);
  }
  return maps;
}

void map_card(ecs::ChildBuilder& grid, Action action, MapId map) {
  Style s;
  s.height = px(78);
  s.min_width = px(0);
  s.padding = sides(px(10), px(8));
  s.border = all(px(1));
  s.row_gap = px(4);
  s.direction = Direction::Column;
  s.clip = true;
  // The map value is used as an index without a check, so it must be one of the MAP_COUNT maps.
  const MapCardText& t = MAP_CARDS[static_cast<std::size_t>(map)];
  grid.spawn(Node{s}, Background{box_fill()}, BorderColor{box_edge()}, CornerRadius{5}, ui_layout::Button{},
             ui_layout::Interact{}, action)
      .with_children([&](ecs::ChildBuilder& c) {
        c.spawn(Node{}, text(t.title, 13, ink(), ui_text::Justify::Left, false));
        c.spawn(Node{}, text(t.description, 10, dim()), Secondary{10, 11});
      });
}

void spawn_map_page(ecs::ChildBuilder& b) {
  Style s;
  s.width = pct(100);
  s.margin.top = px(4);
  s.column_gap = px(16);
  b.spawn(Node{s}, OnScreens{screen_bit(MenuScreen::Maps)}).with_children([](ecs::ChildBuilder& pg) {
    for (std::size_t g = 0; g < MAP_GROUPS.size(); ++g) {
      const std::vector<MapId> maps = group_maps(g);
      // At most three cards side by side. An empty group still counts as one column, because the
      // number is also used as the grow factor and a 0 would collapse the group.
      const std::size_t columns = maps.empty() ? 1 : std::min<std::size_t>(maps.size(), 3);
      Style col;
      col.direction = Direction::Column;
      // Width follows the number of card columns, starting from a zero basis: a group three cards
      // wide gets three times the share of a group with a single map, which keeps the cards about
      // equally wide.
      col.grow = static_cast<float>(columns);
      col.shrink = 1;
      col.basis = px(0);
      col.min_width = px(0);
      col.row_gap = px(8);
      // The left border is the divider between groups, so the first group has none. Its
      // BorderColor is still set but has no width to paint.
      if (g > 0) {
        col.border.left = px(1);
        col.padding.left = px(16);
      }
      pg.spawn(Node{col}, BorderColor{rgba(0.25f, 0.45f, 0.43f, 0.55f)}).with_children([&](ecs::ChildBuilder& c) {
        Style header;
        header.column_gap = px(8);
        header.align_items = Align::Baseline;
        header.justify = Justify::SpaceBetween;
        c.spawn(Node{header}).with_children([&](ecs::ChildBuilder& h) {
          spawn_text(h, MAP_GROUPS[g].title, 13, teal());
          secondary(h, MAP_GROUPS[g].subtitle, 10, 11);
        });
        Style grid;
        grid.display = ui_layout::Display::Grid;
        grid.grid_columns = static_cast<std::uint16_t>(columns);
        grid.row_gap = grid.column_gap = px(8);
        c.spawn(Node{grid}).with_children([&](ecs::ChildBuilder& gr) {
          // The action comes from the group and the map from the loop, so the same map sends
          // PickMap from the DUEL column and PickDeathmatchMap from the DEATHMATCH one.
          for (const MapId m : maps) map_card(gr, act(MAP_GROUPS[g].action, static_cast<std::uint8_t>(m)), m);
        });
      });
    }
  });
}

// ---- settings and graphics

namespace {

// ValueButton is one button that shows the value itself, Stepper puts the value between minus and
// plus, and Recovery sets a code text above a button and a reminder.
enum class Control { ValueButton, Stepper, Recovery };

using Marker = void (*)(ecs::EntityCommands&);
// Wraps a component type in a plain function, so that a table row can name the marker for its text
// by a function pointer. The marker is default-constructed, so this suits only types that need no
// data.
template <class M>
void marker_of(ecs::EntityCommands& e) {
  e.insert(M{});
}
// SensitivityValue needs a flag to tell the zoom value from the look value, which marker_of cannot
// pass; these two functions set it.
void zoom_sensitivity(ecs::EntityCommands& e) { e.insert(SensitivityValue{true}); }
void look_sensitivity(ecs::EntityCommands& e) { e.insert(SensitivityValue{false}); }

// One row of a settings table, turned into widgets by setting_cell. An empty hint adds no line.
struct Setting {
  std::string_view label;
  Control control;
  Marker marker;
  std::string_view initial;
  // A Stepper sends action for minus and up for plus. The other controls read action alone, so
  // their rows put None in up.
  ActionKind action, up;
  std::string_view hint;  // a hint after the control
};

// Neighbours in the table share a row on the page: THEME stands beside REFLECTIONS, MATCH LOOK
// beside MENU LOOK. Inserting one entry shifts every pair after it. The initial texts are fixed
// words, not the player's settings.
const std::array<Setting, 12> GRAPHICS_SETTINGS = {{
    {"THEME", Control::ValueButton, &marker_of<ThemeValue>, "CLASSIC", ActionKind::CycleTheme, ActionKind::None, ""},
    {"REFLECTIONS", Control::ValueButton, &marker_of<ReflectionsValue>, "HIGH", ActionKind::CycleReflections, ActionKind::None, ""},
    {"MATCH LOOK", Control::ValueButton, &marker_of<LookValue>, "CLEAN", ActionKind::CycleLook, ActionKind::None, ""},
    {"MENU LOOK", Control::ValueButton, &marker_of<MenuLookValue>, "UNSCOPED", ActionKind::CycleMenuLook, ActionKind::None, ""},
    {"HUD SIZE", Control::Stepper, &marker_of<HudScaleValue>, "100%", ActionKind::HudSizeDown, ActionKind::HudSizeUp, ""},
    {"HUD PANELS", Control::Stepper, &marker_of<HudOpacityValue>, "100%", ActionKind::HudPanelsDown, ActionKind::HudPanelsUp, ""},
    {"ANTI-ALIASING", Control::ValueButton, &marker_of<AntiAliasingValue>, "HIGH", ActionKind::CycleAntiAliasing, ActionKind::None, ""},
    {"VSYNC", Control::ValueButton, &marker_of<VsyncValue>, "OFF", ActionKind::ToggleVsync, ActionKind::None, ""},
    {"DISPLAY", Control::ValueButton, &marker_of<DisplayValue>, "WINDOWED", ActionKind::ToggleFullscreen, ActionKind::None, ""},
    {"WINDOW", Control::ValueButton, &marker_of<WindowValue>, "1600 / 900", ActionKind::CycleWindowSize, ActionKind::None, ""},
    {"SHOW FPS", Control::ValueButton, &marker_of<ShowFpsValue>, "OFF", ActionKind::ToggleShowFps, ActionKind::None, ""},
    {"SHADOWS", Control::ValueButton, &marker_of<ShadowsValue>, "HIGH", ActionKind::ToggleShadows, ActionKind::None, ""},
}};

// Paired in the same way. The marker of the RECOVERY CODE row is not read, because setting_cell
// names the components for that control itself.
const std::array<Setting, 10> GENERAL_SETTINGS = {{
    {"NAME", Control::ValueButton, &marker_of<NameValue>, "UNNAMED", ActionKind::EditName, ActionKind::None, ""},
    {"RECOVERY CODE", Control::Recovery, &marker_of<RecoveryCodeValue>, "HIDDEN", ActionKind::ToggleRecoveryCode, ActionKind::None, ""},
    {"SENSITIVITY", Control::Stepper, &look_sensitivity, "1.00", ActionKind::SensitivityDown, ActionKind::SensitivityUp, ""},
    {"ZOOM SENS", Control::Stepper, &zoom_sensitivity, "1.00", ActionKind::ZoomSensDown, ActionKind::ZoomSensUp, ""},
    {"VOLUME", Control::Stepper, &marker_of<VolumeValue>, "100%", ActionKind::VolumeDown, ActionKind::VolumeUp, ""},
    {"INVERT Y", Control::ValueButton, &marker_of<InvertYValue>, "OFF", ActionKind::ToggleInvertY, ActionKind::None, ""},
    {"MUSIC VOLUME", Control::Stepper, &marker_of<MusicVolumeValue>, "35%", ActionKind::MusicVolumeDown, ActionKind::MusicVolumeUp, ""},
    {"KILL MUSIC", Control::ValueButton, &marker_of<KillMusicValue>, "ROUND WIN", ActionKind::CycleKillMusic, ActionKind::None, ""},
    {"TITLE MUSIC", Control::ValueButton, &marker_of<TitleMusicValue>, "ON", ActionKind::ToggleTitleMusic, ActionKind::None, "PRESS M ON TITLE MENUS"},
    {"AUDIO DEVICE", Control::ValueButton, &marker_of<AudioDeviceValue>, "SYSTEM DEFAULT", ActionKind::CycleAudioDevice, ActionKind::None, ""},
}};

void value_button(ecs::ChildBuilder& b, Action action, std::string_view caption, Marker marker) {
  Style s;
  s.width = pct(100);
  s.height = px(32);
  s.border = all(px(1));
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  b.spawn(Node{s}, Background{box_fill()}, BorderColor{cell_edge()}, CornerRadius{5}, ui_layout::Button{},
          ui_layout::Interact{}, action)
      .with_children([&](ecs::ChildBuilder& c) {
        ecs::EntityCommands t = c.spawn(Node{}, text(caption, 13, teal(), ui_text::Justify::Left, false));
        // The marker goes on the text and the action on the button around it, so an update can
        // rewrite the words without touching what the button does.
        marker(t);
      });
}

// The label comes first, then the control, then the hint if there is one. Half basis with a zero
// minimum width lets two cells share a row even when a caption is long.
void setting_cell(ecs::ChildBuilder& row, const Setting& set) {
  Style cell;
  cell.min_width = px(0);
  cell.basis = pct(50);
  cell.grow = 1;
  cell.row_gap = px(4);
  cell.direction = Direction::Column;
  row.spawn(Node{cell}).with_children([&](ecs::ChildBuilder& c) {
    secondary(c, set.label, 13, 14);
    switch (set.control) {
      case Control::ValueButton: value_button(c, act(set.action), set.initial, set.marker); break;
      case Control::Stepper: {
        Style st;
        st.width = pct(100);
        st.column_gap = px(6);
        st.align_items = Align::Center;
        c.spawn(Node{st}).with_children([&](ecs::ChildBuilder& r) {
          spawn_square_button(r, act(set.action), "-");
          Style v;
          // A fixed width keeps the plus button in place when the value changes length, for
          // instance from 95% to 100%.
          v.width = px(52);
          v.justify = Justify::Center;
          ecs::EntityCommands t = r.spawn(Node{v}, text(set.initial, 14, ink(), ui_text::Justify::Center, false));
          set.marker(t);
          spawn_square_button(r, act(set.up), "+");
        });
        break;
      }
      case Control::Recovery: {
        Style code;
        code.min_height = px(16);
        c.spawn(Node{code}, text(set.initial, 12, teal()), RecoveryCodeValue{});
        // The button gets a marker of its own, RecoveryToggleValue, so that its caption can change
        // apart from the code text above it.
        value_button(c, act(set.action), "REVEAL", &marker_of<RecoveryToggleValue>);
        secondary(c, "keep this; it is your name", 10, 11);
        break;
      }
    }
    if (!set.hint.empty()) secondary(c, set.hint, 10, 11);
  });
}

template <std::size_t N>
void settings_rows(ecs::ChildBuilder& pg, const std::array<Setting, N>& table) {
  // Takes the entries two at a time, so a table needs an even length. With 11 entries the loop
  // would stop at i = 10, since 11 < 11 is false, and the last setting would not be shown. The
  // tables here have 12 and 10.
  for (std::size_t i = 0; i + 1 < N; i += 2) {
    Style row;
    row.width = pct(100);
    row.column_gap = px(12);
    row.align_items = Align::Start;
    pg.spawn(Node{row}).with_children([&](ecs::ChildBuilder& r) {
      setting_cell(r, table[i]);
      setting_cell(r, table[i + 1]);
    });
  }
}

}  // namespace

// Shared by the steppers and by the arrows of the server picker; the caption is a single sign and
// the action says what a press does.
void spawn_square_button(ecs::ChildBuilder& b, Action action, std::string_view caption) {
  Style s;
  s.width = px(30);
  s.height = px(30);
  s.border = all(px(1));
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  b.spawn(Node{s}, Background{box_fill()}, BorderColor{cell_edge()}, CornerRadius{4}, ui_layout::Button{},
          ui_layout::Interact{}, action)
      .with_children([&](ecs::ChildBuilder& c) { spawn_text(c, caption, 16, teal()); });
}

void spawn_graphics_page(ecs::ChildBuilder& b) {
  page(b, MenuScreen::Graphics, 8).with_children([](ecs::ChildBuilder& pg) { settings_rows(pg, GRAPHICS_SETTINGS); });
}

void spawn_settings_page(ecs::ChildBuilder& b) {
  page(b, MenuScreen::Settings, 8).with_children([](ecs::ChildBuilder& pg) {
    settings_rows(pg, GENERAL_SETTINGS);
    Style nav;
    nav.width = pct(100);
    nav.column_gap = px(10);
    pg.spawn(Node{nav}).with_children([](ecs::ChildBuilder& n) {
      constexpr std::array<std::pair<ActionKind, std::string_view>, 3> links = {
          {{ActionKind::OpenGraphics, "GRAPHICS"}, {ActionKind::OpenControls, "CONTROLS"}, {ActionKind::OpenSkins, "SKINS"}}};
      for (const auto& [kind, caption] : links) {
        Style cell;
        cell.min_width = px(0);
        // Three cells of 33 percent leave a little of the row free, and grow spreads that over
        // them.
        cell.basis = pct(33);
        cell.grow = 1;
        n.spawn(Node{cell}).with_children([&](ecs::ChildBuilder& c) {
          // action_button takes a mask of its own, so the page's screen is repeated here; it has
          // to stay the same as the page's or the links would belong to another screen.
          action_button(c, act(kind), caption, false, OnScreens{screen_bit(MenuScreen::Settings)}, false);
        });
      }
    });
  });
}

// ---- server browser

void spawn_browser_tab(ecs::ChildBuilder& b, std::uint8_t index, std::string_view caption) {
  Style s;
  s.height = px(18);
  s.padding.left = s.padding.right = px(6);
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  // The index goes into the action and into the label marker alike, so the label can be matched to
  // the tab that is chosen.
  b.spawn(Node{s}, ui_layout::Button{}, ui_layout::Interact{}, act(ActionKind::BrowserTab, index))
      .with_children([&](ecs::ChildBuilder& c) { c.spawn(Node{}, text(caption, 11, teal()), BrowserTabLabel{index}); });
}

void spawn_role_toggle(ecs::ChildBuilder& b) {
  Style s;
  s.width = pct(100);
  s.height = px(42);
  s.margin.top = px(3);
  s.border = all(px(1));
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  // Carries no Action, unlike the other buttons on these pages; JoinRoleToggle is what tells it
  // apart, so a press has to be recognised by that component.
  b.spawn(Node{s}, Background{box_fill()}, BorderColor{box_edge()}, CornerRadius{5}, ui_layout::Button{},
          ui_layout::Interact{}, JoinRoleToggle{}, MenuActionButton{}, OnScreens{screen_bit(MenuScreen::Servers)})
      .with_children([](ecs::ChildBuilder& c) {
        c.spawn(Node{}, text("[ ROLE: SNIPER ]", 14, dim(), ui_text::Justify::Center, false), Secondary{14, 14},
                JoinRoleLabel{});
      });
}

void spawn_browser_page(ecs::ChildBuilder& b) {
  // Bits 1 and 3, so the page and its two bands belong to two screens. As a literal it does not
  // follow the screens' numbering and has to be changed with it.
  const OnScreens both{0x000A};
  Style s;
  s.width = pct(100);
  s.margin.top = px(2);
  s.row_gap = px(8);
  s.column_gap = px(12);
  s.direction = Direction::Column;
  s.align_items = Align::Start;
  // The band numbers tell the parts of the page apart: 0 is the whole, 1 the server panel and 2
  // the buttons.
  b.spawn(Node{s}, BrowserBand{0}, both).with_children([&](ecs::ChildBuilder& pg) {
    Style panel;
    panel.width = pct(100);
    panel.min_width = px(0);
    panel.padding = all(px(10));
    panel.border = all(px(1));
    panel.row_gap = px(4);
    panel.grow = 1;
    panel.direction = Direction::Column;
    pg.spawn(Node{panel}, BrowserBand{1}, both, Background{box_fill()}, BorderColor{cell_edge()}, CornerRadius{5})
        .with_children([](ecs::ChildBuilder& p) {
          Style tabs;
          tabs.width = pct(100);
          tabs.height = px(18);
          tabs.column_gap = px(8);
          tabs.align_items = Align::Center;
          p.spawn(Node{tabs}, BrowserTabRow{}).with_children([](ecs::ChildBuilder& t) {
            spawn_browser_tab(t, 0, "DUEL");
            // The index is the value that BrowserTab sends, not the place in the row, which is why
            // the second tab has 2.
            spawn_browser_tab(t, 2, "2V2");
          });
          Style picker;
          picker.width = pct(100);
          picker.column_gap = px(6);
          picker.align_items = Align::Center;
          p.spawn(Node{picker}).with_children([](ecs::ChildBuilder& r) {
            spawn_square_button(r, act(ActionKind::PrevServer), "<");
            Style name;
            name.min_width = px(0);
            name.grow = 1;
            r.spawn(Node{name}, text("Vantor Room 1", 14, ink()), ServerName{});
            spawn_square_button(r, act(ActionKind::NextServer), ">");
          });
          // Shows the endpoint of a default UiState. The temporary lives until the end of this
          // statement, long enough for the text to be built from it.
          p.spawn(Node{}, text(UiState{}.server_endpoint, 11, teal()), ServerDetail{});
          secondary(p, "HOSTS  /  PRIVATE AND LAN", 10, 11);
          secondary(p, "--CONNECT HOST:PORT", 10, 11);
          Style status;
          // Holds room for the status line while it is empty, so that a short message does not
          // push the buttons down.
          status.min_height = px(14);
          p.spawn(Node{status}, text("", 11, dim()), ConnectStatus{});
        });
    Style buttons;
    buttons.width = pct(100);
    buttons.min_width = px(0);
    buttons.row_gap = px(6);
    buttons.grow = 1;
    buttons.direction = Direction::Column;
    pg.spawn(Node{buttons}, BrowserBand{2}, both).with_children([](ecs::ChildBuilder& c) {
      // Narrower than the mask of the surrounding band: the five entries up to BACK belong to
      // Servers only. Connecting is left with CANCEL, which sends the same Back action.
      const OnScreens servers{screen_bit(MenuScreen::Servers)};
      action_button(c, act(ActionKind::CycleSeat), "AUTO / ANY SEAT", false, servers, false);
      spawn_role_toggle(c);
      action_button(c, act(ActionKind::CycleParty), "PARTY / NONE", false, servers, false);
      action_button(c, act(ActionKind::Connect), "CONNECT", true, servers, false);
      action_button(c, act(ActionKind::Back), "BACK", false, servers, false);
      action_button(c, act(ActionKind::Back), "CANCEL", false, OnScreens{screen_bit(MenuScreen::Connecting)}, false);
    });
  });
}

// ---- arsenal

namespace {

// Red, green and blue from 0 to 1, in the order of DRONE_SKIN_NAMES; drone_cell adds the full
// alpha.
constexpr std::array<std::array<float, 3>, 4> SKIN_SWATCHES = {{
    {0.45f, 0.08f, 1.00f}, {1.00f, 0.45f, 0.04f}, {0.12f, 0.45f, 1.00f}, {0.30f, 1.00f, 0.08f}}};

// Common to rifle and drone cells, so both grids keep the same height and the same half-row split.
Style cell_style() {
  Style s;
  s.height = px(26);
  s.min_width = px(0);
  s.padding.left = s.padding.right = px(8);
  s.border = all(px(1));
  s.basis = pct(50);
  s.column_gap = px(6);
  s.grow = 1;
  s.align_items = Align::Center;
  s.justify = Justify::SpaceBetween;
  return s;
}

Style arsenal_row() {
  Style s;
  s.width = pct(100);
  s.column_gap = px(12);
  s.align_items = Align::Start;
  return s;
}

// The index must be below 13, as it reads the name table without a check. OWN is the starting text
// of the value that RifleValue marks.
void rifle_cell(ecs::ChildBuilder& b, std::uint8_t i) {
  b.spawn(Node{cell_style()}, Background{box_fill()}, BorderColor{cell_edge()}, CornerRadius{5}, ui_layout::Button{},
          ui_layout::Interact{}, act(ActionKind::PickRifle, i))
      .with_children([&](ecs::ChildBuilder& c) {
        secondary(c, RIFLE_FINISH_NAMES[i], 11, 12);
        c.spawn(Node{}, text("OWN", 12, teal()), RifleValue{i});
      });
}

void drone_cell(ecs::ChildBuilder& b, std::uint8_t i) {
  b.spawn(Node{cell_style()}, Background{box_fill()}, BorderColor{cell_edge()}, CornerRadius{5}, ui_layout::Button{},
          ui_layout::Interact{}, act(ActionKind::PickDroneSkin, i))
      .with_children([&](ecs::ChildBuilder& c) {
        Style left;
        left.column_gap = px(6);
        left.align_items = Align::Center;
        c.spawn(Node{left}).with_children([&](ecs::ChildBuilder& l) {
          Style sw;
          sw.width = sw.height = px(10);
          sw.border = all(px(1));
          // The name, the swatch and the picked skin all hang on the same index, which must be
          // below 4.
          const auto& rgb = SKIN_SWATCHES[i];
          l.spawn(Node{sw}, Background{rgba(rgb[0], rgb[1], rgb[2], 1.0f)},
                  BorderColor{rgba(0.75f, 0.82f, 0.80f, 0.80f)}, CornerRadius{2});
          l.spawn(Node{}, text(DRONE_SKIN_NAMES[i], 11, dim()), Secondary{11, 12}, DroneSkinValue{});
        });
        Style right;
        right.direction = Direction::Column;
        right.align_items = Align::End;
        c.spawn(Node{right}).with_children([&](ecs::ChildBuilder& r) {
          // Status and action are separate texts that each carry the skin's index, so either can
          // be changed for one drone alone.
          r.spawn(Node{}, text("OWNED", 10, dim()), Secondary{10, 10}, DroneSkinStatus{i});
          r.spawn(Node{}, text("EQUIP", 11, teal()), DroneSkinAction{i});
        });
      });
}

}  // namespace

void spawn_arsenal_page(ecs::ChildBuilder& b) {
  page(b, MenuScreen::Arsenal, 6).with_children([](ecs::ChildBuilder& pg) {
    pg.spawn(Node{}, text("0 CR  /  COSMETIC ONLY", 12, teal()), SkinCredits{});
    secondary(pg, "RIFLE", 10, 10);
    // The last row starts at 12 and the test leaves out a cell 13. With no filler beside it, that
    // single cell grows across the whole row.
    for (std::uint8_t first = 0; first < 13; first = static_cast<std::uint8_t>(first + 2)) {
      pg.spawn(Node{arsenal_row()}).with_children([&](ecs::ChildBuilder& r) {
        rifle_cell(r, first);
        if (first + 1 < 13) rifle_cell(r, static_cast<std::uint8_t>(first + 1));
      });
    }
    secondary(pg, "DRONE", 10, 10);
    // Always spawns both cells of a row without a test, which holds because there are four skins.
    // With an odd number the second cell would read past the tables.
    for (std::uint8_t first = 0; first < 4; first = static_cast<std::uint8_t>(first + 2)) {
      pg.spawn(Node{arsenal_row()}).with_children([&](ecs::ChildBuilder& r) {
        drone_cell(r, first);
        drone_cell(r, static_cast<std::uint8_t>(first + 1));
      });
    }
    secondary(pg, "ARSENAL  /  EVERY DRONE", 10, 10);
    Style tiles;
    tiles.column_gap = px(6);
    pg.spawn(Node{tiles}).with_children([](ecs::ChildBuilder& t) {
      constexpr std::array<std::string_view, 4> captions = {"ROCKET", "EMP", "SMOKE", "NET"};
      // The same index picks the icon and the caption, so the captions have to keep the order of
      // arsenal_icon_id. The tiles are for display only: they have no Button and no action.
      for (std::uint8_t i = 0; i < 4; ++i) {
        Style tile;
        tile.height = px(50);
        tile.min_width = px(0);
        tile.border = all(px(1));
        tile.basis = pct(25);
        tile.grow = 1;
        tile.direction = Direction::Column;
        tile.align_items = Align::Center;
        tile.justify = Justify::Center;
        t.spawn(Node{tile}, Background{box_fill()}, BorderColor{box_edge()}, CornerRadius{5})
            .with_children([&](ecs::ChildBuilder& c) {
              Style icon;
              icon.width = icon.height = px(30);
              c.spawn(Node{icon}, ui_layout::ImageNode{arsenal_icon_id(i), render::kWhite});
              c.spawn(Node{}, text(captions[i], 9, dim()), Secondary{9, 9});
            });
      }
    });
  });
}

}  // namespace ui
