#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sound {

struct MusicTrack {
  std::string_view id;
  std::string_view label;
};

inline constexpr std::size_t MUSIC_TRACK_COUNT = 6;

// The music tracks; the index is the track number of a play-music command.
extern const std::array<MusicTrack, MUSIC_TRACK_COUNT> MUSIC_TRACKS;

// Setting values besides the track ids.
inline constexpr std::string_view MUSIC_RANDOM = "random";
inline constexpr std::string_view MUSIC_OFF = "off";

// The track whose id equals the text exactly; none otherwise.
std::optional<MusicTrack> music_track(std::string_view id);
std::optional<std::size_t> music_index(std::string_view id);

// The canonical setting value: "random", "off", a track id, or the first track's id for anything else.
std::string_view music_id(std::string_view setting);
std::string_view music_label(std::string_view setting);

// One step through off, the tracks in order, random, and round again.
std::string_view cycle_music(std::string_view setting, bool backward);

// The music volume a value stands for: the nearest multiple of 0.05 when finite and within 0..1, else 0.35.
float music_volume_or_default(float volume);
float step_music_volume(float current, bool down);

// The preferred output device: none when absent or blank, otherwise the text untrimmed.
std::optional<std::string> device_name_or_none(const std::optional<std::string>& name);

// The next choice on the ring [system default, names...].
std::optional<std::string> cycle_device(const std::vector<std::string>& names, const std::optional<std::string>& current,
                                        bool backward);

}  // namespace sound
