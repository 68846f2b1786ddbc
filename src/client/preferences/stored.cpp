/*
 * Holds the rules that make a settings record valid, along with small helpers for themes and arena
 * order. sanitize applies the rules field by field: a bad value is replaced, rounded, clamped or
 * cleared, and then the equipped items are checked against the unlock sets. Loading and saving
 * both pass through it, so code that reads a store's settings can rely on these ranges.
 */
#include "client/preferences/stored.h"

#include <algorithm>
#include <cmath>

#include <openssl/rand.h>

#include "base/fatal/fatal.h"
#include "client/sound/music.h"
#include "base/text/fold.h"

namespace preferences {

namespace {

constexpr std::size_t NAME_LENGTH_MIN = 3, NAME_LENGTH_MAX = 16;
constexpr std::size_t SECRET_BYTES = 32;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// Falls back instead of clamping: a sensitivity of 9.0 gives 2.0, not 8.0. The bounds are doubles,
// and the float 0.1 widens to slightly more than 0.1, so a stored lower bound stays valid. The
// finite test also catches NaN.
float in_range_or_default(double value, const ValueRange& range) {
  return std::isfinite(value) && value >= range.lo && value <= range.hi ? static_cast<float>(value) : range.fallback;
}

bool valid_name(std::string_view name) {
  // Every accepted character is ASCII, so bytes and code points count alike here.
  return name.size() >= NAME_LENGTH_MIN && name.size() <= NAME_LENGTH_MAX && std::ranges::all_of(name, is_name_char);
}

bool valid_player_secret(std::string_view secret) {
  return secret.size() == 2 * SECRET_BYTES && std::ranges::all_of(secret, is_hex_digit);
}

std::string new_player_secret() {
  std::array<unsigned char, SECRET_BYTES> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    fatal::end("The secure random source failed");
  }
  static constexpr std::string_view HEX = "0123456789abcdef";
  std::string secret;
  secret.reserve(2 * SECRET_BYTES);
  // Each byte gives two digits, high half first: 0xA7 becomes "a7". The result therefore has the
  // length valid_player_secret asks for.
  for (const unsigned char b : bytes) {
    secret.push_back(HEX[b >> 4]);
    secret.push_back(HEX[b & 0xF]);
  }
  return secret;
}

StoredSettings sanitize(StoredSettings s) {
  s.sensitivity = in_range_or_default(s.sensitivity, SENSITIVITY_RANGE);
  s.zoom_sensitivity_ratio = in_range_or_default(s.zoom_sensitivity_ratio, ZOOM_RATIO_RANGE);
  s.volume = in_range_or_default(s.volume, VOLUME_RANGE);
  s.music_volume = sound::music_volume_or_default(s.music_volume);
  s.hud_scale = round_tenth_clamped(s.hud_scale, HUD_SCALE_MIN, HUD_SCALE_MAX);
  s.hud_opacity = round_tenth_clamped(s.hud_opacity, HUD_OPACITY_MIN, HUD_OPACITY_MAX);
  s.kill_music = std::string(sound::music_id(s.kill_music));
  s.output_device = sound::device_name_or_none(s.output_device);
  s.window_width = in_range_or_default(s.window_width, WINDOW_WIDTH_RANGE);
  s.window_height = in_range_or_default(s.window_height, WINDOW_HEIGHT_RANGE);
  s.binds = sanitize_binds(s.binds);
  // A bad name is cleared whole, not shortened, so an empty string is the one other value these
  // fields can hold.
  if (!valid_name(s.player_name)) s.player_name.clear();
  if (!valid_name(s.profile_name)) s.profile_name.clear();
  if (!valid_player_secret(s.player_secret)) s.player_secret.clear();

  // The equipped items fall back to the starting ones; a set that lacks those is not repaired.
  if (!(s.unlocked_rifles & bit_of(s.rifle_model))) s.rifle_model = RifleId::Shadow50;
  // Has to run before the equipped skin is tested: an empty set gains Razor first, so the fallback
  // on the next line is owned.
  if (s.unlocked_drone_skins == 0) s.unlocked_drone_skins = bit_of(cargo::DroneSkin::Razor);
  if (!(s.unlocked_drone_skins & bit_of(s.drone_skin))) s.drone_skin = cargo::DroneSkin::Razor;
  // Added to any set, so the fallback outfit below is owned in every case.
  s.unlocked_outfits |= bit_of(OutfitId::Vanguard);
  if (!(s.unlocked_outfits & bit_of(s.outfit))) s.outfit = OutfitId::Vanguard;
  if (!s.unlocked_decals.contains(s.decal)) s.decal.reset();

  // Counters are clamped, unlike the range fields above: 120000 credits become 99999.
  s.decal_wins = std::min(s.decal_wins, MAX_DECAL_WINS);
  s.credits = std::min(s.credits, MAX_CREDITS);
  return s;
}

}  // namespace preferences

float round_tenth_clamped(float value, float lo, float hi) {
  if (!std::isfinite(value)) return 1.0f;
  // With the bounds 0.8 and 1.3, 1.25 scales to 12.5, rounds to 13 and gives 1.3, while 0.5 is
  // raised to 0.8.
  return std::min(std::max(std::round(value * 10.0f) / 10.0f, lo), hi);
}

std::string theme_label(MapId map, Theme theme) {
  static constexpr std::string_view FIXED = " FIXED";
  static constexpr std::array<std::string_view, 2> LABELS = {"FUTURE", "CLASSIC"};
  // The `theme` argument has no effect for the two fixed maps; Courtyard reads "FUTURE FIXED"
  // either way.
  if (map == MapId::Courtyard) return std::string(LABELS[0]) + std::string(FIXED);
  if (map == MapId::LanternWilds) return std::string(LABELS[1]) + std::string(FIXED);
  return std::string(LABELS[static_cast<std::size_t>(theme)]);
}

MapId next_arena(MapId map) {
  return static_cast<MapId>((static_cast<std::size_t>(map) + 1) % maps::MAP_COUNT);
}

MapId previous_arena(MapId map) {
  // MAP_COUNT is added before 1 is taken off because the arithmetic is unsigned and would wrap at
  // map 0. With five maps, 0 gives (0 + 5 - 1) % 5 = 4.
  return static_cast<MapId>((static_cast<std::size_t>(map) + maps::MAP_COUNT - 1) % maps::MAP_COUNT);
}
