/*
 * Copies the game's UI state onto the menu and HUD entities: captions, colours, sizes and
 * visibility. add_ui registers the resources, the start-up spawn and a chained list of Update
 * systems, which read UiState and MenuScreenState and find their targets by marker component.
 * Small helpers compare before they write, so a frame with no news leaves styles and colours as
 * they are. Data mostly flows one way, from state to entities; hover_buttons also writes back when
 * the player flips the join role. scale_hud stands apart in PostUpdate, because it works on the
 * offsets that layout has just computed.
 */
#include "client/ui/update.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/assets/embedded.h"
#include "client/ui/lobby_card.h"
#include "engine/engine/engine.h"
#include "engine/render/image_decode.h"
#include "client/preferences/unlocks.h"
#include "engine/ui_layout/systems.h"
#include "game/simulation/simulation.h"

namespace ui {

using ui_layout::Display;
using ui_layout::Text;
using ui_layout::Visibility;
using ui_layout::Visible;

namespace {

// Formats into a fixed buffer: no allocation per frame.
struct Line {
  // Holds 95 characters and the terminator; longer text is cut, which is why callers limit long
  // strings with a precision such as %.40s.
  char buf[96];
  // Points into this object's own buffer, so it is valid just as long as the Line. A temporary
  // Line lives to the end of the full expression, which covers a call such as write<M>(world,
  // Line(...).view), but its view must not be stored.
  std::string_view view;
  template <class... A>
  Line(const char* format, A... args) {
    // snprintf returns the length the text would have had, not what fitted: 120 wanted characters
    // give n = 120, clamped to 95. A negative error result becomes 0, an empty view.
    const int n = std::snprintf(buf, sizeof buf, format, args...);
    view = std::string_view(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
  }
};

// Gives the same words to each entity that has both the marker M and a Text; with no such entity
// it does nothing.
template <class M>
void write(ecs::World& w, std::string_view words) {
  w.query<const M, Text>().each([&](const M&, ecs::Mut<Text> t) { set_text_if_changed(t, words); });
}

// Shows or hides through the Visible component and leaves the node's style alone, whereas display
// below changes the style.
template <class M>
void show(ecs::World& w, bool shown) {
  const Visible want{shown ? Visibility::Inherited : Visibility::Hidden};
  w.query<ecs::Entity, const M>().each([&](ecs::Entity e, const M&) {
    // An entity spawned without Visible gets the component on its first pass; later passes compare
    // and store it only when it differs.
    if (ecs::Mut<Visible> v = w.get_mut<Visible>(e)) {
      v.set_if_neq(want);
    } else {
      w.insert(e, want);
    }
  });
}

// Takes the node out of the layout with Display::None, so its siblings close the gap.
template <class M>
void display(ecs::World& w, bool shown) {
  // A node shown again becomes Flex, so a node that needs another display mode must not be driven
  // through here.
  const Display want = shown ? Display::Flex : Display::None;
  w.query<const M, ui_layout::Node>().each([&](const M&, ecs::Mut<ui_layout::Node> n) {
    if (n.get().style.display != want) n->style.display = want;
  });
}

std::string_view on_off(bool v) { return v ? "ON" : "OFF"; }

// Title, Servers, Connecting and Pause have no case of their own and get the default, as Settings
// does.
std::string_view settings_title(MenuScreen s) {
  switch (s) {
    case MenuScreen::Controls: return "CONTROLS";
    case MenuScreen::Arsenal: return "SKINS";
    case MenuScreen::Graphics: return "GRAPHICS";
    case MenuScreen::Maps: return "MAPS";
    case MenuScreen::Rooms: return "ONLINE";
    case MenuScreen::Play: return "PLAY";
    case MenuScreen::Solo: return "SOLO";
    case MenuScreen::Lobby: return "LOBBY";
    default: return "SETTINGS";
  }
}

// `window` is the window's logical size: the menu is compact by it, whatever the UI fit scale does to lengths.
void apply_metrics(ecs::World& w, MenuScreen screen, glm::vec2 window) {
  // The metrics come from the unscaled window size; dividing by the surface scale first would
  // change which layout the menu picks.
  const MenuMetrics m = menu_metrics(screen, window.x, window.y);
  w.query<const MenuRoot, ui_layout::Node>().each([&](const MenuRoot&, ecs::Mut<ui_layout::Node> n) {
    // Edits a copy, so the three values are compared together and stored with one write; the rest
    // of the style is carried over unchanged.
    Style s = n.get().style;
    s.width = px(m.panel_width);
    s.padding = all(px(m.panel_padding));
    s.row_gap = px(m.spacing_gap);
    if (!(s == n.get().style)) n->style = s;
  });
  w.query<const TitleBrand, Text>().each([&](const TitleBrand&, ecs::Mut<Text> t) {
    if (t.get().size != m.title_size) t->size = m.title_size;
  });
  w.query<const MenuActionButton, ui_layout::Node>().each([&](const MenuActionButton&, ecs::Mut<ui_layout::Node> n) {
    if (n.get().style.height != px(m.button_height)) n->style.height = px(m.button_height);
  });
}


// Indexed by map number, like MAP_DESCRIPTIONS below, so both lists must keep the order of the map
// ids. An entry too many fails to compile, but a missing one silently becomes an empty caption.
// Entries 12 and 13 are the payload and hunt maps that other functions here test for by number.
constexpr std::array<std::string_view, maps::MAP_COUNT> SCENE_CAPTIONS = {
    "AFTER DARK / ROOFTOP DUELS", "FREIGHT TERMINAL / VANTOR GAMES", "OBSERVATORY / VANTOR GAMES",
    "SEA FORT / VANTOR GAMES", "RAIL CUT / VANTOR GAMES", "TRUSS SPAN / VANTOR GAMES", "NIGHT ROOFS / VANTOR GAMES",
    "STONE QUAYS / VANTOR GAMES", "WELL COURT / VANTOR GAMES", "LIGHT WELL / VANTOR GAMES",
    "COLONNADE / VANTOR GAMES", "GRAND COURTYARD / VANTOR GAMES", "VALLEY / PAYLOAD", "VIREZUV EDERA / OFFLINE HUNT"};

constexpr std::array<std::string_view, maps::MAP_COUNT> MAP_DESCRIPTIONS = {
    "Twin arches, a central bridge, familiar angles.", "Freight-car peeks, long rail lanes, raised loading decks.",
    "An open excavation between split observing terraces.", "Sea-fort causeways, tidal cover, elevated end batteries.",
    "One rail cut and a single car that crosses the lane.",
    "Two masonry heads and one truss. The rifle line stays on the roofs.",
    "Two night roofs split by a slot no jump can cross.", "Two stone quays and a sunken slot. No causeway.",
    "Long wings and an empty well, past rocket range.", "A high deck, a low floor, and one narrow shaft.",
    "One colonnade and a single side chapel.", "The bridge and its underpass, with galleries, bastions and end terraces.",
    "Payload. Two rims, one valley. Their drone carries your case.",
    "400 m alien forest. Explore the hills and hunt hostile drones. Offline."};

// Clamps a raw map number to the last map, so the result can index the tables above. Even 255,
// which next_map uses for no choice, gives a valid index.
MapId map_of(std::uint8_t m) { return static_cast<MapId>(std::min<std::uint8_t>(m, maps::MAP_COUNT - 1)); }

// The order of the tests decides: survival comes before practice, and a practice deathmatch falls
// through to the scores. The comparison is strict, so 5 to 4 reads VICTORY while a tie at 4 reads
// MATCH OVER.
std::string_view pause_title(const UiState& st) {
  if (!st.match_over) return "PAUSED";
  if (st.survival) return st.map == 13 ? "HUNT OVER" : "SWARM OVER";
  if (st.practice && !st.deathmatch) return "TARGET DOWN";
  return st.rival_score < st.own_score ? "VICTORY" : "MATCH OVER";
}

// Writes the screen's menu hint into `out` (kept by the caller, so its storage is reused).
void menu_hint(const UiState& st, MenuScreen screen, std::string& out) {
  // Clearing first is what leaves the hint empty on the title screen, whose case writes nothing;
  // otherwise the former screen's hint would stay.
  out.clear();
  const std::string_view pause_key = bind_label(st.binds[10]);
  char buf[160];
  // Takes snprintf's result and clamps it as Line does, so a hint too long for buf is cut at 159
  // characters.
  auto put = [&](int n) { out.assign(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1))); };
  switch (screen) {
    case MenuScreen::Servers:
      // Tested before the general alert check, so a full room keeps its own hint whatever
      // is_alert_status says of that status.
      if (st.connect_status == "ROOM FULL") out = "TWO-PLAYER ROOM  /  SOLO PLAYS OFFLINE";
      else if (is_alert_status(st.connect_status)) out = "HOST MAY BE EMPTY  /  SOLO PLAYS OFFLINE";
      else if (st.party_mode) out = "2V2 / SOLO OR PARTY STARTS VS DASK AND PIRL";
      else out = "CLASSIC  /  1V1 FIRST TO 5";
      break;
    case MenuScreen::Settings: out = "NAME, AIM AND SOUND  /  SAVED ON THIS MACHINE"; break;
    case MenuScreen::Controls:
      // 255 in capturing_bind means that no bind is waiting for a key.
      out = st.capturing_bind == 255 ? "CLICK A BIND  /  ESC CANCELS" : "PRESS A KEY  /  ESC CANCELS";
      break;
    case MenuScreen::Arsenal: out = "RIFLES, OUTFITS AND DRONE AIRFRAMES FOR CREDITS. COSMETIC ONLY. NO REAL MONEY."; break;
    case MenuScreen::Graphics: out = "LOOK AND DISPLAY  /  SAVED ON THIS MACHINE"; break;
    case MenuScreen::Connecting: out = "HOST MAY BE EMPTY  /  SOLO PLAYS OFFLINE"; break;
    case MenuScreen::Maps: out = "PICK A MAP / HUNT IS OFFLINE IN VIREZUV EDERA"; break;
    case MenuScreen::Rooms:
      // Both arms are string views, so choosing between them builds no temporary string.
      out = st.online_hint.empty() ? std::string_view("1V1 FINDS YOU A ROOM  /  DEATHMATCH DROPS YOU IN")
                                   : std::string_view(st.online_hint);
      break;
    case MenuScreen::Play: out = "SOLO IS OFFLINE  /  ONLINE CLIMBS FROM THE 16"; break;
    case MenuScreen::Solo: out = MAP_DESCRIPTIONS[static_cast<std::size_t>(map_of(st.map))]; break;
    case MenuScreen::Lobby: out = "2 TO 4 PLAYERS  /  ONE CODE  /  ONE ROOM"; break;
    case MenuScreen::Title: break;
    case MenuScreen::Pause: {
      char score[64];
      // Even two ten-digit numbers make just 37 characters, so the score line fits its 64 bytes.
      std::snprintf(score, sizeof score, "YOU  %u  -  %u  RIVAL", unsigned{st.own_score}, unsigned{st.rival_score});
      // Looked up even when next_map is 255; map_of keeps that in range, and the branch for 255
      // below does not use the title.
      const std::string_view next = map_title(map_of(st.next_map));
      // The kinds of match can overlap, so the order picks the line: online first, then survival,
      // deathmatch and practice. The plain score is left for a finished offline duel.
      if (st.match_over && st.online_match) {
        if (st.next_map == 255) put(std::snprintf(buf, sizeof buf, "%s  /  ENTER PLAYS AGAIN", score));
        else put(std::snprintf(buf, sizeof buf, "%s  /  NEXT MAP: < %.*s >", score, static_cast<int>(next.size()), next.data()));
      } else if (st.match_over && st.survival) {
        put(std::snprintf(buf, sizeof buf, "SURVIVED %.20s / %u DOWN / ENTER PLAYS AGAIN", st.round_clock.c_str(),
                          st.survival_count));
      } else if (st.match_over && st.deathmatch) {
        // The result is cut at 100 characters; with the 22 of the ending that makes 122, so the
        // ENTER prompt is not lost from the 160-byte buffer.
        put(std::snprintf(buf, sizeof buf, "%.100s  /  ENTER PLAYS AGAIN", st.result_line.c_str()));
      } else if (st.match_over && st.practice) {
        out = "TARGET DOWN  /  ENTER PLAYS AGAIN";
      } else if (st.match_over) {
        put(std::snprintf(buf, sizeof buf, "%s  /  ENTER PLAYS AGAIN", score));
      } else if (st.online_match) {
        // A string_view need not end in a null character, so its length goes along as the
        // precision.
        put(std::snprintf(buf, sizeof buf, "MATCH LIVE  /  ENTER OR %.*s TO RETURN", static_cast<int>(pause_key.size()),
                          pause_key.data()));
      } else {
        put(std::snprintf(buf, sizeof buf, "PAUSED  /  ENTER OR %.*s TO RESUME", static_cast<int>(pause_key.size()),
                          pause_key.data()));
      }
      break;
    }
  }
}

// The caption of a button by its action; empty keeps the caption it was built with.
std::string_view caption(const UiState& st, MenuScreen screen, Action a, std::string& scratch) {
  // Indexed by the action's value, so the order must match the values the buttons carry. The
  // returned caption may point into scratch and holds until scratch is next changed; the caller
  // has to use it before asking for another.
  static constexpr std::string_view modes[6] = {"CLASSIC", "PAYLOAD", "2V2 HUMAN DRONE", "DEATHMATCH", "JOIN HUNT", "ROOM LIST"};
  static constexpr std::string_view seats[4] = {"TEAM A / SNIPER", "TEAM B / SNIPER", "TEAM A / DRONE", "TEAM B / DRONE"};
  switch (a.kind) {
    case ActionKind::Resume:
      if (st.online_match) return "RETURN TO MATCH";
      if (st.survival) return st.map == 13 ? "RESUME HUNT" : "RESUME SURVIVAL";
      return st.practice ? "RESUME PRACTICE" : "RESUME DUEL";
    // Map 12 is the payload map and 13 the hunt map; the other maps offer the plain duel.
    case ActionKind::DuelVsBot: return st.map == 12 ? "PAYLOAD VS BOT" : st.map == 13 ? "START HUNT" : "DUEL VS BOT";
    case ActionKind::FindMatch: return screen == MenuScreen::Play ? "ONLINE" : "FIND MATCH";
    // A value past the table gives an empty view, which leaves the button's built-in caption in
    // place.
    case ActionKind::OnlineMode: return a.value < 6 ? modes[a.value] : std::string_view();
    // No choice and a seat number past the table both read as automatic.
    case ActionKind::CycleSeat: return st.seat_choice && *st.seat_choice < 4 ? seats[*st.seat_choice] : "AUTO / ANY SEAT";
    case ActionKind::CycleParty:
      if (!st.party_mode) return "NO PARTY";
      if (st.party_code.empty()) return "PARTY / NONE";
      scratch.assign("PARTY ");
      scratch.append(st.party_code);
      return scratch;
    case ActionKind::OpenLobby:
      if (!st.lobby.in_lobby) return "LOBBY";
      scratch.assign("LOBBY  ");
      scratch.append(st.lobby.code);
      return scratch;
    case ActionKind::Connect: return is_alert_status(st.connect_status) ? "RETRY" : "CONNECT";
    case ActionKind::Back: return screen == MenuScreen::Connecting ? "CANCEL" : "BACK";
    // Leaving costs a match only while an online one is running; offline or after the end the
    // button just names the title menu.
    case ActionKind::LeaveMatch: return st.match_over || !st.online_match ? "TITLE MENU" : "LEAVE MATCH";
    case ActionKind::ChooseMap:
    case ActionKind::ChooseMapPause:
      // Names the chosen next map, or the current one while next_map is 255.
      scratch.assign(map_button_title(map_of(st.next_map == 255 ? st.map : st.next_map)));
      scratch.append("  >");
      return scratch;
    default: return {};
  }
}

// Fills the texts that depend on the menu: titles, hint, button captions, key binds and the
// arsenal's price tags. update calls it once a frame with the state and screen it has already
// read.
void write_menu_labels(ecs::World& world, const UiState& st, MenuScreen screen) {
  // Shared by the hint and then by the captions, one after another, to reuse its storage. The hint
  // must therefore be written to its entity before the caption loop overwrites the string.
  thread_local std::string scratch;
  write<PauseTitle>(world, pause_title(st));
  write<SceneCaption>(world, SCENE_CAPTIONS[static_cast<std::size_t>(map_of(st.map))]);
  menu_hint(st, screen, scratch);
  write<MenuHint>(world, scratch);
  world.query<const ActionLabel, Text>().each([&](const ActionLabel& l, ecs::Mut<Text> t) {
    const std::string_view words = caption(st, screen, l.action, scratch);
    if (!words.empty()) set_text_if_changed(t, words);
  });
  world.query<const BindValue, Text>().each([&](const BindValue& b, ecs::Mut<Text> t) {
    // A label whose index has no bind keeps the text it has.
    if (b.index >= st.binds.size()) return;
    // Dots stand in for the key's name while this bind waits for its new key.
    set_text_if_changed(t, st.capturing_bind == b.index ? std::string_view("...") : bind_label(st.binds[b.index]));
  });
  write<NameValue>(world, st.name_entry.empty() ? std::string_view("UNNAMED") : std::string_view(st.name_entry));
  // Arsenal: each of the thirteen finishes has its price.
  write<SkinCredits>(world, Line("%u CR  /  COSMETIC ONLY", st.credits).view);
  world.query<const RifleValue, Text>().each([&](const RifleValue& r, ecs::Mut<Text> t) {
    if (r.index >= preferences::RIFLE_PRICES.size()) return;
    // Equipped is tested before owned, since an equipped finish may be owned too; the price is
    // what remains. Ownership is one bit per finish: a mask of 5 (binary 101) marks finishes 0 and
    // 2 as OWN, and finish 1 shows its price.
    if (r.index == st.equipped_rifle_finish) set_text_if_changed(t, "EQUIPPED");
    else if ((st.owned_rifle_finishes >> r.index & 1u) != 0) set_text_if_changed(t, "OWN");
    else set_text_if_changed(t, Line("%u CR", unsigned{preferences::RIFLE_PRICES[r.index]}).view);
  });
  world.query<const OutfitValue, Text>().each([&](const OutfitValue& o, ecs::Mut<Text> t) {
    if (o.index >= preferences::OUTFIT_PRICES.size()) return;
    // Same order of tests as for the rifles, with the outfit mask and prices.
    if (o.index == st.equipped_outfit) set_text_if_changed(t, "EQUIPPED");
    else if ((st.owned_outfits >> o.index & 1u) != 0) set_text_if_changed(t, "OWN");
    else set_text_if_changed(t, Line("%u CR", unsigned{preferences::OUTFIT_PRICES[o.index]}).view);
  });
  // This text tells ownership or price alone; which airframe is equipped shows in the action label
  // written next.
  world.query<const DroneSkinStatus, Text>().each([&](const DroneSkinStatus& d, ecs::Mut<Text> t) {
    if (d.index >= preferences::DRONE_SKIN_PRICES.size()) return;
    if ((st.owned_drone_skins >> d.index & 1u) != 0) set_text_if_changed(t, "OWNED");
    else set_text_if_changed(t, Line("%u CR", unsigned{preferences::DRONE_SKIN_PRICES[d.index]}).view);
  });
  world.query<const DroneSkinAction, Text>().each([&](const DroneSkinAction& d, ecs::Mut<Text> t) {
    const bool owned = (st.owned_drone_skins >> d.index & 1u) != 0;
    // EQUIPPED wins over ownership, so the label of the airframe in use does not offer to equip it
    // again.
    set_text_if_changed(t, d.index == st.equipped_drone_skin ? "EQUIPPED" : owned ? "EQUIP" : "BUY");
  });
}

}  // namespace

// Derives the UI scale from the window's size, ahead of the chain's other systems.
void fit_viewport(
ecs::World& world) {
  ecs::Mut<ui_layout::UiSurface> surface = world.resource_mut<ui_layout::UiSurface>();
  const float s = window_scale(surface.get().size.x, surface.get().size.y);
  // NaN differs from everything, itself included, so without the first test it would pass the
  // comparison and be stored as the scale.
  if (!std::isnan(s) && surface.get().scale != s) surface->scale = s;
}

// A second condition on top of the screen mask: update hides a button when either one refuses it.
bool offered(const UiState& st, Action a) {
  // A finished deathmatch has no match to go back to: its menu offers no resume.
  return !(a.kind == ActionKind::Resume && st.deathmatch && st.match_over);
}

// Runs once a frame: picks the nodes of the current screen, shows either menu or HUD, then fills
// in texts and colours. It reads UiState and changes nothing in it.
void update(ecs::World& world) {
  const MenuScreen screen = world.resource<MenuScreenState>().screen;
  const UiState& st = world.resource<UiState>();
  // The screen as a bit, so that one node can belong to several screens through its mask.
  const std::uint16_t bit = screen_bit(screen);
  // The action is optional: a node without one, such as a heading, depends on the mask alone,
  // while a button must also pass offered.
  world.query<const OnScreens, ui_layout::Node, ecs::Opt<const Action>>().each(
      [&](const OnScreens& on, ecs::Mut<ui_layout::Node> n, const Action* action) {
        const bool shown = (on.mask & bit) != 0 && !(action && !offered(st, *action));
        const Display want = shown ? Display::Flex : Display::None;
        if (n.get().style.display != want) n->style.display = want;
      });
  show<MenuRoot>(world, st.menu_open);
  // The exact opposite of the menu's condition, so the two roots are not shown together.
  show<HudRoot>(world, !st.menu_open);
  // The overlay follows the level the HUD is at: the living fighter's scope, or the kill-cam lead-in's zoom.
  show<ScopeRoot>(world, !st.menu_open && st.scope_overlay != 0);
  const ui_layout::UiSurface& surface = world.resource<ui_layout::UiSurface>();
  // The surface is the window in physical pixels; the game runs at a window scale factor of 1.
  apply_metrics(world, screen, surface.size);

  write<SettingsTitle>(world, settings_title(screen));
  write<TitleIdentity>(world, st.identity_line);
  // An empty notice is taken out of the layout too, so it leaves no gap in the menu.
  display<PreferencesNotice>(world, !st.preferences_notice.empty());
  write<PreferencesNotice>(world, st.preferences_notice);
  write_menu_labels(world, st, screen);
  // Settings values.
  write<ThemeValue>(world, st.theme_label);
  write<ReflectionsValue>(world, st.reflections_label);
  write<AntiAliasingValue>(world, st.anti_aliasing_label);
  write<ShadowsValue>(world, st.shadows_label);
  write<KillMusicValue>(world, st.kill_music_label);
  write<AudioDeviceValue>(world, st.audio_device_label);
  write<WindowValue>(world, st.window_label);
  write<VsyncValue>(world, on_off(st.vsync));
  write<InvertYValue>(world, on_off(st.invert_y));
  write<ShowFpsValue>(world, on_off(st.show_fps));
  write<DisplayValue>(world, st.fullscreen ? "FULLSCREEN" : "WINDOWED");
  write<TitleMusicValue>(world, on_off(st.title_music_on));
  write<TitleMusicButtonValue>(world, st.title_music_on ? "MUSIC ON" : "MUSIC OFF");
  // Rounds to the nearest whole per cent instead of cutting off: 0.375 gives 37.5 and shows 38%.
  write<VolumeValue>(world, Line("%d%%", static_cast<int>(std::lround(st.master_volume * 100.0f))).view);
  write<MusicVolumeValue>(world, Line("%d%%", static_cast<int>(std::lround(st.music_volume * 100.0f))).view);
  world.query<const SensitivityValue, Text>().each([&](const SensitivityValue& s, ecs::Mut<Text> t) {
    // Slot 0 holds the normal sensitivity and slot 1 the zoomed one.
    set_text_if_changed(t, Line("%.2f", static_cast<double>(st.sensitivities[s.zoom ? 1 : 0])).view);
  });
  // The recovery code is shown only while the player asked to see it.
  write<RecoveryCodeValue>(world, st.recovery_revealed ? std::string_view(st.recovery_code) : "HIDDEN");
  write<RecoveryToggleValue>(world, st.recovery_revealed ? "HIDE" : "REVEAL");
  // Server browser.
  write<ServerName>(world, st.room_name);
  write<ServerDetail>(world, st.server_endpoint);
  // The connecting screen has words even before the first status arrives; on other screens an
  // empty status stays empty.
  write<ConnectStatus>(world, screen == MenuScreen::Connecting && st.connect_status.empty() ? std::string_view("CONNECTING")
                                                                                            : std::string_view(st.connect_status));
  // HUD.
  if (st.survival) {
    // Survival has no rival, so the score field shows a single count, and the label has to change
    // along with it.
    write<ScoreValue>(world, Line("%u", unsigned{st.survival_count}).view);
    write<ScoreLabel>(world, "DRONES DOWN");
  } else {
    write<ScoreValue>(world, Line("%u  -  %u", unsigned{st.own_score}, unsigned{st.rival_score}).view);
    // Two names cut at 40 characters plus the separator make at most 83, which fits a Line. The
    // temporary Line lives until write returns, so its view holds that long.
    write<ScoreLabel>(world, st.deathmatch ? std::string_view("FRAGS / BEST")
                                           : Line("%.40s / %.40s", st.own_label.c_str(), st.rival_label.c_str()).view);
  }
  write<RoundClock>(world, st.round_clock);
  write<ClockLabel>(world, st.clock_label);
  write<NetworkValue>(world, Line("LINK  /  %.60s", st.link_state.c_str()).view);
  // Clamped as in map_of, so a number past the last map shows the last map's title.
  const std::string_view title = map_title(static_cast<MapId>(std::min<std::uint8_t>(st.map, maps::MAP_COUNT - 1)));
  write<HudMap>(world, Line("Vantor / %.*s", static_cast<int>(title.size()), title.data()).view);
  // VITAL is padded to the six letters of SNIPER, and the number has at least three digits (7
  // shows as 007), so the text keeps its length when piloting starts or ends.
  write<HealthValue>(world, Line("%s / %03u", st.piloting ? "SNIPER" : "VITAL ", unsigned{st.vital}).view);
  if (st.piloting) {
    write<AmmoValue>(world, "DRONE PILOT");
  } else {
    // Padded with zeros so the digits do not shift as rounds are spent: 5 and 30 show as 05 / 030.
    write<AmmoValue>(world, Line("%02u  /  %03u", unsigned{st.magazine_rounds}, unsigned{st.reserve_rounds}).view);
  }
  // Piloting is tested first: the flight keys replace the weapon line whichever weapon is in hand.
  write<KnifeValue>(world, st.piloting ? "JUMP UP / CROUCH DOWN" : st.knife_in_hand ? "KNIFE IN HAND" : "RIFLE IN HAND");
  write<DroneValue>(world, st.drone_line);
  write<StatusValue>(world, st.status_line);
  const Color alert = rgba(0.90f, 0.42f, 0.38f, 1.0f);
  world.query<const StatusValue, Text>().each([&](const StatusValue&, ecs::Mut<Text> t) {
    // The colour is worked out anew from the status each frame, so it returns to teal once the
    // alert has passed.
    const Color want = is_alert_status(st.status_line) ? alert : teal();
    if (!(t.get().color == want)) t->color = want;
  });
  write<BannerValue>(world, st.banner);
  world.query<const BannerValue, ui_layout::Background>().each([&](const BannerValue&, ecs::Mut<ui_layout::Background> b) {
    // With no banner the plate is fully transparent, so no empty bar stays on screen. Otherwise
    // its alpha follows the HUD's opacity: 0.5 gives 0.335.
    const Color want = st.banner.empty() ? render::kTransparent : rgba(0.02f, 0.04f, 0.045f, 0.67f * st.hud_opacity);
    b.set_if_neq(ui_layout::Background{want});
  });
  world.query<const HealthFill, ui_layout::Node>().each([&](const HealthFill&, ecs::Mut<ui_layout::Node> n) {
    // The bar stops at full width while the text shows the true number: 150 fills 100 % and still
    // reads 150.
    const ui_layout::Val want = pct(std::min<float>(st.vital, 100.0f));
    if (n.get().style.width != want) n->style.width = want;
  });
}

// Sets the parts of the HUD that depend on flying: the reticle and the heading over the ammunition
// line.
void update_pilot_hud(ecs::World& world) {
  const UiState& st = world.resource<UiState>();
  // The reticle shows while the local pilot flies a launched drone of its own side in a running match;
  // an index past the two duel sides has no drone.
  bool reticle = false;
  // The limit of 1 also guards the lookup into the drones below, which this fighter number
  // indexes.
  if (st.piloting && !st.menu_open && st.local_fighter <= 1) {
    // The simulation may be absent, for instance with no match running; the reticle then stays
    // hidden.
    if (const simulation::Simulation* sim = world.get_resource<simulation::Simulation>()) {
      reticle = sim->drones[st.local_fighter].active;
    }
  }
  show<PilotReticle>(world, reticle);
  write<EquipmentHeading>(world, st.piloting ? "FLIGHT" : "AMMO");
}

namespace {

// The two colours of a button, chosen together and applied by set_look.
struct Look {
  Color background, border;
};

Look plain_look() { return {rgba(0.055f, 0.09f, 0.10f, 1.0f), rgba(0.25f, 0.40f, 0.40f, 0.9f)}; }
Look selected_look() { return {rgba(0.06f, 0.28f, 0.28f, 1.0f), rgba(0.24f, 0.82f, 0.78f, 1.0f)}; }
Look hovered_look() { return {rgba(0.07f, 0.13f, 0.14f, 1.0f), rgba(0.38f, 0.96f, 0.92f, 0.85f)}; }
// Shares its border with the plain hover, so the pointer's place stands out in the same way on a
// selected button.
Look hovered_selected_look() { return {rgba(0.08f, 0.33f, 0.33f, 1.0f), rgba(0.38f, 0.96f, 0.92f, 0.85f)}; }
// Pressing sets just the background; hover_buttons takes the border from the look the button would
// otherwise have.
Color pressed_background() { return rgba(0.16f, 0.42f, 0.40f, 1.0f); }

// Selected by the button's value: the chosen map of the map list, the equipped outfit, the decal view.
bool selected_by_value(const UiState& st, Action a) {
  switch (a.kind) {
    case ActionKind::PickOutfit: return a.value == st.equipped_outfit;
    case ActionKind::DecalPage: return a.value == static_cast<std::uint8_t>(st.decal_view);
    case ActionKind::PickMap:
    case ActionKind::PickDeathmatchMap: return a.value == st.map;
    case ActionKind::PickDecal:
      // The button for no decal is selected while no choice is held; the others need a choice
      // equal to their value.
      return a.value == NO_DECAL_CHOICE ? !st.settings_choice : st.settings_choice && *st.settings_choice == a.value;
    default: return false;
  }
}

// Marks a screen's default button when nothing is highlighted or hinted. Actions without a case
// here fall back to their value, or to a bind being captured.
bool selected_by_screen(const UiState& st, MenuScreen screen, Action a, bool capturing) {
  switch (a.kind) {
    // Resume and PlayAgain split the pause screen by match_over, so just one of them is marked at
    // a time.
    case ActionKind::Resume: return screen == MenuScreen::Pause && !st.match_over;
    case ActionKind::PlayAgain: return screen == MenuScreen::Pause && st.match_over;
    case ActionKind::OpenPlay: return screen == MenuScreen::Title;
    case ActionKind::OpenSolo: return screen == MenuScreen::Play;
    case ActionKind::DuelVsBot: return screen == MenuScreen::Solo;
    case ActionKind::OnlineMode: return a.value == 0 && screen == MenuScreen::Rooms;
    case ActionKind::Connect: return screen == MenuScreen::Servers;
    default: return capturing || selected_by_value(st, a);
  }
}

// Stores a colour only when it differs, and adds the component to an entity that lacks it.
void set_look(ecs::World& world, ecs::Entity e, const Look& look) {
  if (ecs::Mut<ui_layout::Background> b = world.get_mut<ui_layout::Background>(e)) {
    b.set_if_neq({look.background});
  } else {
    world.insert(e, ui_layout::Background{look.background});
  }
  if (ecs::Mut<ui_layout::BorderColor> b = world.get_mut<ui_layout::BorderColor>(e)) {
    b.set_if_neq({look.border});
  } else {
    world.insert(e, ui_layout::BorderColor{look.border});
  }
}

struct RoleToggleSeen {
  std::vector<std::pair<ecs::Entity, ui_layout::Interaction>> last;
};

}  // namespace

// Gives the buttons their look from pointer state, highlight and selection, then handles the role
// toggle, which has its own marker and looks.
void hover_buttons(ecs::World& world) {
  // Taken as mutable because the role flip at the end writes to it.
  UiState& st = world.resource_mut<UiState>().bypass();
  const MenuScreen screen = world.resource<MenuScreenState>().screen;
  // Mode cards and lobby chips are left out, so this loop does not paint over the looks they get
  // elsewhere.
  world.query<ecs::Entity, const Action, const ui_layout::Interact, ecs::Without<mode_cards::ModeCard>,
              ecs::Without<lobby_card::LobbyChip>>()
      .each([&](ecs::Entity e, const Action& a, const ui_layout::Interact& in) {
        // The test against 255 keeps a button that happens to carry the value 255 from matching
        // while no bind is being captured.
        const bool capturing = a.kind == ActionKind::Rebind && st.capturing_bind != 255 && st.capturing_bind == a.value;
        bool hot = false, selected = false;
        if (st.highlight_action) {
          // The hinted action lights up beside the highlighted one. With a highlight or a hint
          // present, the screen's default button loses its mark, so it does not compete with them.
          hot = selected = a == *st.highlight_action || (st.hint_action && a == *st.hint_action);
          // What is chosen by value, such as the equipped outfit, stays marked while the highlight
          // moves elsewhere.
          if (!selected) selected = selected_by_value(st, a);
        } else if (st.hint_action) {
          hot = selected = a == *st.hint_action;
          if (!selected) selected = selected_by_value(st, a);
        } else {
          // hot stays false here, so a default button looks selected but takes the hover look only
          // under the pointer.
          selected = selected_by_screen(st, screen, a, capturing);
        }
        Look look;
        // Pressed is tested first, so a highlighted button still shows the press; its border goes
        // by hot, then selected, then plain.
        if (in.state == ui_layout::Interaction::Pressed) {
          look.background = pressed_background();
          look.border = hot ? hovered_look().border : selected ? selected_look().border : plain_look().border;
        } else if (in.state == ui_layout::Interaction::Hovered || hot) {
          look = selected ? hovered_selected_look() : hovered_look();
        } else {
          look = selected ? selected_look() : plain_look();
        }
        set_look(world, e, look);
      });
  // The role toggle: its looks, and one flip a frame by a click or by R on the server browser.
  bool flip = false;
  const engine::Input* input = world.get_resource<engine::Input>();
  // R is ignored while a bind is being captured, since that press is meant as the new key and must
  // not change the role too.
  if (screen == MenuScreen::Servers && st.capturing_bind == 255 && input &&
      platform::key_just_pressed(input->frame, platform::Key::KeyR)) {
    flip = true;
  }
  world.query<ecs::Entity, const JoinRoleToggle, const ui_layout::Interact>().each(
      [&](ecs::Entity e, const JoinRoleToggle&, const ui_layout::Interact& in) {
        Look look = plain_look();
        if (in.state == ui_layout::Interaction::Pressed) look = {pressed_background(), hovered_look().border};
        if (in.state == ui_layout::Interaction::Hovered) look = {hovered_look().background, hovered_look().border};
        set_look(world, e, look);
        if (in.state == ui_layout::Interaction::Pressed) flip = true;
      });
  // Flipped before the label is written, so the new role is readable in the same frame.
  if (flip) st.join_as_pilot = !st.join_as_pilot;
  write<JoinRoleLabel>(world, st.join_as_pilot ? "[ ROLE: PILOT ]" : "[ ROLE: SNIPER ]");
}

void paint_browser_tabs(ecs::World& world) {
  const UiState& st = world.resource<UiState>();
  display<BrowserTabRow>(world, st.browser_tabs_shown);
  world.query<const BrowserTabLabel, Text>().each([&](const BrowserTabLabel& l, ecs::Mut<Text> t) {
    // Tabs 0 and 1 use their own names; a higher index shares the third.
    const std::string& name = st.mode_names[l.tab < 2 ? l.tab : 2];
    set_text_if_changed(t, name);
    // The colour hangs on the word WAITING in the name itself, so rewording the names would lose
    // the amber mark.
    const Color want = name.find("WAITING") != std::string::npos ? rgba(1.0f, 0.78f, 0.44f, 1.0f) : ink();
    if (!(t.get().color == want)) t->color = want;
  });
}

void restyle_secondary(ecs::World& world) {
  // The full-screen menu reads at its larger size in the brighter grey; over a match, the quieter one.
  const bool full = world.resource<UiState>().full_menu;
  const Color color = full ? rgba(0.76f, 0.82f, 0.80f, 1.0f) : rgba(0.65f, 0.72f, 0.70f, 0.86f);
  world.query<const Secondary, Text>().each([&](const Secondary& s, ecs::Mut<Text> t) {
    // Both sizes are stored on the element, so switching back and forth loses nothing.
    const float size = full ? s.full_size : s.overlay_size;
    if (t.get().size != size) t->size = size;
    if (!(t.get().color == color)) t->color = color;
  });
}

}  // namespace ui

namespace ui {

// Scales the HUD's groups after layout by writing their UiTransform. It starts from the layout's
// offset and not from the former transform, so the scale does not build up from frame to frame.
void scale_hud(ecs::World& world) {
  const float s = world.resource<UiState>().hud_scale;
  // A scale that is NaN, infinite, zero or negative is ignored, and the groups keep their last
  // transform.
  if (!std::isfinite(s) || s <= 0.0f) return;
  // The groups scale about a corner, an edge middle or the centre of the HUD root (their parent), so a
  // panel's margin to the window's edge grows with it and the root's corner stays put.
  std::optional<glm::vec2> root;
  int roots = 0;
  world.query<const HudRoot, const ui_layout::ComputedNode>().each(
      [&](const HudRoot&, const ui_layout::ComputedNode& c) {
        root = c.size;
        ++roots;
      });
  // The pivots need the size of exactly one laid-out root: with none there is nothing to
  // dereference below, and with several the choice would depend on query order.
  if (roots != 1) return;
  world.query<const HudAnchor, const ui_layout::ComputedNode, ui_layout::UiTransform>().each(
      [&](const HudAnchor& a, const ui_layout::ComputedNode& c, ecs::Mut<ui_layout::UiTransform> t) {
        // The table holds fractions of the root's size; an anchor past its end uses the last
        // pivot.
        const glm::vec2 pivot = HUD_PIVOTS[std::min<std::size_t>(a.anchor, HUD_PIVOTS.size() - 1)] * *root;
        // Scales the distance from the pivot. With a 1920 x 1080 root, pivot fraction (1, 1) and s
        // = 1.5, an offset of (1700, 1000) lies 220 and 80 short of the corner; these become 330
        // and 120, so the group moves to (1590, 960).
        t.set_if_neq(ui_layout::UiTransform{pivot + (c.offset - pivot) * s, s});
      });
}

namespace mode_cards {

namespace {
// One running time for each of the three cards, and a string kept between frames so the pictures
// reuse its storage.
struct Clocks {
  float t[3] = {0.0f, 0.0f, 0.0f};
  std::string scratch;
};
}  // namespace

void animate_mode_cards(ecs::World& world) {
  // Off this screen the clocks stand still, so the pictures go on from where they stopped.
  if (world.resource<MenuScreenState>().screen != MenuScreen::Rooms) return;
  // Created on first use, as add_ui does not register it.
  if (!world.has_resource<Clocks>()) world.insert_resource(Clocks{});
  Clocks& clocks = world.resource_mut<Clocks>().bypass();
  const UiState& st = world.resource<UiState>();
  // Caps a long frame: after a two-second stall the pictures move on by 0.1 s instead of jumping.
  const float dt = std::min(world.resource<ecs::Time>().delta_secs(), 0.1f);
  bool active[3];
  for (std::uint8_t i = 0; i < 3; ++i) {
    const std::optional<Action>& h = st.highlight_action;
    // Cards and modes are numbered differently: card 0 lights for mode 0, card 1 for mode 2, and
    // card 2 for modes 3 and 4.
    const bool on = h && h->kind == ActionKind::OnlineMode &&
                    (i == 0 ? h->value == 0 : i == 1 ? h->value == 2 : (h->value == 3 || h->value == 4));
    active[i] = on;
    // The sped-up step is added to a running total, so a change of highlight alters the pace
    // without a jump in the picture: 0.05 s counts as 0.13 s on a lit card.
    clocks.t[i] += dt * (on ? 2.6f : 1.0f);
  }
  const Color lit = teal(), quiet = rgba(0.45f, 0.62f, 0.60f, 0.70f);
  world.query<const ModeScene, Text>().each([&](const ModeScene& m, ecs::Mut<Text> t) {
    // Bounds the index into the three clocks and flags; an index past 2 shares the last card's.
    const std::uint8_t i = std::min<std::uint8_t>(m.index, 2);
    scene_text_into(clocks.scratch, m.index, clocks.t[i]);
    set_text_if_changed(t, clocks.scratch);
    const Color want = active[i] ? lit : quiet;
    if (!(t.get().color == want)) t->color = want;
  });
  world.query<const ModeCardName, Text>().each([&](const ModeCardName& m, ecs::Mut<Text> t) {
    const Color want = active[std::min<std::uint8_t>(m.index, 2)] ? teal() : ink();
    if (!(t.get().color == want)) t->color = want;
  });
}

}  // namespace mode_cards

// Decodes one picture and files it under its fixed icon id. On failure it returns false with the
// reason in error and leaves both image tables untouched.
bool store_arsenal_icon(ecs::World& world, std::uint8_t index, std::span<const std::uint8_t> png, std::string& error) {
  render::DecodedImage decoded = render::decode_image(png, render::ImageEncoding::Srgb);
  if (!decoded.image) {
    error = decoded.error;
    return false;
  }
  auto& images = world.resource_mut<engine::Assets>().bypass().images;
  // The id maps to the handle that images.add returns, so nodes can name the icon without knowing
  // the handle; storing the same index again replaces the entry.
  world.resource_mut<ui_layout::ImageIds>().bypass().images[arsenal_icon_id(index)] = images.add(std::move(*decoded.image));
  return true;
}

void load_arsenal_icons(ecs::World& world) {
  // The position here is the icon's index: it selects the fixed id and the name in the message
  // below, so the two lists must change together.
  const assets::Bytes icons[4] = {assets::icon_rocket(), assets::icon_emp(), assets::icon_smoke(), assets::icon_net()};
  for (std::uint8_t i = 0; i < 4; ++i) {
    std::string error;
    // A picture that fails to decode is reported and skipped, and the loop goes on with the rest.
    if (!store_arsenal_icon(world, i, icons[i], error)) {
      static constexpr const char* names[4] = {"ROCKET", "EMP", "SMOKE", "NET"};
      std::fprintf(stderr, "arsenal icon %s: %s\n", names[i], error.c_str());
    }
  }
}

// Reads the slots once, at start-up, so a panel function has to be in place before then. The
// update hooks are looked up on each run and can be filled later.
void spawn_ui_root(ecs::Commands commands, ecs::Res<PanelSlots> slots) {
  spawn_root(commands, ecs::Entity::null(), SCOPE_IMAGE_ID, *slots);
}

void add_ui(ecs::App& app) {
  app.add_plugins(ui_layout::UiPlugin{});
  app.world().init_resource<UiState>();
  app.world().init_resource<MenuScreenState>();
  // The slots start out empty, and run_hook does nothing for an empty one, so the chain can list
  // hooks whose module is not installed.
  app.world().init_resource<PanelSlots>();
  app.add_systems(ecs::Startup, spawn_ui_root);
  app.add_systems(ecs::Startup, load_arsenal_icons);
  // chain() makes the listed order the running order. Several of these systems write the same
  // kinds of component, such as Text and Node, so moving one can change which write comes last.
  app.add_systems(ecs::Update, ecs::systems(fit_viewport, run_hook<&PanelSlots::glyph_retune>, update, run_hook<&PanelSlots::notice_update>, update_pilot_hud, lobby_card::update_lobby_card,
                                            hover_buttons, paint_browser_tabs, restyle_secondary, fade_hud_panels, update_graphics_values,
                                            blink_brand_cursor, update_hero_readout, resize_scope, run_hook<&PanelSlots::feed_draw>,
                                            run_hook<&PanelSlots::stats_draw>, draw_stance_callout, mode_cards::animate_mode_cards)
                                   .chain());
  // Must follow Layout, whose computed sizes and offsets it reads, and come before Draw, so the
  // scaled positions appear in the same frame.
  app.add_systems(ecs::PostUpdate,
                  ecs::systems(scale_hud).after(ui_layout::UiSet::Layout).before(ui_layout::UiSet::Draw));
}

}  // namespace ui
