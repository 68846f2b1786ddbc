/*
 * Hides start-up behind a black cover with a spinning coin until shader programs have compiled,
 * then fades it out. The render world stores its count of waiting programs in an atomic that both
 * worlds share; run_splash reads it, lets step_cover decide the coin cell and alpha, and applies
 * them to the sprites or despawns the cover. Layout follows in PostUpdate, so a resized window is
 * covered again. Until load_coin_atlas has spawned the cover, run_splash has nothing to do.
 */
#include "client/splash/splash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/color.h"

namespace splash {

namespace {

constexpr std::int32_t COVER_Z = 1000;  // in front of the rest of the interface
constexpr float COIN_HEIGHT_SHARE = 0.26f;
constexpr std::uint32_t COUNTING_RUNS = 2;  // the first runs only count frames
// Both this count and READY_SECONDS must be met, so a waiting count that touches zero for a moment
// between two groups of programs does not end the cover.
constexpr std::uint32_t READY_FRAMES = 4;
constexpr float READY_SECONDS = 0.35f;
constexpr float MIN_SHOWN_SECONDS = 1.0f;
constexpr float MAX_SHOWN_SECONDS = 20.0f;
constexpr float FADE_SECONDS = 0.4f;
constexpr std::uint32_t REVEAL_RUN = 3;

float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// One frame of the spinning coin: the disc turned by `angle` about its vertical axis, with a raised rim
// and a light band that sweeps across the face as it turns.
void draw_coin(std::uint8_t* cell, std::uint32_t stride, std::uint32_t side, float angle) {
  const float radius = 0.42f * float(side);
  const float centre = 0.5f * float(side);
  const float turn = std::cos(angle);
  // A turned disc narrows with the cosine. The 5% floor keeps the edge-on coin visible, about 6
  // pixels each side of the centre in a 288-pixel cell, and keeps the division by half_width
  // valid.
  const float half_width = std::max(std::abs(turn) * radius, 0.05f * radius);
  const float highlight = 0.5f + 0.5f * std::sin(angle);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const float dx = (float(x) + 0.5f - centre) / half_width;
      const float dy = (float(y) + 0.5f - centre) / radius;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float edge = 1.0f - smoothstep(1.0f - 1.5f / half_width, 1.0f, r);
      if (edge <= 0.0f) {
        cell[y * stride + x] = 0;
        continue;
      }
      // The band is brightest where 0.7 (dx - dy) equals the sine of the angle, so it crosses the
      // face and returns once per turn.
      float shade = 0.62f + 0.2f * highlight * (1.0f - std::abs(dx * 0.7f - dy * 0.7f - (2.0f * highlight - 1.0f)));
      if (r > 0.82f) shade = 0.92f;               // the rim
      else if (r > 0.76f) shade = 0.45f;          // the groove inside it
      else if (std::abs(dy) < 0.5f && std::abs(std::abs(dx) - 0.5f * (0.5f - dy)) < 0.09f) shade = 0.95f;  // a V
      // Comes last because it overrides the zones above; it applies within about 4.6 degrees of
      // edge-on.
      if (std::abs(turn) < 0.08f) shade = 0.7f;   // edge-on: only the milled side shows
      // The shades are display (sRGB) values; the single-channel texture holds linear light.
      const float linear = render::srgb_to_linear(std::clamp(shade, 0.0f, 1.0f)) * edge;
      cell[y * stride + x] = static_cast<std::uint8_t>(std::lround(255.0f * linear));
    }
  }
}

}  // namespace

// The index must be below columns x rows; nothing checks it. In the coin atlas, index 13 is column
// 1 of row 1, so its corner is 288/3456 by 288/3744.
glm::vec4 cell_uv(const AtlasLayout& layout, std::uint32_t index) {
  const float width = float(layout.cell * layout.columns), height = float(layout.cell * layout.rows);
  const float u = float((index % layout.columns) * layout.cell), v = float((index / layout.columns) * layout.cell);
  return {u / width, v / height, (u + float(layout.cell)) / width, (v + float(layout.cell)) / height};
}

render::Image draw_coin_atlas() {
  const AtlasLayout& l = COIN_ATLAS;
  render::Image image;
  image.size = {l.cell * l.columns, l.cell * l.rows};
  image.format = render::TextureFormat::R8Unorm;
  image.sampler.address_u = image.sampler.address_v = render::AddressMode::ClampToEdge;
  image.data.assign(std::size_t(image.size.x) * image.size.y, 0);
  for (std::uint32_t i = 0; i < COIN_FRAMES; ++i) {
    std::uint8_t* cell = image.data.data() + std::size_t(i / l.columns) * l.cell * image.size.x + (i % l.columns) * l.cell;
    // Dividing by the frame count leaves out the full turn, which would repeat frame 0, so the
    // loop closes without a doubled frame.
    draw_coin(cell, image.size.x, l.cell, 2.0f * 3.14159265f * float(i) / float(COIN_FRAMES));
  }
  return image;
}

std::uint32_t coin_cell(float shown) {
  const float cells = std::floor(COIN_FRAMES_PER_SECOND * shown);
  // Negated so that NaN gives cell 0 as well. After 7 seconds, 168 cells have passed and the
  // remainder by 145 is cell 23.
  if (!(cells > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::fmod(cells, float(COIN_FRAMES)));
}

void SplashPlugin::build(ecs::App& app) {
  // Each world gets its own copy of the resource, but the shared pointer makes both refer to one
  // counter.
  const PipelineWatch watch{std::make_shared<std::atomic<std::size_t>>(0)};
  app.insert_resource(watch);
  app.add_systems(ecs::Update, ecs::systems(reveal_window, run_splash).chain());
  app.add_systems(ecs::PostUpdate, layout_cover);
  if (cloak) app.add_systems(ecs::PreStartup, cloak_window);
  // Without a render sub-app nothing here raises the counter from 0, so the load counts as
  // complete and only the minimum time holds the cover.
  if (ecs::SubApp* render_app = app.sub_app(ecs::RenderApp)) {
    render_app->world.insert_resource(watch);
    render_app->schedule(ecs::Render).add(ecs::systems(count_waiting_pipelines).in_set(ecs::RenderSet::Cleanup));
  }
}

void load_coin_atlas(ecs::Commands& commands, engine::Assets& assets) {
  render::Image atlas = draw_coin_atlas();
  // On a size mismatch no cover is spawned at all, and start-up goes on without one.
  if (atlas.data.size() != render::expected_bytes(atlas)) {
    std::fprintf(stderr, "splash: bad coin atlas\n");
    return;
  }
  const render::Handle<render::Image> image = assets.images.add(std::move(atlas));
  render::Sprite back;
  back.color = render::linear(0.0f, 0.0f, 0.0f, 1.0f);
  back.z = COVER_Z;
  // The coin is a child of the root, so despawning the root recursively removes both.
  commands.spawn(Splash{}, engine::ScreenSprite{back}).with_children([&](ecs::ChildBuilder& children) {
    render::Sprite coin;
    coin.image = image;
    coin.uv_rect = cell_uv(COIN_ATLAS, 0);
    coin.color = render::linear(1.0f, 1.0f, 1.0f, 1.0f);
    coin.z = COVER_Z + 1;
    children.spawn(SplashCoin{image, 0}, engine::ScreenSprite{coin});
  });
}

void cloak_window(ecs::Commands, ecs::OptRes<engine::PrimaryWindow>) {
  // Only the Windows desktop can hide a window from view while it draws; elsewhere the window shows
  // from the start and the reveal has nothing to undo.
}

void reveal_window(ecs::Commands commands, ecs::OptRes<Cloaked> cloaked, ecs::OptResMut<engine::PrimaryWindow> window,
                   ecs::Local<std::uint32_t> runs) {
  // Counting stops one past the reveal, so the counter cannot wrap round and reveal the window
  // again.
  if (*runs >= REVEAL_RUN + 1) return;
  ++*runs;
  if (*runs != REVEAL_RUN) return;
  if (cloaked) commands.remove_resource<Cloaked>();
  if (window && !platform::window_visible(window.get().window)) platform::show_window(window.bypass().window);
}

CoverStep step_cover(Splash& s, float now, bool load_complete) {
  CoverStep out;
  ++s.frames;
  out.alpha = 1.0f;
  if (s.frames <= COUNTING_RUNS) return out;
  if (!s.shown_since) s.shown_since = now;
  const float shown = now - *s.shown_since;
  out.coin_cell = coin_cell(shown);
  if (!s.fading_since) {
    if (!load_complete) {
      // One incomplete run discards all progress; the frames and seconds must be gathered again
      // without a break.
      s.ready_since.reset();
      s.ready_frames = 0;
    } else {
      if (!s.ready_since) s.ready_since = now;
      ++s.ready_frames;
    }
    const bool ready = s.ready_since && s.ready_frames >= READY_FRAMES && now - *s.ready_since >= READY_SECONDS;
    // If the load is complete throughout and counting starts at 5.0 s, the fade starts at about
    // 6.0 and ends at 6.4. Once set, fading_since is not cleared, so programs that start compiling
    // later do not bring the cover back.
    if ((ready && shown >= MIN_SHOWN_SECONDS) || (!ready && shown >= MAX_SHOWN_SECONDS)) s.fading_since = now;
  }
  if (s.fading_since) {
    const float alpha = 1.0f - std::clamp((now - *s.fading_since) / FADE_SECONDS, 0.0f, 1.0f);
    if (alpha <= 0.0f) out.alpha.reset();
    else out.alpha = alpha;
  }
  return out;
}

void run_splash(ecs::Commands commands, ecs::Res<ecs::RealTime> clock, ecs::Res<PipelineWatch> watch,
                ecs::Query<ecs::Entity, Splash, engine::ScreenSprite> cover,
                ecs::Query<SplashCoin, engine::ScreenSprite> coin) {
  auto root = cover.single();
  if (!root) return;
  auto& [entity, splash, back] = *root;
  // The load is complete when no program is waiting to compile (scene loading joins this test when the
  // scene loader exists).
  const bool complete = watch->waiting->load(std::memory_order_relaxed) == 0;
  const CoverStep step = step_cover(splash.bypass(), clock->elapsed_secs(), complete);
  auto the_coin = coin.single();
  if (step.coin_cell && the_coin) {
    auto& [c, sprite] = *the_coin;
    // The cell changes 24 times a second, so faster runs in between leave the sprite alone.
    if (c.get().index != *step.coin_cell) {
      c->index = *step.coin_cell;
      sprite->sprite.uv_rect = cell_uv(COIN_ATLAS, *step.coin_cell);
    }
  }
  if (!step.alpha) {
    commands.entity(entity).despawn_recursive();
    return;
  }
  if (back.get().sprite.color.a != *step.alpha) {
    back->sprite.color = render::linear(0.0f, 0.0f, 0.0f, *step.alpha);
    if (the_coin) std::get<1>(*the_coin)->sprite.color = render::linear(1.0f, 1.0f, 1.0f, *step.alpha);
  }
}

void layout_cover(ecs::OptRes<engine::PrimaryWindow> window, ecs::Query<engine::ScreenSprite, ecs::With<Splash>> cover,
                  ecs::Query<engine::ScreenSprite, ecs::With<SplashCoin>> coin) {
  if (!window) return;
  const glm::vec2 size = glm::vec2(engine::window_pixels(*window));
  cover.each([&](ecs::Mut<engine::ScreenSprite> s) {
    if (s.get().sprite.size != size) {
      s->sprite.position = glm::vec2(0.0f);
      s->sprite.size = size;
    }
  });
  const float side = COIN_HEIGHT_SHARE * size.y;
  coin.each([&](ecs::Mut<engine::ScreenSprite> s) {
    // In a 1920 x 1080 window the side is 280.8 and the coin sits at (819.6, 399.6).
    const glm::vec2 position = 0.5f * (size - glm::vec2(side));
    if (s.get().sprite.position != position || s.get().sprite.size.x != side) {
      s->sprite.position = position;
      s->sprite.size = glm::vec2(side);
    }
  });
}

void count_waiting_pipelines(ecs::OptRes<engine::RenderDevice> device, ecs::Res<PipelineWatch> watch) {
  // With no device the last stored count stands. Relaxed order is enough because no other data is
  // handed over with the number.
  if (device) watch->waiting->store(render::waiting_programs(device->renderer), std::memory_order_relaxed);
}

}  // namespace splash
