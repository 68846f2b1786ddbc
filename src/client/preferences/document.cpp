/*
 * Converts the player's settings to a JSON document and back, and lays that document out as text.
 * to_document writes one entry per setting and read_document looks up the same keys, so a new
 * setting needs a line in both. Reading is forgiving: it starts from a default StoredSettings, and
 * each entry is checked by itself, so one bad value does not spoil the rest. The small *_at
 * helpers do the type checks. json_text turns a document into indented text through append_value,
 * which recurses into objects and arrays.
 */
#include "client/preferences/document.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "client/preferences/look_names.h"
#include "client/sound/music.h"
#include "base/text/fold.h"

namespace preferences {

namespace {

using nlohmann::json;

// The largest values that fit the 8-bit and 32-bit casts in read_document. A larger count is
// ignored there, not clamped.
constexpr std::uint64_t MAX_PROFILE_RUNG = 255;
constexpr std::uint64_t MAX_PROFILE_POINTS = 0xFFFFFFFF;
// "menu_look_v" 2 marks files whose clean and terminal menu looks were chosen by the player.
constexpr std::uint64_t MENU_LOOK_VERSION = 2;
constexpr float DEFAULT_UNIT = 1.0f;

// The enum value is the position in both UNLOCK_KEYS and ExtraUnlocks, so the three must keep one
// order.
std::size_t list_index(UnlockList list) { return static_cast<std::size_t>(list); }
std::string list_key(UnlockList list) { return std::string(UNLOCK_KEYS[list_index(list)]); }

// find gives end() on a value that is not an object, so a null or broken document behaves like an
// empty one. The pointer refers into doc and must not outlive it.
const json* member(const json& doc, std::string_view key) {
  const auto at = doc.find(std::string(key));
  return at == doc.end() ? nullptr : &*at;
}

// The view points at the string inside doc, so copy it before doc changes or goes away.
std::optional<std::string_view> text_at(const json& doc, std::string_view key) {
  const json* v = member(doc, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return std::string_view(v->get_ref<const std::string&>());
}

std::optional<double> number_at(const json& doc, std::string_view key) {
  const json* v = member(doc, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// A count is a non-negative JSON integer; anything else under the key counts as 0.
std::uint64_t count_at(const json& doc, std::string_view key) {
  const json* v = member(doc, key);
  // The library keeps the kind of each parsed number: 7 is unsigned, -7 is signed and 7.0 is
  // floating point, so the last two count as 0. So does an integer too large for 64 bits, which is
  // parsed as floating point.
  if (v == nullptr || !v->is_number_unsigned()) return 0;
  return v->get<std::uint64_t>();
}

bool bool_at(const json& doc, std::string_view key, bool fallback) {
  const json* v = member(doc, key);
  return v != nullptr && v->is_boolean() ? v->get<bool>() : fallback;
}

// The index of an exact match in a name table, or `fallback`.
template <class Enum, std::size_t N>
Enum exact_choice(const json& doc, std::string_view key, const std::array<std::string_view, N>& names, Enum fallback) {
  if (const auto t = text_at(doc, key)) {
    for (std::size_t i = 0; i < N; ++i) {
      // The position in the table becomes the enum value. to_document indexes the same tables by
      // enum value, so their order must match the enum's.
      if (names[i] == *t) return static_cast<Enum>(i);
    }
  }
  return fallback;
}

std::vector<std::string_view> texts_at(const json& doc, std::string_view key) {
  std::vector<std::string_view> out;
  const json* v = member(doc, key);
  if (v == nullptr || !v->is_array()) return out;
  for (const json& item : *v) {
    // Items of another type are skipped without rejecting the list: ["a", 3, "b"] gives two texts.
    // The views point into doc.
    if (item.is_string()) out.emplace_back(item.get_ref<const std::string&>());
  }
  return out;
}

// Single precision without the undefined conversion of values beyond its range.
float as_float(double value) {
  constexpr double FLOAT_MAX = std::numeric_limits<float>::max();
  // For example 1e39 is above the float limit of about 3.4e38 and becomes infinity, which the
  // caller's range handling then receives.
  if (value > FLOAT_MAX) return std::numeric_limits<float>::infinity();
  if (value < -FLOAT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}


Look read_menu_look(const json& doc) {
  const auto name = text_at(doc, "menu_look");
  const auto look = name ? parse_menu_look(*name) : std::nullopt;
  if (!look) return Look::Unscoped;
  const auto chosen = static_cast<Look>(*look);
  // These two looks are accepted from a file of any version. Another look needs menu_look_v of at
  // least 2; a missing version counts as 0, so such a file reads as Unscoped.
  if (chosen == Look::Dither || chosen == Look::Unscoped) return chosen;
  return count_at(doc, "menu_look_v") >= MENU_LOOK_VERSION ? chosen : Look::Unscoped;
}

// Writes the owned names first and the extra ones after them. Duplicates are not removed, so a
// name present in both lists appears twice.
json names_then_extra(std::vector<std::string> owned, const std::vector<std::string>& extra) {
  json array = json::array();
  for (std::string& name : owned) array.push_back(std::move(name));
  for (const std::string& name : extra) array.push_back(name);
  return array;
}

template <std::size_t N>
std::vector<std::string> owned_names(std::uint32_t mask, const std::array<std::string_view, N>& names) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < N; ++i) {
    // Bit i stands for names[i]: mask 5 gives names 0 and 2. The table may have at most 32 entries
    // for the shift to stay defined, and bits beyond the table are ignored.
    if (mask & (std::uint32_t{1} << i)) out.emplace_back(names[i]);
  }
  return out;
}

std::vector<std::string> owned_rifles(std::uint32_t mask) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < RIFLE_COUNT; ++i) {
    if (mask & (std::uint32_t{1} << i)) out.emplace_back(rifle_models::RIFLE_IDS[i]);
  }
  return out;
}

json float_value(float value) {
  // JSON has no infinity or NaN. A null is not a number to number_at, so on the next read the
  // setting keeps its default.
  if (!std::isfinite(value)) return nullptr;
  // Widening to double is exact, so the text may look longer than expected: 0.1f is written as
  // 0.10000000149011612, and converting it back to float gives the same value.
  return static_cast<double>(value);
}

// --- the file layout ---

void append_number(std::string& out, const json& value) {
  char buffer[64];
  std::to_chars_result r{};
  // Unsigned has to be tested first, because is_number_integer is also true for unsigned values,
  // and one above the signed 64-bit maximum would then be read as negative.
  if (value.is_number_unsigned()) {
    r = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    r = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::int64_t>());
  } else {
    const double d = value.get<double>();
    if (!std::isfinite(d)) {
      out += "null";
      return;
    }
    // to_chars without a precision gives the shortest digits that read back to the same double,
    // whatever the locale; 64 bytes are ample for that.
    r = std::to_chars(buffer, buffer + sizeof buffer, d);
    const std::string_view digits(buffer, static_cast<std::size_t>(r.ptr - buffer));
    out += digits;
    // A whole double such as 1.0 comes out as "1" and would be parsed as an integer next time; the
    // suffix keeps it floating point. A text like "1e+30" already has its mark.
    if (digits.find_first_of(".e") == std::string_view::npos) out += ".0";
    return;
  }
  out.append(buffer, r.ptr);
}

// Appends value at the current position; the caller has already written the indent or key before
// it. Members sit two spaces deeper than the closing bracket: at depth 1 they are indented by four
// and the bracket by two.
void append_value(std::string& out, const json& value, int depth) {
  const std::string indent(2 * static_cast<std::size_t>(depth + 1), ' ');
  const std::string closing(2 * static_cast<std::size_t>(depth), ' ');
  if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    bool first = true;
    // The json type keeps its object keys sorted, so the file's order is alphabetical whatever
    // order the entries were assigned in.
    for (const auto& [key, item] : value.items()) {
      if (!first) out += ",\n";
      first = false;
      out += indent;
      // Dumping the key as a JSON text adds the quotes and escapes. Like the dump of texts below,
      // it throws type_error on invalid UTF-8, which json_text catches.
      out += json(key).dump();
      out += ": ";
      append_value(out, item, depth + 1);
    }
    out += "\n" + closing + "}";
  } else if (value.is_array()) {
    if (value.empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    bool first = true;
    for (const json& item : value) {
      if (!first) out += ",\n";
      first = false;
      out += indent;
      append_value(out, item, depth + 1);
    }
    out += "\n" + closing + "]";
  } else if (value.is_number()) {
    append_number(out, value);
  } else {
    out += value.dump();  // texts (standard escaping), booleans, null
  }
}

}  // namespace

// Enum settings are written by name through tables indexed without a range check, so s must hold
// valid enum values.
json to_document(const StoredSettings& s, const ExtraUnlocks& extra) {
  json binds = json::object();
  const auto names = bind_names(s.binds);
  for (std::size_t i = 0; i < BIND_ACTION_COUNT; ++i) {
    // A bind without a name is left out, and read_binds then treats its action as missing and
    // gives it a default.
    if (names[i]) binds[std::string(BIND_ACTIONS[i].name)] = std::string(*names[i]);
  }

  json doc = json::object();
  doc["anti_aliasing"] = QUALITY_NAMES[static_cast<std::size_t>(s.anti_aliasing)];
  doc["binds"] = std::move(binds);
  doc["credits"] = s.credits;
  doc["decal"] = std::string(decals::roster_name(s.decal));
  doc["decal_wins"] = s.decal_wins;
  doc["drone_skin"] = cargo::drone_skin_name(s.drone_skin);
  doc["drone_stance"] = DRONE_STANCE_NAMES[static_cast<std::size_t>(s.drone_stance)];
  doc["fullscreen"] = s.fullscreen;
  doc["hud_opacity"] = float_value(s.hud_opacity);
  doc["hud_scale"] = float_value(s.hud_scale);
  doc["invert_y"] = s.invert_y;
  doc["kill_music"] = s.kill_music;
  doc["look"] = LOOK_NAMES[static_cast<std::size_t>(s.look)];
  doc["map"] = maps::slug(s.map);
  doc["menu_look"] = LOOK_NAMES[static_cast<std::size_t>(s.menu_look)];
  // Always the current version, so a clean or terminal menu look saved from here on is kept when
  // the file is read again.
  doc["menu_look_v"] = MENU_LOOK_VERSION;
  doc["music_volume"] = float_value(s.music_volume);
  doc["outfit"] = actors::outfit::outfit_name(s.outfit);
  // Both branches are wrapped in json because the conditional needs one common type. No device is
  // stored as null, which read_document skips as not being a text.
  doc["output_device"] = s.output_device ? json(*s.output_device) : json(nullptr);
  doc["player_name"] = s.player_name;
  doc["player_secret"] = s.player_secret;
  doc["profile_name"] = s.profile_name;
  doc["profile_points"] = s.profile_points;
  doc["profile_rung"] = s.profile_rung;
  doc["reflections"] = QUALITY_NAMES[static_cast<std::size_t>(s.reflections)];
  doc["rifle_model"] = rifle_name(s.rifle_model);
  doc["sensitivity"] = float_value(s.sensitivity);
  doc["shadows"] = SHADOWS_NAMES[static_cast<std::size_t>(s.shadows)];
  doc["show_fps"] = s.show_fps;
  doc["theme"] = THEME_NAMES[static_cast<std::size_t>(s.theme)];
  doc["title_music"] = s.title_music;
  doc[list_key(UnlockList::Decals)] =
      names_then_extra(s.unlocked_decals.names(), extra[list_index(UnlockList::Decals)]);
  doc[list_key(UnlockList::DroneSkins)] = names_then_extra(owned_names(s.unlocked_drone_skins, cargo::DRONE_SKIN_NAMES),
                                                           extra[list_index(UnlockList::DroneSkins)]);
  doc[list_key(UnlockList::Outfits)] = names_then_extra(owned_names(s.unlocked_outfits, actors::outfit::OUTFIT_NAMES),
                                                        extra[list_index(UnlockList::Outfits)]);
  doc[list_key(UnlockList::Rifles)] =
      names_then_extra(owned_rifles(s.unlocked_rifles), extra[list_index(UnlockList::Rifles)]);
  doc["volume"] = float_value(s.volume);
  doc["vsync"] = s.vsync;
  doc["window_height"] = float_value(s.window_height);
  doc["window_width"] = float_value(s.window_width);
  doc["zoom_sensitivity_ratio"] = float_value(s.zoom_sensitivity_ratio);
  return doc;
}

StoredSettings read_document(const json& doc) {
  StoredSettings s;
  s.anti_aliasing = exact_choice(doc, "anti_aliasing", QUALITY_NAMES, Quality::High);
  s.binds = read_binds(member(doc, "binds"));
  // The minimum is taken in 64 bits before narrowing. Cast first, 4294967296 would wrap to 0
  // instead of being held at the limit.
  s.credits = static_cast<std::uint32_t>(std::min<std::uint64_t>(count_at(doc, "credits"), MAX_CREDITS));
  if (const auto t = text_at(doc, "decal")) s.decal = decals::find_decal(*t);
  s.decal_wins = static_cast<std::uint32_t>(std::min<std::uint64_t>(count_at(doc, "decal_wins"), MAX_DECAL_WINS));
  if (const auto t = text_at(doc, "drone_skin")) {
    const std::uint8_t skin = cargo::parse_drone_skin(*t);
    // An unknown name gives the NO_DRONE_SKIN marker, which must not be cast into the enum; the
    // default skin then stays.
    if (skin != cargo::NO_DRONE_SKIN) s.drone_skin = static_cast<cargo::DroneSkin>(skin);
  }
  s.drone_stance = exact_choice(doc, "drone_stance", DRONE_STANCE_NAMES, DroneStance::Objective);
  s.fullscreen = bool_at(doc, "fullscreen", s.fullscreen);
  if (const auto v = number_at(doc, "hud_opacity")) {
    s.hud_opacity = round_tenth_clamped(as_float(*v), HUD_OPACITY_MIN, HUD_OPACITY_MAX);
  }
  if (const auto v = number_at(doc, "hud_scale")) {
    s.hud_scale = round_tenth_clamped(as_float(*v), HUD_SCALE_MIN, HUD_SCALE_MAX);
  }
  s.invert_y = bool_at(doc, "invert_y", s.invert_y);
  if (const auto t = text_at(doc, "kill_music")) s.kill_music = std::string(sound::music_id(*t));
  if (const auto t = text_at(doc, "look")) {
    // The scene look is clean or dither; the two menu-only looks read as clean.
    if (parse_menu_look(*t) == static_cast<std::uint8_t>(Look::Dither)) s.look = Look::Dither;
  }
  // Two fallbacks apply: a missing or non-text entry leaves the StoredSettings default, while a
  // text that is no known slug gives Courtyard. The outfit and rifle model below work the same
  // way.
  if (const auto t = text_at(doc, "map")) s.map = maps::parse_map_slug(*t).value_or(MapId::Courtyard);
  s.menu_look = read_menu_look(doc);
  if (const auto v = number_at(doc, "music_volume")) s.music_volume = sound::music_volume_or_default(as_float(*v));
  if (const auto t = text_at(doc, "outfit")) {
    s.outfit = actors::outfit::parse_outfit(*t).value_or(OutfitId::Vanguard);
  }
  if (const auto t = text_at(doc, "output_device")) s.output_device = sound::device_name_or_none(std::string(*t));
  // A text that fails its check is dropped whole, not shortened or repaired, and the default
  // stays. The same goes for the next two entries.
  if (const auto t = text_at(doc, "player_name"); t && valid_name(*t)) s.player_name = *t;
  if (const auto t = text_at(doc, "player_secret"); t && valid_player_secret(*t)) s.player_secret = *t;
  if (const auto t = text_at(doc, "profile_name"); t && valid_name(*t)) s.profile_name = *t;
  // A missing entry counts as 0 and is stored as 0. 4294967296 is over the limit and leaves the
  // default, unlike credits, which are clamped.
  if (const auto n = count_at(doc, "profile_points"); n <= MAX_PROFILE_POINTS) {
    s.profile_points = static_cast<std::uint32_t>(n);
  }
  if (const auto n = count_at(doc, "profile_rung"); n <= MAX_PROFILE_RUNG) s.profile_rung = static_cast<std::uint8_t>(n);
  s.reflections = exact_choice(doc, "reflections", QUALITY_NAMES, Quality::High);
  if (const auto t = text_at(doc, "rifle_model")) s.rifle_model = rifle_from_id(*t).value_or(RifleId::Shadow50);
  if (const auto v = number_at(doc, "sensitivity")) s.sensitivity = in_range_or_default(*v, SENSITIVITY_RANGE);
  s.shadows = exact_choice(doc, "shadows", SHADOWS_NAMES, Shadows::High);
  s.show_fps = bool_at(doc, "show_fps", s.show_fps);
  s.theme = exact_choice(doc, "theme", THEME_NAMES, Theme::Future);
  s.title_music = bool_at(doc, "title_music", s.title_music);

  s.unlocked_decals = decals::owned_from_names(texts_at(doc, UNLOCK_KEYS[list_index(UnlockList::Decals)]));
  for (const std::string_view name : texts_at(doc, UNLOCK_KEYS[list_index(UnlockList::DroneSkins)])) {
    const std::uint8_t skin = cargo::parse_drone_skin(name);
    // Each known name sets one bit, so repeated names and the order of the list make no
    // difference; unknown names set nothing.
    if (skin != cargo::NO_DRONE_SKIN) s.unlocked_drone_skins |= bit_of(skin);
  }
  for (const std::string_view name : texts_at(doc, UNLOCK_KEYS[list_index(UnlockList::Outfits)])) {
    if (const auto outfit = actors::outfit::parse_outfit(name)) s.unlocked_outfits |= bit_of(*outfit);
  }
  for (const std::string_view name : texts_at(doc, UNLOCK_KEYS[list_index(UnlockList::Rifles)])) {
    // Rifle names are trimmed before the lookup, so surrounding spaces do not lose an unlock.
    if (const auto rifle = rifle_from_id(text::trim_space(name))) s.unlocked_rifles |= bit_of(*rifle);
  }

  if (const auto v = number_at(doc, "volume")) s.volume = in_range_or_default(*v, VOLUME_RANGE);
  s.vsync = bool_at(doc, "vsync", s.vsync);
  if (const auto v = number_at(doc, "window_height")) s.window_height = in_range_or_default(*v, WINDOW_HEIGHT_RANGE);
  if (const auto v = number_at(doc, "window_width")) s.window_width = in_range_or_default(*v, WINDOW_WIDTH_RANGE);
  if (const auto v = number_at(doc, "zoom_sensitivity_ratio")) {
    s.zoom_sensitivity_ratio = in_range_or_default(as_float(*v), ZOOM_RATIO_RANGE);  // checked in single precision
  }
  return s;
}

// Gives the whole text with a final newline, or none at all: when a text inside cannot be encoded,
// the part already built is discarded.
std::optional<std::string> json_text(const json& value) {
  std::string out;
  try {
    append_value(out, value, 0);
  } catch (const json::type_error&) {
    return std::nullopt;  // a text that is not valid UTF-8
  }
  out += '\n';
  return out;
}

}  // namespace preferences
