#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/actors/outfit.h"
#include "base/cargo/drone_skin.h"
#include "base/decals/catalogue.h"
#include "base/maps/catalogue.h"
#include "client/preferences/binds.h"
#include "client/preferences/unlocks.h"

enum class Theme : std::uint8_t { Future = 0, Classic };
enum class Quality : std::uint8_t { High = 0, Low, Off };  // reflections and anti-aliasing
enum class Shadows : std::uint8_t { High = 0, Low };
enum class Look : std::uint8_t { Clean = 0, Dither, Terminal, Unscoped };
enum class DroneStance : std::uint8_t { Offensive = 0, Objective, Defensive };

inline constexpr std::array<std::string_view, 2> THEME_NAMES = {"future", "classic"};
inline constexpr std::array<std::string_view, 3> QUALITY_NAMES = {"high", "low", "off"};
inline constexpr std::array<std::string_view, 2> SHADOWS_NAMES = {"high", "low"};
inline constexpr std::array<std::string_view, 3> DRONE_STANCE_NAMES = {"offensive", "objective", "defensive"};

inline constexpr std::uint32_t bit_of(auto id) { return std::uint32_t{1} << static_cast<unsigned>(id); }

// Everything the preferences file stores, one field per key, in the file's key order.
struct StoredSettings {
  MapId map = MapId::Courtyard;
  Theme theme = Theme::Future;
  Quality reflections = Quality::High;
  Quality anti_aliasing = Quality::High;
  Shadows shadows = Shadows::High;
  Look look = Look::Clean;
  Look menu_look = Look::Unscoped;
  float hud_scale = 1.0f;
  float hud_opacity = 1.0f;
  float sensitivity = 2.0f;
  float zoom_sensitivity_ratio = 1.0f;
  float volume = 1.0f;
  float music_volume = 0.35f;
  std::string kill_music = "round-win";
  bool title_music = true;
  std::optional<std::string> output_device;  // never blank
  bool invert_y = false;
  bool vsync = false;
  bool show_fps = false;
  RifleId rifle_model = RifleId::Shadow50;
  DroneStance drone_stance = DroneStance::Objective;
  std::uint32_t unlocked_rifles = bit_of(RifleId::Shadow50) | bit_of(RifleId::PolymerX);
  cargo::DroneSkin drone_skin = cargo::DroneSkin::Razor;
  std::uint8_t unlocked_drone_skins = bit_of(cargo::DroneSkin::Razor);
  OutfitId outfit = OutfitId::Vanguard;
  std::uint8_t unlocked_outfits = bit_of(OutfitId::Vanguard);
  std::optional<decals::DecalId> decal;
  decals::DecalSet unlocked_decals;
  std::uint32_t decal_wins = 0;
  std::uint32_t credits = 0;
  bool fullscreen = false;
  float window_width = 1600.0f;
  float window_height = 900.0f;
  Binds binds = default_binds();
  std::string player_name;
  std::string player_secret;  // empty or 64 hexadecimal digits: the player's recovery code
  std::string profile_name;
  std::uint32_t profile_points = 0;
  std::uint8_t profile_rung = 0;

  // A deep copy: what a system edits before it saves.
  StoredSettings clone() const { return *this; }

  friend bool operator==(const StoredSettings&, const StoredSettings&) = default;
};

namespace preferences {

inline constexpr std::uint32_t MAX_CREDITS = 99999;
inline constexpr std::uint32_t MAX_DECAL_WINS = 4;

// Brings every field into its range and makes the equipped items owned. Idempotent.
StoredSettings sanitize(StoredSettings settings);

// 3 to 16 code points, each an ASCII letter, digit, "-" or "_".
bool valid_name(std::string_view name);

// Exactly 64 characters, each a digit or a letter a to f in either case.
bool valid_player_secret(std::string_view secret);

// 64 lower-case hexadecimal digits from 32 bytes of the operating system's secure random source.
std::string new_player_secret();

// A value range, inclusive, with the value that replaces anything outside it or not finite.
struct ValueRange {
  double lo;
  double hi;
  float fallback;
};

inline constexpr ValueRange SENSITIVITY_RANGE{0.1, 8.0, 2.0f};
inline constexpr ValueRange ZOOM_RATIO_RANGE{0.1, 3.0, 1.0f};
inline constexpr ValueRange VOLUME_RANGE{0.0, 1.0, 1.0f};
inline constexpr ValueRange WINDOW_WIDTH_RANGE{960.0, 7680.0, 1600.0f};
inline constexpr ValueRange WINDOW_HEIGHT_RANGE{540.0, 4320.0, 900.0f};

// The value (compared at its own precision) when finite and in range, else the range's fallback.
float in_range_or_default(double value, const ValueRange& range);

}  // namespace preferences

inline constexpr float HUD_SCALE_MIN = 0.8f, HUD_SCALE_MAX = 1.3f;
inline constexpr float HUD_OPACITY_MIN = 0.4f, HUD_OPACITY_MAX = 1.0f;

// Rounded to tenths (half away from zero), then raised to `lo` and lowered to `hi`; 1.0 when not finite.
float round_tenth_clamped(float value, float lo, float hi);

// The theme shown for a map: courtyard and lantern_wilds have a fixed theme.
std::string theme_label(MapId map, Theme theme);

MapId next_arena(MapId map);
MapId previous_arena(MapId map);
