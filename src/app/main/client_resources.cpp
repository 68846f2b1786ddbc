/*
 * Fills a new application with the client's global resources and starts the two services among
 * them, the sound and the preference writer. insert_client_resources takes its values from the
 * start-up record, which it leaves unchanged, and calls shadow_map_size and start_sound for the
 * derived ones. Resources without a start-up value are created in their default state.
 */
#include "app/main/client_resources.h"

#include "base/rifle_models/presented.h"
#include "client/preferences/writer.h"
#include "client/rifle/hands.h"
#include "client/view/records.h"
#include "engine/engine/engine.h"
#include "app/main/client_clocks.h"

namespace client {

namespace {

constexpr std::uint32_t SHADOW_MAP_BASE = 2048;
constexpr float AMBIENT_BRIGHTNESS = 260.0f;

}  // namespace

// High gives 2048 + 2048 = 4096; every other setting stays at 2048.
std::uint32_t shadow_map_size(Shadows shadows) { return SHADOW_MAP_BASE + (shadows == Shadows::High ? SHADOW_MAP_BASE : 0); }

void insert_client_resources(ecs::App& app, const ClientRun& run) {
  const Settings& s = run.settings;
  app.insert_resource(engine::ClearColor{render::srgb(0.48f, 0.67f, 0.78f, 1.0f)});
  app.insert_resource(engine::AmbientLight{render::srgb(0.79f, 0.86f, 1.0f, 1.0f), AMBIENT_BRIGHTNESS});
  app.insert_resource(engine::DirectionalLightShadowMap{shadow_map_size(s.shadows)});
  app.insert_resource(ecs::FixedTime::from_seconds(FIXED_STEP_SECONDS));
  app.insert_resource(start_sound(run.audio));
  app.insert_resource(rifle_models::offline_rifles(static_cast<std::uint8_t>(s.rifle_model), s.practice));
  app.insert_resource(s);
  // The run is const, so the store is copied first. The writer is started on that copy before it
  // is moved into the application; after the move the local must not be used again.
  preferences::PreferenceStore store = run.store;
  preferences::start_writer(store);  // saves leave the frame thread; the app's end waits for the last one
  app.insert_resource(std::move(store));
  // The held rifle's records, at rest until its first frame.
  app.init_resource<HeldMotion>();
  app.init_resource<rifle::ViewArmJoints>();
  app.init_resource<rifle::ViewGloveRig>();
  app.init_resource<TitleMusicMachine>();
  app.init_resource<smoke::Smoke>();
  app.init_resource<smoke::FrameStats>();
  app.insert_resource(run.server_list);
  app.insert_resource(run.room_watch);
}

sound::Sound start_sound(const AudioStart& audio) {
  sound::Sound sound = sound::Sound::start(audio.audio_thread, audio.output_device);
  sound.set_master_volume(audio.master_volume);
  sound.set_music_volume(audio.music_volume);
  // Exactly 1 counts as set; any other flag value passes false.
  sound.set_ambience_context(audio.scene_flag == 1, audio.scene_class, audio.scene_level);
  return sound;
}

}  // namespace client
