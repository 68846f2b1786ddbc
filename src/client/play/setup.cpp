/*
 * Builds what the client needs at start-up and registers the play systems with the application.
 * install creates the resources and orders the systems; setup then runs once, building the arena,
 * the simulation on it, the launch mode, and last the cameras and models. choose_launch settles
 * the session and whether the title menu stays open. In later frames rebuild_map_scene replaces
 * the drawn map when asked, and choose_shot_looks completes shot requests before the effects
 * spawn.
 */
#include "client/play/setup.h"

#include <cstdio>

#include <glm/gtc/quaternion.hpp>

#include "client/actors/model.h"
#include "client/effects/rockets.h"
#include "client/actors/world_knife.h"
#include "client/actors/world_rifle.h"
#include "client/knife/held.h"
#include "client/rifle/spawn.h"
#include "client/maps/scene.h"
#include "client/maps/sky.h"
#include "client/maps/surfaces.h"
#include "client/midnight/environment.h"
#include "client/play/audio.h"
#include "client/play/audio_frame.h"
#include "client/play/autopilot.h"
#include "client/play/camera.h"
#include "client/play/decal_wins.h"
#include "client/deathmatch_online/online.h"
#include "client/play/deathmatch.h"
#include "client/play/session.h"
#include "game/maps/assembly.h"
#include "client/play/figures.h"
#include "client/play/helpers.h"
#include "client/play/input.h"
#include "client/play/launch.h"
#include "client/play/presenters.h"
#include "client/cargo/cargo.h"
#include "client/play/shuttle_drive.h"
#include "client/play/tick.h"

namespace play {

namespace {

// Returns the gun camera.
ecs::Entity spawn_cameras(ecs::Commands& commands, engine::Assets& assets) {
  render::Camera world;
  world.order = 0;
  world.projection = render::Perspective{vertical_fov(HALF_ANGLE_OPEN), 0.05f, 350.0f};
  // Linear fog begins at 65 and is complete at 220 (half strength at 142.5), so scenery has faded
  // out fully before the far plane at 350 cuts it off.
  render::DistanceFog fog;
  fog.color = render::srgb(0.65f, 0.76f, 0.79f);
  fog.falloff = render::FogFalloff::Linear;
  fog.start = 65.0f;
  fog.end = 220.0f;
  world.fog = fog;
  const math::Transform start = math::looking_at(glm::vec3(-23, 12, 16), glm::vec3(0, 2, 0));
  commands.spawn(WorldCamera{}, engine::Camera{world}, engine::RenderLayers{WORLD_LAYER}, start,
                 ecs::GlobalTransform{math::to_matrix(start)});

  // Drawn second and without clearing, so the weapon layer lands on top of the finished world
  // image. Its near plane is 0.01 instead of 0.05 because the weapon sits close to the eye.
  render::Camera gun;
  gun.order = 1;
  gun.clear = render::ClearMode::None;
  gun.projection = render::Perspective{0.7853982f, 0.01f, 10.0f};
  const ecs::Entity gun_camera =
      commands.spawn(GunCamera{}, engine::Camera{gun}, engine::RenderLayers{WEAPON_LAYER}, math::Transform{}, ecs::GlobalTransform{}).id();

  rifle::spawn_view_model(commands, assets, gun_camera);

  return gun_camera;
}

// The launch mode of the command line, in its order of precedence.
void choose_launch(Settings& settings, Controls& controls, ViewState& view, simulation::Simulation& sim,
                   const world::Arena& arena, Feedback& feedback, const servers::ServerList& servers) {
  // The first option that is set wins and returns, so spectating together with a connect address
  // only spectates. setup has opened the menu beforehand: a mode that takes hold closes it, and
  // one that fails can leave it open.
  if (settings.spectate) {
    SpectatorWatch watch;
    watch.spectator_key = settings.spectator_key;
    if (settings.spectate->automatic) {
      watch.pyramid_filter = static_cast<std::uint8_t>(settings.spectate->pyramid);
      // An entry that names no mode is listed with 255 in its place.
      for (const servers::ServerEntry& e : servers.entries)
        watch.rooms.push_back(WatchRoom{e.host, e.port, e.mode ? static_cast<std::uint8_t>(*e.mode) : std::uint8_t{255}});
      // One status per room, at the same index as the room.
      watch.statuses.resize(watch.rooms.size());
    } else {
      watch.address = settings.spectate->address;
    }
    // The watch starts between rooms: nothing is connected here, even when an address was given.
    start_session(controls, SpectatorSession{std::move(watch), std::nullopt});
    view.menu_open = false;
    return;
  }
  if (settings.hunt_connect || settings.deathmatch_connect) {
    // With both addresses given, the hunt's is used.
    const bool hunt = settings.hunt_connect.has_value();
    if (auto failed = join_room_match(controls, view, settings, hunt ? *settings.hunt_connect : *settings.deathmatch_connect, hunt))
      controls.status_line = std::move(*failed);
    return;
  }
  if (settings.connect) {
    network::NetResult<network::RoomClient> joined = network::connect_default(
        *settings.connect, static_cast<std::uint8_t>(settings.rifle_model), settings.player_name, settings.player_secret);
    // A failed connection leaves the session and the open menu as they were, so the player lands
    // on the title menu and the reason goes to stderr.
    if (!network::ok(joined)) {
      std::fprintf(stderr, "Could not connect: %s\n", std::get<network::NetError>(joined).message().c_str());
      return;
    }
    // The cosmetics are set on the client before take_room moves it into the session; after that
    // the local variable must not be used. Without a chosen decal the client keeps the value it
    // came with.
    network::RoomClient room = std::move(std::get<network::RoomClient>(joined));
    room.drone_skin = static_cast<std::uint8_t>(settings.drone_skin);
    room.outfit = static_cast<std::uint8_t>(settings.outfit);
    room.rifle = static_cast<std::uint8_t>(settings.rifle_model);
    if (settings.decal) room.decal = static_cast<std::uint16_t>(*settings.decal);
    take_room(controls, std::move(room));
    view.menu_open = false;
    return;
  }
  if (settings.survival) {
    launch_offline(Launch::SurvivalRun, sim, arena, controls, view, settings, feedback);
    return;
  }
  if (settings.deathmatch) {
    auto match = std::make_shared<LocalDeathmatch>();
    // The match is filled in, and given its autopilot, before start_session takes the pointer;
    // afterwards match is null. The simulation made in setup is replaced by the one the match
    // starts with.
    sim = deathmatch_play::start_local_deathmatch(*match, arena, settings.map, LOCAL_DEATHMATCH_BOTS, deathmatch_play::LOCAL_NAME);
    if (settings.deathmatch_autopilot) deathmatch_online::enable_autopilot(*match);
    start_session(controls, LocalDeathmatchSession{std::move(match)});
    controls.deathmatch_live = true;
    feedback = Feedback{};
    controls.match_started = true;
    // setup took the yaw from the simulation that has just been replaced, so the look is taken
    // again from the new fighter 0; otherwise the first input would turn the player away from the
    // spawn's facing.
    controls.frame_input.yaw = sim.fighters[0].yaw;
    controls.frame_input.pitch = sim.fighters[0].pitch;
    view.menu_open = false;
    return;
  }
  if (settings.practice) {
    launch_offline(Launch::Practice, sim, arena, controls, view, settings, feedback);
    return;
  }
  // No launch option: the title menu over the idle duel.
}

// The courtyard has only the future look and lantern_wilds only the classic one; the layout maps
// follow the theme setting.
bool classic_look(const Settings& s) {
  return s.map == MapId::Courtyard ? false : s.map == MapId::LanternWilds ? true : s.theme == Theme::Classic;
}

}  // namespace

// The order matters: the map is settled first, the arena is built from it and the simulation is
// created on that arena. The gun camera has to exist before the held knife and the effect assets,
// which receive its entity.
void setup(ecs::Commands commands, ecs::ResMut<engine::Assets> assets, ecs::ResMut<Settings> settings,
           ecs::Res<servers::ServerList> servers, ecs::ResMut<Controls> controls, ecs::ResMut<ViewState> view,
           ecs::ResMut<simulation::Simulation> sim, ecs::ResMut<world::Arena> arena, ecs::ResMut<Feedback> feedback) {
  Settings& s = *settings;
  // The offline deathmatch plays on a map with deathmatch starts.
  if (s.deathmatch && !s.spectate && !s.connect) s.map = simulation::deathmatch::deathmatch_map(s.map);
  *arena = maps::build_map_scene(commands, *assets, classic_look(s), s.map);
  *sim = simulation::Simulation::create(*arena, s.practice, s.map);
  // The look starts along the spawned fighter's facing, so the first input does not swing it
  // round.
  controls->frame_input.yaw = sim->fighters[0].yaw;
  controls->frame_input.drone_mode = static_cast<std::uint8_t>(s.drone_stance);
  // Set before choose_launch, which only ever closes the menu itself; in_play is derived from the
  // result afterwards.
  view->menu_open = true;
  choose_launch(s, *controls, *view, *sim, *arena, *feedback, *servers);
  controls->in_play = !view->menu_open;
  const ecs::Entity gun_camera = spawn_cameras(commands, *assets);
  knife::build_assets(commands, *assets);
  knife::spawn_held_knife(commands, *assets, gun_camera);
  spawn_figures(commands, *assets);
  effects::build_assets(commands, assets->meshes, assets->materials, gun_camera);
  cargo::build_assets(commands, *assets);
}

void rebuild_map_scene(ecs::Commands commands, ecs::ResMut<Controls> controls, ecs::Res<Settings> settings,
                       ecs::ResMut<engine::Assets> assets, ecs::Query<ecs::Entity, ecs::With<maps::MapScene>> scene) {
  // The flag is read first and written only when there is work, then lowered so that one change of
  // map causes one rebuild. The arena that build_map_scene returns is dropped here, unlike in
  // setup.
  if (!controls.get().arena_rebuilt) return;
  controls->arena_rebuilt = false;
  // With their children: a model's nodes carry the marker, the entities under them need not.
  scene.each([&](ecs::Entity e) { commands.entity(e).despawn_recursive(); });
  // The tick already holds the new collision world; only the drawn scene is rebuilt here.
  maps::build_map_scene(commands, *assets, classic_look(*settings), settings->map);
}

// Map and theme come from the request, where shot_effects stored them, and not from the current
// settings, so a theme changed in between does not alter a shot already fired.
bool shot_surface_flag(const effects::Request& shot) {
  return midnight::classic_look(static_cast<MapId>(shot.map), static_cast<Theme>(shot.theme));
}

void choose_shot_looks(ecs::ResMut<effects::Requests> requests) {
  if (requests.get().list.empty()) return;
  // Other kinds are passed over: a muzzle flash or drone hit request is queued without a map or
  // theme to judge by.
  for (effects::Request& r : requests->list)
    if (r.kind == effects::Kind::Shot) r.surface_flag = shot_surface_flag(r);
}

void install(ecs::App& app) {
  app.init_resource<Controls>();
  app.init_resource<ViewState>();
  app.init_resource<Feedback>();
  app.init_resource<Cues>();
  app.init_resource<chat::ChatState>();
  app.init_resource<actors::killcam::Killcam>();
  app.init_resource<actors::spectate::SpectateCam>();
  app.init_resource<actors::RemoteMotion>();
  app.init_resource<actors::Crowd>();
  app.init_resource<actors::death::DeathReactions>();
  app.init_resource<actors::FigureView>();
  app.init_resource<actors::creature::Creatures>();
  app.init_resource<decals::notice::DropNotice>();
  app.init_resource<effects::Requests>();
  app.init_resource<simulation::Simulation>();
  app.init_resource<world::Arena>();
  // The outfits the duel fighters wear: the room's roster while a duel room is on, the settings otherwise.
  app.init_resource<skins::PresentedOutfits>();
  // Ordered before actors::animate so that an outfit changed this frame is settled before the
  // figures are animated.
  app.add_systems(ecs::Update, ecs::systems(present_room_outfits, skins::present_offline_outfits).chain().before(&actors::animate));
  // The match drones' airframes likewise; the drone models follow the warm-up and survival drones.
  app.init_resource<skins::PresentedDroneSkins>();
  app.init_resource<RangeDrones>();
  app.add_systems(ecs::Update, ecs::systems(present_room_drones, skins::present_offline_drones, publish_range_drones).chain());
  // The decals they wear, the same way.
  app.init_resource<decals::PresentedDecals>();
  app.add_systems(ecs::Update, ecs::systems(present_room_decals, skins::present_offline_decals).chain().before(&actors::animate));
  app.add_systems(ecs::Startup, setup);
  // Pre-update runs in a fixed order: devices read, chat keys, play input, then the capture
  // autopilot. Chat therefore handles a key before collect_input looks at the same frame's keys,
  // and the autopilot, present only with its resource, acts after the player's input has been
  // collected.
  app.add_systems(ecs::PreUpdate, ecs::systems(chat_keys).after(engine::InputSystem::Read));
  app.add_systems(ecs::PreUpdate, ecs::systems(collect_input).after(engine::InputSystem::Read).after(&chat_keys));
  app.add_systems(ecs::PreUpdate, ecs::systems(drive_capture_autopilot).after(&collect_input).run_if(ecs::resource_exists<CaptureAutopilot>()));
  // Runs at the fixed step and not once per frame, so one frame's collected input may serve
  // several steps or wait for the next one.
  app.add_systems(ecs::FixedUpdate, tick);
  // The settings the frame changed go to the preferences writer once the frame's steps and menus ran.
  app.add_systems(ecs::Last, save_changed_settings);
  // The chain makes each system wait for the one before it, so a new system's place in the list is
  // part of its behaviour. The map scene is rebuilt before anything follows it, the figures are
  // animated before the world weapons follow, and choose_shot_looks stands directly ahead of
  // effects::spawn_requested, which would otherwise spawn shots with an unset surface flag.
  app.add_systems(ecs::Update, ecs::systems(rebuild_map_scene, presentation, killcam_context, drive_shuttle_car, track_decal_wins, raise_requested_drop, maps::sky::follow, maps::surfaces::flow_water, sync_crowd, figure_view, actors::spawn_crowd, actors::animate, landing_cues,
                                            actors::world_knife::follow, actors::world_rifle::swap, actors::world_rifle::prepare, actors::world_rifle::follow, actors::bleed, deliver_cues, sync_creatures, actors::creature::draw, choose_shot_looks, effects::spawn_requested,
                                            effects::animate, effects::rockets, chat_draw)
                                   .chain());
  // The kill-cam, then the spectator camera, over the world camera's presentation.
  app.add_systems(ecs::Update, pace_uploads);
  // These fit into the long chain above: after presentation has placed the world camera and the
  // figures have moved, yet before effects spawn, so that effects see the final camera. The
  // spectator camera runs second and has the last word.
  app.add_systems(ecs::Update, ecs::systems(actors::killcam::drive, spectate_camera).chain().after(&presentation).after(&killcam_context).after(&actors::animate).before(&effects::spawn_requested));
  add_audio_frame(app);
}

}  // namespace play
