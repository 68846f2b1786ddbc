#include "app/main/client_app.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/posix/env.h"
#include "engine/engine/engine.h"
#include "engine/platform/window.h"
#include "base/fatal/fatal.h"
#include "client/cargo/cargo.h"
#include "client/drone_check/run.h"
#include "client/play/presenters.h"
#include "client/actors/animate.h"
#include "client/actors/body.h"
#include "client/actors/net_wrap.h"
#include "client/actors/creature.h"
#include "client/effects/flights.h"
#include "client/effects/hud.h"
#include "client/actors/outfit.h"
#include "client/actors/paint.h"
#include "client/showcase/showcase.h"
#include "client/icon/icon.h"
#include "client/knife/held.h"
#include "client/knife/thrown.h"
#include "client/play/camera.h"
#include "client/lightmaps/apply.h"
#include "client/maps/models.h"
#include "client/menu/actions.h"
#include "client/menu/hud_lines.h"
#include "client/forest_look/look.h"
#include "client/hunt_fx/hunt_fx.h"
#include "client/midnight/animate.h"
#include "client/midnight/environment.h"
#include "client/midnight/door_field.h"
#include "client/midnight/night_ibl.h"
#include "client/midnight/shaft.h"
#include "client/midnight/windows.h"
#include "client/chat/panel.h"
#include "client/decals/notice.h"
#include "client/hud_glyphs/glyphs.h"
#include "client/kill_feed/kill_feed.h"
#include "client/match_stats/stats.h"
#include "client/hunt_hud/draw.h"
#include "client/hunt_shots/run.h"
#include "client/hunt_view/stills.h"
#include "client/creature_check/check.h"
#include "client/hunt_preview/preview.h"
#include "client/anim_check/run.h"
#include "client/knife_check/run.h"
#include "client/map_check/map_check.h"
#include "client/theme_check/theme_check.h"
#include "client/killcam_check/killcam_check.h"
#include "client/net_check/net_check.h"
#include "client/death_check/death_check.h"
#include "client/impact_check/run.h"
#include "client/net_fx/net_fx.h"
#include "client/net_overlay/overlay.h"
#include "client/post_style/plugin.h"
#include "client/effects/rockets.h"
#include "client/pyro/pyro.h"
#include "client/pyro_check/pyro_check.h"
#include "client/wreck/plugin.h"
#include "client/tonemap/single_tonemap.h"
#include "client/view_gpu/warmup.h"
#include "client/play/autopilot.h"
#include "client/play/room_cosmetics.h"
#include "client/play/setup.h"
#include "client/play/tick.h"
#include "client/play/view_flags.h"
#include "client/rifle/animate.h"
#include "client/rifle_models/presented_model.h"
#include "client/view_arms/view_arms.h"
#include "client/view_gloves/view_gloves.h"
#include "client/view_strip/run.h"
#include "client/ui/state.h"
#include "client/ui/text_writers.h"
#include "app/main/client_capture.h"
#include "app/main/client_clocks.h"
#include "client/smoke/checks.h"
#include "client/smoke/run.h"
#include "client/splash/splash.h"
#include "client/ui/update.h"
#include "app/win_launch/launcher.h"

namespace client {

namespace {

constexpr std::string_view TITLE = "Vantor | Skarrow";
constexpr std::string_view SPECTATOR_TITLE = "Vantor Spectator";
// Shader programs compiled per frame while the cover hides the first frames. Runs without the cover
// (captures, checks) build each program when first drawn, so every frame they save is whole.
constexpr std::uint32_t PROGRAMS_PER_FRAME = 2;
constexpr std::uint32_t PROGRAMS_WHEN_DRAWN = 0;

}  // namespace

void spawn_splash_cover(ecs::Commands commands, ecs::Res<Settings> settings, ecs::ResMut<engine::Assets> assets) {
  if (settings->splash) splash::load_coin_atlas(commands, assets.bypass());
}

std::uint16_t shown_vital(const Controls& controls, const ViewState& view, const simulation::Simulation& sim) {
  // Flying the range, the player's number is the range drone's (side 0's) health.
  if (menu::flying_the_range(controls, view)) return sim.drones[0].hit_points;
  return sim.fighters[view.seat == 1 ? 1 : 0].health;
}

std::uint8_t scope_overlay_level(const simulation::Fighter& local, const actors::killcam::Killcam* killcam) {
  if (killcam)
    if (const std::optional<std::uint8_t> lead_in = actors::killcam::lead_in_scope(*killcam)) return *lead_in;
  return local.health != 0 ? local.scope : 0;
}

void mirror_play_into_ui(ecs::Res<ViewState> view, ecs::Res<Controls> controls, ecs::Res<simulation::Simulation> sim,
                         ecs::OptRes<actors::killcam::Killcam> killcam, ecs::ResMut<ui::UiState> ui_state) {
  const ui::UiState& now = ui_state.get();
  const std::size_t seat = view->seat == 1 ? 1 : 0;
  const simulation::Fighter& f = sim->fighters[seat];
  const std::uint16_t vital = shown_vital(*controls, *view, *sim);
  const std::uint8_t overlay = scope_overlay_level(f, killcam ? &*killcam : nullptr);
  const bool knife = rifle::knife_in_hand(f);
  const bool same = now.menu_open == view->menu_open && now.piloting == view->piloting && now.local_fighter == seat &&
                    now.own_score == sim->scores[seat] && now.rival_score == sim->scores[1 - seat] && now.vital == vital &&
                    now.magazine_rounds == f.magazine && now.reserve_rounds == f.reserve && now.scoped == (f.scope != 0) && now.scope_overlay == overlay &&
                    now.knife_in_hand == knife;
  if (same) return;
  ui::UiState& out = *ui_state;
  out.menu_open = view->menu_open;
  out.piloting = view->piloting;
  out.local_fighter = seat;
  out.own_score = sim->scores[seat];
  out.rival_score = sim->scores[1 - seat];
  out.vital = vital;
  out.magazine_rounds = f.magazine;
  out.reserve_rounds = f.reserve;
  out.scoped = f.scope != 0;
  out.scope_overlay = overlay;
  out.knife_in_hand = knife;
}

kill_feed::FeedEntry kill_feed_line(const KillEntry& kill) {
  kill_feed::FeedEntry e;
  if (kill.hunt) {
    e.kind = kill.hunt->kind;
    e.creature = kill.hunt->creature;
    e.banked = kill.hunt->amount;
    e.hunter = kill.hunt->hunter;
    return e;
  }
  e.kind = 255;
  e.killer = kill.killer;
  e.victim = kill.victim;
  e.glyph = kill.cause == 2 ? 2 : kill.cause == 3 ? 3 : kill.head ? 1 : 0;
  e.killer_drone = kill.cause == 3;  // a blast comes from the side's drone
  e.victim_drone = kill.drone.has_value();
  if (!kill.killer_name.empty()) e.killer_name = kill.killer_name;
  if (!kill.victim_name.empty()) e.victim_name = kill.victim_name;
  return e;
}

void mirror_kill_feed(ecs::Res<Feedback> feedback, ecs::ResMut<ui::UiState> ui_state, ecs::Local<std::uint64_t> seen) {
  const std::uint64_t total = feedback->kills_recorded;
  if (total == *seen) return;
  if (total < *seen) {  // a fresh log (a new match): start over
    *seen = total;
    ui_state->feed.clear();
    return;
  }
  const std::size_t fresh = static_cast<std::size_t>(std::min<std::uint64_t>(total - *seen, feedback->match_log.size()));
  *seen = total;
  // Oldest of the new first: the newest ends at the front.
  for (std::size_t i = fresh; i-- > 0;) kill_feed::push(ui_state->feed, kill_feed_line(feedback->match_log[i]));
}

void note_window_up(ecs::Local<std::uint32_t> frames) { win_launch::mark_window_up(*frames); }

std::uint32_t window_pixels_from(float size) {
  if (!(size > 0.0f)) return 0;
  if (size >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(size);
}

std::string window_title(const Settings& settings) {
  return std::string(settings.spectate ? SPECTATOR_TITLE : TITLE);
}

platform::WindowDesc window_desc(const Settings& s) {
  platform::WindowDesc d;
  d.title = window_title(s);
  d.size = {window_pixels_from(s.window_width), window_pixels_from(s.window_height)};
  d.min_size = {MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT};
  d.max_size = std::nullopt;
  d.present = s.vsync ? platform::PresentMode::AutoVsync : platform::PresentMode::AutoNoVsync;
  d.mode = s.fullscreen ? platform::WindowMode::BorderlessFullscreen : platform::WindowMode::Windowed;
  if (s.window_position) d.position = glm::ivec2(s.window_position->x, s.window_position->y);
  return d;
}

void assemble(ecs::App& app, const ClientRun& run) {
  const Settings& s = run.settings;
  app.add_plugins(engine::WindowPlugin(window_desc(s)), engine::RenderPlugin(render::RendererDesc{s.splash ? PROGRAMS_PER_FRAME : PROGRAMS_WHEN_DRAWN}));
  // The render extensions: one tonemapping for both cameras, the post look over the finished picture.
  app.add_plugins(tonemap::TonemapPlugin{}, post_style::PostStylePlugin{}, view_gpu::ViewGpuPlugin{});
  // The forest's close-up look: after the renderer, whose material machinery it extends.
  app.add_plugins(maps::forest_look::ForestLookPlugin{});
  // The night city's shader materials: the door fields, the light shafts and the skyline's windows.
  app.add_plugins(midnight::door_field::DoorFieldPlugin{}, midnight::shaft::ShaftPlugin{}, midnight::windows::WindowsPlugin{});
  // The courtyard's night sky light, after the forest look has taken its own off the cameras.
  app.add_plugins(midnight::night_ibl::NightIblPlugin{});
  // The pyrotechnic sprites: their shader, the Burst event, the shared assets and the sprite chain.
  app.add_plugins(pyro::PyroPlugin{});
  // The drone wrecks: the kits cut from the drone models and the chain that throws, tumbles and burns them.
  app.add_plugins(wreck::WreckPlugin{});
  app.add_plugins(splash::SplashPlugin(s.splash));
  // The menus and HUD; the UI root is spawned at start-up until the client's scene set-up takes it over.
  ui::add_ui(app);

  app.add_systems(ecs::Startup, spawn_splash_cover);
  play::install(app);
  maps::kit::install(app);
  // The knife models, beside the map models in the glTF registry that the kit's plugin brought.
  auto files = app.world().resource_mut<gltf::EmbeddedFiles>();
  if (!files) fatal::end("the knife models need the glTF registry (gltf::EmbeddedFiles)");
  // The drone models first, then the knives; the drones follow the presented airframes and the range's
  // drones that the play frame publishes.
  cargo::install(app);
  app.add_systems(ecs::Update, ecs::systems(cargo::animate, cargo::spin_rotors, cargo::mip_drones, cargo::animate_warmup,
                                            cargo::animate_survival, cargo::animate_beacons)
                                   .chain()
                                   .after(&play::presentation)
                                   .after(&play::publish_range_drones)
                                   .after(&skins::present_offline_drones));
  knife::embed_assets(*files);
  // The two monster models, loaded the first frame a monster of their kind is listed.
  actors::creature::embed_assets(app);
  // The held rifle and its model, beside the knives in the same registry; the rifles on show follow the
  // room while one supplies them, the settings otherwise.
  app.add_plugins(rifle_models::RifleModelsPlugin{});
  // The stow holds the view model out of sight on the frames the presentation asks it to.
  app.init_resource<rifle::OutOfSight>();
  app.configure_sets(ecs::Update, ecs::sets(&rifle::stow).after(&play::presentation));
  app.add_systems(ecs::Update, ecs::systems(play::present_room_rifles, rifle_models::present_offline_rifles).chain());
  app.add_systems(ecs::Update, play::knife_view_flags);
  // The glTF gloves on the view model's hands, posed from the rifle's motion of the frame.
  actors::view_gloves::install(app);
  // The outfit's first-person arms over the view model's sleeves, posed from the same motion.
  actors::view_arms::install(app);
  // The skins screen's turntable and panels (the skins smoke run shows the equipped outfit whatever points).
  actors::showcase::install(app, s.smoke_skins);
  // The knives after the rifle's motion of the frame (the held knife follows it).
  app.add_systems(ecs::Update, ecs::systems(knife::animate_held, knife::sync_held_scene, knife::animate, knife::prepare_knife, knife::light_held_knife)
                                   .chain()
                                   .after(&play::presentation)
                                   .after(&play::knife_view_flags)
                                   .after(&rifle::animate));
  // The outfits go on after the actor frame (the figures' parts and gear, the first-person arm wear);
  // then the body models: scenes swapped and prepared, posed, then shown in place of the duel fighters'
  // procedural parts and painted with their decals; loaded textures gain their mip chains.
  app.add_systems(ecs::Update, ecs::systems(actors::outfit::dress).after(&actors::animate));
  app.add_systems(ecs::Update, actors::outfit::dress_view_arms);
  actors::body::embed_built_in(app.world());
  app.add_systems(ecs::Update, ecs::systems(actors::body::swap, actors::body::prepare_bodies, actors::body::pose,
                                            actors::body::cover, actors::paint::want_for_holders,
                                            actors::paint::paint_bodies, actors::body::finish_mips)
                                   .chain()
                                   .after(&actors::outfit::dress));
  lightmaps::install(app);
  // The duel's visual rocket and net flights, the thrown nets, the net wrapped around a caught figure, the
  // netted player's overlay and the effect HUD over the world view.
  app.init_resource<effects::DuelFlights>();
  app.add_systems(ecs::Update, ecs::systems(effects::duel_flights).after(&play::presentation).before(&effects::rockets));
  app.add_systems(ecs::Update, ecs::systems(effects::hud).after(&effects::rockets));
  net_fx::install(app, &actors::animate);
  app.add_systems(ecs::Update, ecs::systems(actors::net_wrap::follow).in_set(net_fx::NetWrap::Follow));
  net_overlay::install(app);
  // The hunt's extract pad and trophies, from the live hunt's states.
  app.add_systems(ecs::Update, hunt_fx::sync);
  // After the actor frame, whose kill-cam clock the scope overlay follows.
  app.add_systems(ecs::Update, ecs::systems(mirror_play_into_ui).after(&actors::animate).before(&ui::update));
  // The scene's sun, the weapon layer's sun and rims, and the look over them and the cameras.
  app.add_systems(ecs::Startup, midnight::spawn_lights);
  app.add_systems(ecs::Update, ecs::systems(midnight::environment, midnight::equipment_theme));
  // The hologram and the hover cars of the night city move after the look is in place.
  app.add_systems(ecs::Update, ecs::systems(midnight::animate).after(&midnight::equipment_theme));
  app.add_systems(ecs::Update, ecs::systems(mirror_kill_feed).before(&ui::update));
  // The hunt HUD reads the room connection's hunt state and fills its nodes before the UI lays them out.
  hunt_hud::install(app);
  chat::install(app);
  hud_glyphs::install(app);
  match_stats::install(app);
  kill_feed::install(app);
  decals::notice::install(app);
  app.add_systems(ecs::Update, ecs::systems(hunt_hud::draw).before(&ui::update));
  menu::install(app);
  app.add_systems(ecs::First, start_update_clock);
  // The frame's own figures, then the menus' frame cap as the very last work of the frame.
  app.add_systems(ecs::Last, ecs::systems(stop_update_clock, record_frames, menu_frame_cap).chain());
  app.add_systems(ecs::Update, ecs::systems(fps_readout).after(&ui::update));
  app.add_systems(ecs::Update, icon::set_window_icon);
  app.add_systems(ecs::Update, note_window_up);

  if (std::optional<TimedCapture> capture = capture_from_args(run.args)) {
    app.insert_resource(std::move(*capture));
    // The stills of a capture run show the match: the local fighter steps into sight of its rival.
    app.insert_resource(play::CaptureAutopilot{});
    app.add_systems(ecs::Update, ecs::systems(timed_capture).before(&report_capture_failures));
  }
  // A hunt-view run: the viewpoints' stills, the camera held at each.
  hunt_view::install(app, run.args);
  // The check runs, each installed only with its option, in this order.
  // The death check: five kills of the rival, each fall filmed at its moments.
  death_check::install(app, run.args);
  // A kill-cam check run: four staged kills, each replay filmed and judged.
  killcam_check::install(app, run.args);
  // The impact check: a miss beside the rival and a hit on it, filmed from the shooter's view.
  impact_check::install(app, run.args);
  // A "--knife-check" run: the knife drawn and thrown by the player and the rival, filmed.
  knife_check::install(app, run.args);
  // The view strip: the first-person view model through its fixed strip of poses.
  view_strip::install(app, run.args);
  // A "--net-check" run: the thrown net, the catch, the cut and the netted view, staged and checked.
  net_check::install(app, run.args);
  // A creature check run: both monsters posed clip by clip, a still a pose, then its report.
  creature_check::install(app, run.args);
  // A hunt preview run: the offline hunt arranged in view of both monsters, three stills, then the end.
  hunt_preview::install(app, run.args);
  // An "--anim-check" run: the rival figure posed through its cases and filmed.
  anim_check::install(app, run.args);
  // The drone check: both match drones posed through its ten shots.
  drone_check::install(app, run.args);
  // A "--pyro-check" run: a drone clanged, blown up and burning, and a rocket, each filmed and counted.
  pyro_check::install(app, run.args);
  // A "--map-check" run (start-up set its flag): the chosen maps through the menus, one still a case.
  map_check::install(app);
  // The smoke runs, the menu check and the survival check: their scripts, stills and reports.
  smoke::install(app);
  smoke::install_checks(app);
  // The theme check's one system, in every client: it idles unless "--theme-check" set its flag.
  app.init_resource<theme_check::ThemeCheck>();
  app.add_systems(ecs::FixedUpdate, ecs::systems(theme_check::run).after(&play::tick));
  // A "--shots" run: the folder now, the stills once the hunt is live (each capture seen before the
  // general report clears the frame's results).
  if (run.shots) {
    app.insert_resource(hunt_shots::prepare_dir(*run.shots));
    app.insert_resource(engine::PixelFrames{true});  // its pictures are its stills
    app.add_systems(ecs::Update, ecs::systems(hunt_shots::shoot).before(&report_capture_failures));
  }
  app.add_systems(ecs::Update, report_capture_failures);
}

namespace {

// The last line of a capture run: the process's peak resident set and what the renderer holds.
void report_capture_memory(ecs::App& app) {
  constexpr double kMiB = 1024.0 * 1024.0;
  const std::optional<std::uint64_t> peak = posix::peak_resident_bytes();
  render::HeldBytes held;
  if (ecs::SubApp* render_app = app.sub_app(ecs::RenderApp); render_app && render_app->world.has_resource<engine::RenderDevice>())
    held = render::held_bytes(render_app->world.resource_mut<engine::RenderDevice>().bypass().renderer);
  std::printf("capture: peak resident %.0f MiB; renderer holds %.0f MiB (textures %.0f, buffers %.0f, shadow maps %.0f, targets %.0f)\n",
              peak ? static_cast<double>(*peak) / kMiB : 0.0, static_cast<double>(held.total()) / kMiB,
              static_cast<double>(held.textures) / kMiB, static_cast<double>(held.buffers) / kMiB,
              static_cast<double>(held.shadow_maps) / kMiB, static_cast<double>(held.targets) / kMiB);
  std::fflush(stdout);
}

}  // namespace

int run(ClientRun run) {
  ecs::set_failure_handler(static_cast<void (*)(std::string_view)>(&fatal::end));
  int code = 0;
  {
    ecs::App app;
    insert_client_resources(app, run);
    assemble(app, run);
    code = app.run();
    if (app.world().has_resource<TimedCapture>()) report_capture_memory(app);
  }
  platform::stop_layers();
  return code;
}

}  // namespace client
