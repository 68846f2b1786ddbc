#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/decals/catalogue.h"
#include "client/preferences/stored.h"
#include "game/ladder/ladder.h"

namespace preferences {

struct SpectateTarget {
  bool automatic = false;
  Pyramid pyramid = Pyramid::Duel;  // when automatic
  std::string address;              // otherwise, unchanged
  bool operator==(const SpectateTarget&) const = default;
};

// The drone seats of a two-against-two room, in seat order.
enum class DroneSeat : std::uint8_t { ASniper = 0, BSniper, ADrone, BDrone };

struct WindowPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const WindowPosition&) const = default;
};

}  // namespace preferences

// The client's settings for the run: every stored preference value, possibly overridden for this run
// by an option, plus what the command line says about the run. Overrides are never saved.
struct Settings : StoredSettings {
  std::optional<preferences::DroneSeat> seat;
  std::string party;
  std::string spectator_key;  // never printed
  std::optional<preferences::SpectateTarget> spectate;
  bool human_drone = false;
  std::optional<std::string> connect;
  std::optional<std::string> deathmatch_connect;
  std::optional<std::string> hunt_connect;
  std::optional<std::filesystem::path> check_dir;
  std::optional<std::filesystem::path> menu_check_dir;
  std::optional<std::filesystem::path> survival_check_dir;
  std::optional<preferences::WindowPosition> window_position;
  bool practice = false;
  bool survival = false;
  bool deathmatch = false;
  bool deathmatch_autopilot = false;  // the local fighter of a deathmatch plays by itself
  bool decal_tab = false;
  std::optional<decals::DecalId> decal_drop;
  bool benchmark = false;
  bool theme_check = false;
  bool map_check = false;
  bool check_run = false;  // one of the scene check runs (net, anim, pyro, view strip ...)
  bool smoke_settings = false;
  bool smoke_hero = false;
  bool smoke_skins = false;
  bool smoke_practice = false;
  bool smoke_respawn = false;
  bool intro_check = false;
  bool splash = true;  // the splash cover runs while shaders compile
};
