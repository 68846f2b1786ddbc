#pragma once

#include <cstdint>
#include <optional>

#include "app/main/settings.h"
#include "client/hunt_shots/options.h"
#include "client/menu/mixer.h"
#include "client/sound/sound.h"
#include "engine/ecs/ecs.h"
#include "client/preferences/file.h"
#include "net/servers/room_watch.h"
#include "net/servers/server_list.h"

namespace client {

using menu::TitleMusicMachine;

// The client's fixed step: 144 a second, the servers' period.
inline constexpr double FIXED_STEP_SECONDS = 0.006944444444444444;

// Shadow map texels on a side: 2048, doubled for high shadows.
std::uint32_t shadow_map_size(Shadows shadows);

// What start-up hands the client application.
struct ClientRun {
  Settings settings;
  preferences::PreferenceStore store;
  servers::ServerList server_list;
  servers::RoomWatch room_watch;
  Args args;
  AudioStart audio;  // without an audio thread unless start-up asks for one
  std::optional<hunt_shots::ShotOptions> shots;  // a "--shots" run's plan
};

// Puts the client's global resources into the new application, in their fixed order, each inserted
// (replacing) or initialised (only when absent) as its row says.
void insert_client_resources(ecs::App& app, const ClientRun& run);

// The sound handle of a run, with the stored volumes and the ambience context applied.
sound::Sound start_sound(const AudioStart& audio);

}  // namespace client
