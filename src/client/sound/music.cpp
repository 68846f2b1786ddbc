/*
 * Turns stored music and output-device choices into usable values and steps them around their
 * rings. music_id is the gate for track settings: labels and cycling go through it, so an unknown
 * text acts like the first track. Volumes are put on the 0.05 grid before a step and again after
 * it. Nothing here keeps state, and the string views returned point at constants, so they outlive
 * the caller's text.
 */
#include "client/sound/music.h"

#include <algorithm>
#include <cmath>

#include "base/text/fold.h"

namespace sound {

const std::array<MusicTrack, MUSIC_TRACK_COUNT> MUSIC_TRACKS = {{
    {"round-win", "ROUND WIN"},
    {"round-win-2", "ROUND WIN 2"},
    {"round-win-3", "ROUND WIN 3"},
    {"round-win-4", "ROUND WIN 4"},
    {"round-win-5", "ROUND WIN 5"},
    {"round-win-6", "ROUND WIN 6"},
}};

namespace {

constexpr std::string_view RANDOM_LABEL = "RANDOM";
constexpr std::string_view OFF_LABEL = "OFF";
constexpr float VOLUME_STEP = 0.05f;
constexpr float MENU_VOLUME_STEP = 0.1f;
constexpr float DEFAULT_MUSIC_VOLUME = 0.35f;

// The settings row's ring: off, every track, random.
std::vector<std::string_view> music_ring() {
  std::vector<std::string_view> ring{MUSIC_OFF};
  for (const MusicTrack& track : MUSIC_TRACKS) ring.push_back(track.id);
  ring.push_back(MUSIC_RANDOM);
  return ring;
}

// Snapping after every step keeps rounding errors from piling up: 0.37 / 0.05 is about 7.4, rounds
// to 7 and gives 0.35.
float nearest_step_clamped(float value) {
  return std::clamp(std::round(value / VOLUME_STEP) * VOLUME_STEP, 0.0f, 1.0f);
}

}  // namespace

std::optional<MusicTrack> music_track(std::string_view id) {
  if (const auto index = music_index(id)) return MUSIC_TRACKS[*index];
  return std::nullopt;
}

std::optional<std::size_t> music_index(std::string_view id) {
  for (std::size_t i = 0; i < MUSIC_TRACK_COUNT; ++i) {
    if (MUSIC_TRACKS[i].id == id) return i;
  }
  return std::nullopt;
}

std::string_view music_id(std::string_view setting) {
  if (setting == MUSIC_RANDOM) return MUSIC_RANDOM;
  if (setting == MUSIC_OFF) return MUSIC_OFF;
  if (const auto track = music_track(setting)) return track->id;
  return MUSIC_TRACKS[0].id;
}

std::string_view music_label(std::string_view setting) {
  const std::string_view id = music_id(setting);
  if (id == MUSIC_RANDOM) return RANDOM_LABEL;
  if (id == MUSIC_OFF) return OFF_LABEL;
  return music_track(id)->label;
}

std::string_view cycle_music(std::string_view setting, bool backward) {
  const std::vector<std::string_view> ring = music_ring();
  // music_id returns only values that are in the ring, so the search cannot end at end().
  const std::size_t at = static_cast<std::size_t>(std::find(ring.begin(), ring.end(), music_id(setting)) - ring.begin());
  const std::size_t n = ring.size();
  // Going back adds n - 1 instead of subtracting 1, which would wrap below zero at place 0: with 8
  // entries, off (0) goes to 7, random.
  return ring[(at + (backward ? n - 1 : 1)) % n];
}

float music_volume_or_default(float volume) {
  if (!std::isfinite(volume) || volume < 0.0f || volume > 1.0f) return DEFAULT_MUSIC_VOLUME;
  return nearest_step_clamped(volume);
}

float step_music_volume(float current, bool down) {
  // An unusable current value steps from the default, so NaN stepped up gives 0.45.
  const float start = music_volume_or_default(current);
  return nearest_step_clamped(down ? start - MENU_VOLUME_STEP : start + MENU_VOLUME_STEP);
}

std::optional<std::string> device_name_or_none(const std::optional<std::string>& name) {
  if (!name || text::is_blank(*name)) return std::nullopt;
  return name;
}

std::optional<std::string> cycle_device(const std::vector<std::string>& names, const std::optional<std::string>& current,
                                        bool backward) {
  const std::size_t n = names.size();
  std::size_t p = 0;
  if (current) {
    if (n == 0) return std::nullopt;
    const auto found = std::find(names.begin(), names.end(), *current);
    // A device that is no longer listed has no place on the ring: forward goes to the system
    // default, backward to the last name.
    if (found == names.end()) return backward ? std::optional<std::string>(names.back()) : std::nullopt;
    p = static_cast<std::size_t>(found - names.begin()) + 1;
  }
  // Place 0 is the system default and names[i] is place i + 1, so adding n is one step back modulo
  // n + 1. With two names, back from the default is (0 + 2) % 3 = 2, the second name.
  const std::size_t q = (p + (backward ? n : 1)) % (n + 1);
  if (q == 0) return std::nullopt;
  return names[q - 1];
}

}  // namespace sound
