/*
 * Applies the settings and arsenal actions to the stored settings, and steps through window sizes,
 * output devices, volumes and decal pages. apply_settings_action is the entry point: it edits
 * c.settings in place, and raises flags.save and flags.window to report what the caller has to
 * follow up. Arsenal picks run through buy, which owns the credits and the unlocked sets, and then
 * announce, which passes the new look to a joined room.
 */
#include "client/menu/settings_rows.h"

#include <algorithm>
#include <cmath>

#include "client/sound/music.h"
#include "net/network/room_client.h"

namespace menu {

using ui::ActionKind;

namespace {

constexpr std::string_view EQUIPPED_RIFLE = "EQUIPPED  /  YOUR RIVAL SEES IT TOO";
constexpr std::string_view EQUIPPED = "EQUIPPED";
constexpr std::string_view UNLOCKED = "UNLOCKED  /  COSMETIC ONLY";
constexpr std::string_view NO_CREDITS = "NOT ENOUGH CREDITS";

void notice(MenuContext& c, std::string_view text, bool error) {
  c.ui.preferences_notice = std::string(text);
  c.ui.notice_alert = error;
  c.flow.notice_set = true;
}

template <class Bits>
bool owned(Bits set, std::uint8_t index) {
  // The width test comes first because shifting by the type's width or more is undefined; an 8-bit
  // set can thus own indices 0 to 7 only.
  return index < sizeof(Bits) * 8 && (set >> index & 1u) != 0;
}

// Equips an owned item, or buys it with credits; false when refused or out of range.
template <class Bits>
bool buy(MenuContext& c, Bits& unlocked, std::uint8_t index, std::uint32_t price, std::string_view equipped_text) {
  if (owned(unlocked, index)) {
    notice(c, equipped_text, false);
    return true;
  }
  // Credits are unsigned, so this test also keeps the subtraction below from wrapping. A price
  // equal to the balance is accepted and leaves 0.
  if (c.settings.credits < price) {
    notice(c, NO_CREDITS, true);
    return false;
  }
  // A purchase returns true just like an owned item, so the caller equips it in the same step.
  c.settings.credits -= price;
  unlocked = static_cast<Bits>(unlocked | (Bits{1} << index));
  notice(c, UNLOCKED, false);
  return true;
}

// The rival sees the new look at once.
void announce(MenuContext& c) {
  // Outside a room there is nobody to tell, and the choice simply stays in the settings.
  if (!c.controls.room()) return;
  network::RoomClient& room = *c.controls.room();
  room.rifle = static_cast<std::uint8_t>(c.settings.rifle_model);
  room.drone_skin = static_cast<std::uint8_t>(c.settings.drone_skin);
  room.outfit = static_cast<std::uint8_t>(c.settings.outfit);
  if (c.settings.decal) room.decal = static_cast<std::uint16_t>(*c.settings.decal);
  else room.decal.reset();
  // Sent last, after all four look fields are filled in.
  network::send_hello(room);
}

// Snapping to a multiple of the step stops small float errors from piling up over repeated
// presses.
float round_to(float v, float step) { return std::round(v / step) * step; }

template <class E>
E cycle3(E v) {
  return static_cast<E>((static_cast<int>(v) + 1) % 3);
}

}  // namespace

// Sizes match within one unit, so a slightly rounded window still counts as its preset: 1280 by
// 720 goes to 1600 by 900, and 1920 by 1080 wraps to 960 by 540. A size outside the list, such as
// 1000 by 700, goes to 1280 by 720.
std::array<float, 2> next_window_size(float w, float h) {
  static constexpr std::array<std::array<float, 2>, 4> PRESETS = {{{960, 540}, {1280, 720}, {1600, 900}, {1920, 1080}}};
  for (std::size_t i = 0; i < PRESETS.size(); ++i)
    if (std::fabs(w - PRESETS[i][0]) <= 1.0f && std::fabs(h - PRESETS[i][1]) <= 1.0f) return PRESETS[(i + 1) % PRESETS.size()];
  return PRESETS[1];
}

// No value is itself a stop in the cycle: with devices A and B the steps are none, A, B, none. A
// chosen device that has vanished from the list also leads back to none.
std::optional<std::string> next_output_device(const std::optional<std::string>& current, const std::vector<std::string>& devices) {
  if (!current) return devices.empty() ? std::nullopt : std::optional<std::string>(devices.front());
  const auto at = std::find(devices.begin(), devices.end(), *current);
  if (at == devices.end() || at + 1 == devices.end()) return std::nullopt;
  return *(at + 1);
}

float step_music_volume(float volume, bool up) {
  const auto normal = [](float v) { return std::clamp(round_to(v, 0.05f), 0.0f, 1.0f); };
  // A stored value that is not a number or lies outside 0 to 1 counts as 0.35. Others snap to 0.05
  // before the step, so 0.97 becomes 0.95, and one step up is clamped to 1.
  const float now = std::isfinite(volume) && volume >= 0.0f && volume <= 1.0f ? normal(volume) : 0.35f;
  return normal(now + (up ? 0.1f : -0.1f));
}

bool apply_settings_action(MenuContext& c, ui::Action action, FrameFlags& flags) {
  Settings& s = c.settings;
  // Leaving a case by break reaches flags.save at the end; returning true means handled with
  // nothing to store. A new case has to pick the right one of the two.
  switch (action.kind) {
    case ActionKind::CycleReflections:
      // Reflections stay as they are while the classic look is in force: always on LanternWilds,
      // never on Courtyard, and by the theme on other maps.
      if (s.map != MapId::Courtyard && (s.map == MapId::LanternWilds || s.theme == Theme::Classic)) return true;
      s.reflections = cycle3(s.reflections);
      break;
    case ActionKind::CycleAntiAliasing: s.anti_aliasing = cycle3(s.anti_aliasing); break;
    case ActionKind::ToggleShadows: s.shadows = s.shadows == Shadows::High ? Shadows::Low : Shadows::High; break;
    // The match look has two values and the menu look four (the stored file's ranges).
    case ActionKind::CycleLook:
      s.look = s.look == Look::Dither ? Look::Clean : Look::Dither;
      // look_preview records which of the two looks was changed last, 0 for the match and 1 for
      // the menu.
      c.flow.look_preview = 0;
      break;
    case ActionKind::CycleMenuLook:
      s.menu_look = static_cast<Look>((static_cast<int>(s.menu_look) + 1) % 4);
      c.flow.look_preview = 1;
      break;
    case ActionKind::HudSizeDown:
    case ActionKind::HudSizeUp:
      s.hud_scale = round_tenth_clamped(s.hud_scale + (action.kind == ActionKind::HudSizeUp ? 0.1f : -0.1f), HUD_SCALE_MIN, HUD_SCALE_MAX);
      break;
    case ActionKind::HudPanelsDown:
    case ActionKind::HudPanelsUp:
      s.hud_opacity =
          round_tenth_clamped(s.hud_opacity + (action.kind == ActionKind::HudPanelsUp ? 0.1f : -0.1f), HUD_OPACITY_MIN, HUD_OPACITY_MAX);
      break;
    case ActionKind::SensitivityDown: s.sensitivity = std::max(0.1f, s.sensitivity - 0.1f); break;
    case ActionKind::SensitivityUp: s.sensitivity = std::min(8.0f, s.sensitivity + 0.1f); break;
    case ActionKind::ZoomSensDown:
    case ActionKind::ZoomSensUp:
      // The step is 0.05 but the rounding 0.01, so a finer value keeps its offset: 0.72 goes up to
      // 0.77.
      s.zoom_sensitivity_ratio =
          std::clamp(round_to(s.zoom_sensitivity_ratio + (action.kind == ActionKind::ZoomSensUp ? 0.05f : -0.05f), 0.01f), 0.1f, 3.0f);
      break;
    case ActionKind::VolumeDown: s.volume = round_to(std::max(0.0f, s.volume - 0.1f), 0.1f); break;
    case ActionKind::VolumeUp: s.volume = round_to(std::min(1.0f, s.volume + 0.1f), 0.1f); break;
    case ActionKind::MusicVolumeDown:
    case ActionKind::MusicVolumeUp: s.music_volume = step_music_volume(s.music_volume, action.kind == ActionKind::MusicVolumeUp); break;
    case ActionKind::CycleKillMusic:
      s.kill_music = std::string(sound::cycle_music(s.kill_music, false));
      if (s.kill_music == "off") {
        c.cues.stop_music = true;
      } else {
        c.cues.music = s.kill_music;  // a preview of the chosen track
      }
      break;
    case ActionKind::ToggleTitleMusic: s.title_music = !s.title_music; break;
    case ActionKind::CycleAudioDevice: {
      // Without a device list from the audio thread nothing changes; a rescan is asked either way.
      const bool listed = c.sound && c.sound->devices_listed();
      if (listed) {
        s.output_device = next_output_device(s.output_device, c.sound->devices());
        c.sound->pick_device(s.output_device);
      }
      if (c.sound) c.sound->rescan_devices();
      if (!listed) return true;
      break;
    }
    case ActionKind::ToggleFullscreen:
      s.fullscreen = !s.fullscreen;
      flags.window = true;
      break;
    case ActionKind::CycleWindowSize: {
      const std::array<float, 2> size = next_window_size(s.window_width, s.window_height);
      s.window_width = size[0];
      s.window_height = size[1];
      flags.window = true;
      break;
    }
    case ActionKind::ToggleVsync:
      s.vsync = !s.vsync;
      flags.window = true;
      break;
    case ActionKind::ToggleInvertY: s.invert_y = !s.invert_y; break;
    case ActionKind::ToggleShowFps: s.show_fps = !s.show_fps; break;
    case ActionKind::ResetBinds:
      s.binds = default_binds();
      c.controls.capture_slot = 255;
      c.controls.capture_armed = false;
      break;
    case ActionKind::Rebind:
      // This only selects the slot; no bind has changed yet, so there is nothing to save.
      c.controls.capture_slot = action.value;
      c.controls.capture_armed = false;
      notice(c, "", false);
      return true;
    case ActionKind::EditName:
      c.flow.name_entry = true;
      // Typing works on copies seeded with the current name, and the stored name is untouched
      // here.
      c.flow.name_text = s.player_name;
      c.ui.name_entry = s.player_name;
      notice(c, "TYPE NAME  /  ENTER SAVES", false);
      return true;
    case ActionKind::ToggleRecoveryCode: c.flow.reveal_secret = !c.flow.reveal_secret; return true;
    case ActionKind::PickRifle:
      // The index is tested before the price is read, and a refused purchase returns before
      // anything is equipped, announced or saved. The drone skin and outfit cases keep the same
      // order.
      if (action.value >= RIFLE_PRICES.size() ||
          !buy(c, s.unlocked_rifles, action.value, RIFLE_PRICES[action.value], EQUIPPED_RIFLE))
        return true;
      s.rifle_model = static_cast<RifleId>(action.value);
      announce(c);
      break;
    case ActionKind::PickDroneSkin:
      if (action.value >= DRONE_SKIN_PRICES.size() ||
          !buy(c, s.unlocked_drone_skins, action.value, DRONE_SKIN_PRICES[action.value], EQUIPPED))
        return true;
      s.drone_skin = static_cast<cargo::DroneSkin>(action.value);
      announce(c);
      break;
    case ActionKind::PickOutfit:
      if (action.value >= OUTFIT_PRICES.size() || !buy(c, s.unlocked_outfits, action.value, OUTFIT_PRICES[action.value], EQUIPPED))
        return true;
      s.outfit = static_cast<OutfitId>(action.value);
      announce(c);
      break;
    case ActionKind::PickDecal: {
      // Tiles show only owned decals; a choice of one not owned is ignored.
      const bool remove = action.value == ui::NO_DECAL_CHOICE;
      // Removal must skip the ownership test, because its value is a marker and not a decal.
      if (!remove && !s.unlocked_decals.contains(decals::DecalId{action.value})) return true;
      s.decal = remove ? std::nullopt : std::optional<decals::DecalId>(action.value);
      announce(c);
      notice(c, remove ? "DECAL REMOVED" : "DECAL EQUIPPED", false);
      break;
    }
    // The arsenal's tab (0 outfits, 1 decals); the decal tab opens on the page of the equipped decal.
    case ActionKind::DecalPage:
      c.ui.decal_view = action.value != 0;
      if (action.value != 0) c.ui.decal_page = decal_page_of(s.unlocked_decals, s.decal);
      return true;
    // The decal picker's previous (0) or next (1) page, wrapping.
    case ActionKind::ToggleDecals: c.ui.decal_page = step_decal_page(c.ui.decal_page, s.unlocked_decals.count(), action.value != 0); return true;
    default: return false;
  }
  flags.save = true;
  return true;
}

// Pages list owned decals in id order, so the page follows from how many owned ids lie below the
// equipped one: at 8 to a page, 10 below gives page 1, counted from 0. Nothing equipped, or a
// decal not owned, gives page 0.
std::uint64_t decal_page_of(const decals::DecalSet& owned, std::optional<decals::DecalId> equipped) {
  if (!equipped || !owned.contains(equipped)) return 0;
  std::uint64_t below = 0;
  for (decals::DecalId id = 0; id < *equipped; ++id)
    if (owned.contains(id)) ++below;
  return below / ui::DECALS_PER_PAGE;
}

std::uint64_t step_decal_page(std::uint64_t page, std::size_t owned, bool forward) {
  // Rounded up, and at least 1 so that the remainder below never divides by zero: at 8 to a page,
  // 17 owned make 3 pages.
  const std::uint64_t pages = std::max<std::uint64_t>(1, (owned + ui::DECALS_PER_PAGE - 1) / ui::DECALS_PER_PAGE);
  // A page left over from a longer list is pulled back to the last one before stepping.
  const std::uint64_t current = std::min(page, pages - 1);
  // Going back adds pages - 1 instead of subtracting 1, which would wrap the unsigned value at
  // page 0; with 3 pages, back from 0 gives 2.
  return (current + (forward ? 1 : pages - 1)) % pages;
}

}  // namespace menu
