/*
 * Checks the texts and values that the menus and the HUD show, and the scope image made for the
 * window size. The pure formatters run on tables of cases. The other tests build a HeadlessUi,
 * edit its state, run a frame and read the components back, so a state change is looked for after
 * the next frame. with and text_of find entities by marker type. Several tests run further frames
 * to see that values are refreshed, kept or restored as time and state move on.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/ui/scope_readout.h"
#include "client/ui/headless.h"
#include "client/ui/text_writers.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/systems.h"

namespace ui {
namespace {

template <class M>
std::vector<ecs::Entity> with(ecs::World& w) {
  std::vector<ecs::Entity> out;
  w.query<ecs::Entity, const M>().each([&](ecs::Entity e, const M&) { out.push_back(e); });
  return out;
}

template <class M>
std::string text_of(ecs::World& w) {
  const std::vector<ecs::Entity> all = with<M>(w);
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void; the fallback
  // below avoids front() on an empty vector.
  EXPECT_EQ(all.size(), 1u);
  return all.empty() ? std::string() : w.get<ui_layout::Text>(all.front())->text;
}

TEST(TextWriters, WriteOnlyChangedBytesAndKeepTheStorage) {
  std::string slot;
  EXPECT_TRUE(write_text(slot, "%u:%02u", 1u, 30u));
  EXPECT_EQ(slot, "1:30");
  EXPECT_FALSE(write_text(slot, "%u:%02u", 1u, 30u));
  EXPECT_TRUE(replace_text(slot, "A MUCH LONGER LABEL THAN BEFORE"));
  // The long label has grown the string, so the shorter text must fit the same storage: an equal
  // pointer and capacity mean no reallocation.
  const std::size_t capacity = slot.capacity();
  const char* storage = slot.data();
  EXPECT_TRUE(replace_text(slot, "SHORT"));
  EXPECT_EQ(slot, "SHORT");
  EXPECT_EQ(slot.size(), 5u);
  EXPECT_EQ(slot.capacity(), capacity);
  EXPECT_EQ(slot.data(), storage);
  EXPECT_FALSE(replace_text(slot, "SHORT"));
  // A text longer than any fixed buffer is formatted whole.
  const std::string long_name(300, 'N');
  EXPECT_TRUE(write_text(slot, "%s / %s", long_name.c_str(), "X"));
  EXPECT_EQ(slot, long_name + " / X");
}

// A bot at pirl_fighter is PIRL whatever name is given. Otherwise an explicit name beats both
// RIVAL and the ? of a fighter past the roster's end. The roster is indexed from zero, so fighter
// 1 is BIRCH.
TEST(TextWriters, FighterLabelRules) {
  UiState roster;
  roster.roster_tag = 2;
  roster.roster_names = {"ASH", "BIRCH", "CEDAR"};
  UiState duel;
  duel.pirl_fighter = 1;
  struct Case {
    const UiState* state;
    std::uint64_t fighter;
    bool bot;
    std::optional<std::string> name;
    std::string want;
  } cases[] = {
      {&duel, 0, false, std::nullopt, "YOU"},
      {&duel, 1, false, std::nullopt, "RIVAL"},
      {&duel, 1, true, std::nullopt, "PIRL"},
      {&duel, 1, true, "NAMED", "PIRL"},   // the bot's name wins over an explicit one
      {&duel, 0, true, std::nullopt, "YOU"},  // fighter 0 is not the bot
      {&duel, 1, false, "NAMED", "NAMED"},
      {&roster, 1, false, std::nullopt, "BIRCH"},
      {&roster, 3, false, std::nullopt, "?"},
      {&roster, 7, false, "EXPLICIT", "EXPLICIT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fighter_label(*c.state, c.fighter, c.bot, c.name), c.want) << c.fighter << " " << c.bot;
  }
}

TEST(Readouts, GraphicsValuesAndSecondaryTextsFollowTheState) {
  HeadlessUi ui;
  ui.state().hud_scale = 1.25f;
  ui.state().hud_opacity = 0.5f;
  ui.state().look = 2;
  ui.state().menu_look = 9;  // out of range reads as the first look
  ui.set_screen(MenuScreen::Graphics);
  ui.frame();
  EXPECT_EQ(text_of<HudScaleValue>(ui.world), "125%");
  EXPECT_EQ(text_of<HudOpacityValue>(ui.world), "50%");
  EXPECT_EQ(text_of<LookValue>(ui.world), "TERMINAL");
  EXPECT_EQ(text_of<MenuLookValue>(ui.world), "CLEAN");
  // Holds each size as its difference from full_size, so texts of unequal sizes share one
  // expectation of zero.
  std::vector<std::pair<float, render::Color>> seen;
  auto look = [&] {
    seen.clear();
    ui.world.query<const Secondary, const ui_layout::Text>().each(
        [&](const Secondary& s, const ui_layout::Text& t) { seen.push_back({t.size - s.full_size, t.color}); });
  };
  look();
  ASSERT_FALSE(seen.empty());
  for (auto& [d, c] : seen) {
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(c, rgba(0.76f, 0.82f, 0.80f, 1.0f));
  }
  ui.state().full_menu = false;
  ui.frame();
  ui.world.query<const Secondary, const ui_layout::Text>().each([&](const Secondary& s, const ui_layout::Text& t) {
    EXPECT_EQ(t.size, s.overlay_size);
    EXPECT_EQ(t.color, rgba(0.65f, 0.72f, 0.70f, 0.86f));
  });
}

TEST(Readouts, HudPanelOpacityScalesPanelsOnceAndRestoresExactly) {
  HeadlessUi ui;
  ui.state().menu_open = false;
  ui.frame();
  // Every background and border alpha under the HUD root, by entity.
  auto alphas = [&] {
    std::vector<std::tuple<ecs::Entity, float, bool>> out;
    ui.world.query<ecs::Entity, const ui_layout::Background>().each(
        [&](ecs::Entity e, const ui_layout::Background& b) { out.push_back({e, b.color.a, true}); });
    ui.world.query<ecs::Entity, const ui_layout::BorderColor>().each(
        [&](ecs::Entity e, const ui_layout::BorderColor& b) { out.push_back({e, b.color.a, false}); });
    return out;
  };
  auto in_hud = [&](ecs::Entity e) {
    for (ecs::Entity n = e; n != ecs::Entity::null();) {
      // Climbs the parents until it meets HudRoot. Returning n != e leaves the root itself out;
      // running out of parents means the entity is outside the HUD.
      if (ui.world.has<HudRoot>(n)) return n != e;
      const ecs::Parent* p = ui.world.get<ecs::Parent>(n);
      n = p ? p->entity : ecs::Entity::null();
    }
    return false;
  };
  // These parts are expected to keep their own alpha, so the opacity must not scale them.
  auto keeps_own = [&](ecs::Entity e) {
    return ui.world.has<HealthFill>(e) || ui.world.has<BannerValue>(e) || ui.world.has<kill_feed::FeedRow>(e) ||
           ui.world.has<StanceCallout>(e);
  };
  const auto before = alphas();
  ui.state().hud_opacity = 0.5f;
  ui.frame();
  std::size_t halved = 0;
  const auto half = alphas();
  // Compares by position, which needs the frame in between to keep the same entities in the same
  // query order.
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto [e, a, fill] = before[i];
    const float want = in_hud(e) && !keeps_own(e) ? a * 0.5f : a;
    EXPECT_FLOAT_EQ(std::get<1>(half[i]), want) << fill;
    if (want != a) ++halved;
  }
  EXPECT_GT(halved, 10u);  // the panels, their frames and corner marks
  ui.frame();  // unchanged opacity: no second halving
  EXPECT_EQ(alphas(), half);
  ui.state().hud_opacity = 1.0f;
  ui.frame();
  // Exact equality with the first snapshot, so any drift left by scaling down and back up would
  // fail.
  EXPECT_EQ(alphas(), before);
}

TEST(Readouts, BrandCursorSizeAndBlink) {
  struct Case {
    MenuScreen screen;
    glm::vec2 window;
    float size;
  } cases[] = {
      {MenuScreen::Title, {1100, 800}, 48}, {MenuScreen::Title, {1600, 900}, 72}, {MenuScreen::Servers, {1600, 699}, 26},
      {MenuScreen::Connecting, {1600, 900}, 36}, {MenuScreen::Graphics, {1600, 900}, 30}, {MenuScreen::Pause, {800, 600}, 36},
      {MenuScreen::Maps, {1199, 900}, 26}, {MenuScreen::Rooms, {1600, 900}, 34}, {MenuScreen::Lobby, {1000, 900}, 26},
      {MenuScreen::Play, {1000, 900}, 28}, {MenuScreen::Play, {1600, 900}, 36},
  };
  for (const Case& c : cases) EXPECT_EQ(brand_cursor_size(c.screen, c.window), c.size) << int(c.screen);
  // With no window the title uses a size of its own, neither the compact 48 nor the full 72.
  EXPECT_EQ(brand_cursor_size(MenuScreen::Title, std::nullopt), 56.0f);

  HeadlessUi ui({1100.0f, 800.0f});
  auto cursor = [&] {
    const ui_layout::TextSpan* s = ui.world.get<ui_layout::TextSpan>(with<BrandCursor>(ui.world).at(0));
    return std::pair{s->size, s->color.a};
  };
  // The samples fit a one-second cycle that is lit in its first half, and they sit in the middle
  // of a phase, away from the switching moments.
  ui.frame(0.25f);  // real time 0.25 s: lit
  EXPECT_EQ(cursor().first, 48.0f);
  EXPECT_FLOAT_EQ(cursor().second, 0.9f);
  ui.frame(0.5f);  // 0.75 s: dark
  EXPECT_EQ(cursor().second, 0.0f);
  ui.frame(0.5f);  // 1.25 s: lit again
  EXPECT_FLOAT_EQ(cursor().second, 0.9f);
}

// For kind 0 the pointer outranks the sweep: ON, then AUTO-SWEEP, then OFF. Kinds 1 and 2 round a
// coordinate, hold it at zero or above and pad it to four digits, so 7.4 gives 0007 and -3 gives
// 0000. Kinds 3 and 9 name the scene, and a theme label that starts with FUTURE reads AFTER DARK.
TEST(Readouts, HeroReadoutValues) {
  UiState st;
  ui::ScopeReadout r{glm::vec2(7.4f, -3.0f), true, false, true};
  std::string out;
  struct Case {
    std::uint8_t kind;
    bool values, pointer, sweeping;
    std::string theme, want;
  } cases[] = {
      {0, true, true, true, "CLASSIC", "ON"},        {0, true, false, true, "CLASSIC", "AUTO-SWEEP"},
      {0, true, false, false, "CLASSIC", "OFF"},     {1, true, false, false, "CLASSIC", "0007"},
      {2, true, false, false, "CLASSIC", "0000"},    {1, false, false, false, "CLASSIC", "----"},
      {3, true, false, false, "FUTURE", "COURTYARD / AFTER DARK"},
      {9, true, false, false, "FUTURE NOIR", "COURTYARD / AFTER DARK"},
      {3, true, false, false, "CLASSIC", "COURTYARD / CLASSIC"}, {3, true, false, false, "FUTUR", "COURTYARD / FUTUR"},
  };
  for (const Case& c : cases) {
    r.point = c.values ? std::optional<glm::vec2>(glm::vec2(7.4f, -3.0f)) : std::nullopt;
    r.pointer = c.pointer;
    r.sweeping = c.sweeping;
    st.theme_label = c.theme;
    hero_value_text(c.kind, r, st, out);
    EXPECT_EQ(out, c.want) << int(c.kind) << " " << c.theme;
  }
  // Four digits are a minimum width, not a limit: 12345.6 rounds to 12346 and is shown whole.
  r.point = glm::vec2(12345.6f, 99.5f);
  hero_value_text(1, r, st, out);
  EXPECT_EQ(out, "12346");
}

TEST(Readouts, HeroReadoutShowsOverTheFullMenuAndRefreshesTenTimesASecond) {
  HeadlessUi ui;
  auto readout_shown = [&] {
    return ui.world.get<ui_layout::Visible>(with<HeroReadout>(ui.world).at(0))->mode == ui_layout::Visibility::Inherited;
  };
  auto first_value = [&] {
    std::string v;
    ui.world.query<const HeroReadoutValue, const ui_layout::TextSpan>().each(
        [&](const HeroReadoutValue& k, const ui_layout::TextSpan& s) { if (k.index == 1) v = s.text; });
    return v;
  };
  ui.frame();
  EXPECT_FALSE(readout_shown());  // no readout from the post look yet
  // A name before :: is looked up among namespaces and types, so the local variable ui does not
  // hide the namespace here.
  ui.world.insert_resource(ui::ScopeReadout{glm::vec2(12.0f, 34.0f), true, false, false});
  ui.frame(0.05f);
  EXPECT_TRUE(readout_shown());
  EXPECT_EQ(first_value(), "0012");
  ui.world.resource_mut<ui::ScopeReadout>()->point = glm::vec2(56.0f, 78.0f);
  ui.frame(0.05f);
  EXPECT_EQ(first_value(), "0012");  // 0.05 s since the last refresh
  // Now 0.11 s have passed since the last refresh, more than the 0.1 s interval, so the new point
  // appears.
  ui.frame(0.06f);
  EXPECT_EQ(first_value(), "0056");
  ui.state().full_menu = false;
  ui.frame();
  EXPECT_FALSE(readout_shown());
}

// The width is capped at 3840 and the height follows from the logical aspect: 5120 wide gives 3840
// * 2880 / 5120 = 2160, and 800 wide at 400 x 225 gives 450. Both sides are at least 1, which
// covers an empty window and the extreme ratio of the last row.
TEST(Scope, TextureSizeKeepsTheWindowsAspect) {
  struct Case {
    std::uint32_t physical;
    glm::vec2 logical;
    glm::uvec2 want;
  } cases[] = {
      {5120, {5120, 2880}, {3840, 2160}}, {1600, {1600, 900}, {1600, 900}}, {0, {0, 0}, {1, 1}},
      {1101, {1101, 651}, {1101, 651}},   {800, {400, 225}, {800, 450}},     {10, {1e9f, 1}, {10, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(scope_texture_size(c.physical, c.logical), c.want) << c.physical;
}

TEST(Scope, OverlayRingLinesAndOutside) {
  const render::Image img = scope_overlay({400, 300});
  ASSERT_EQ(img.data.size(), 400u * 300u * 4u);
  // Reads the fourth byte of pixel (x, y) in a row-major image 400 wide. Pixel centres lie half a
  // pixel in, so x = 216 is 16.5 from the centre at 200.
  auto alpha = [&](int x, int y) { return img.data[(static_cast<std::size_t>(y) * 400 + static_cast<std::size_t>(x)) * 4 + 3]; };
  // m = 300: r0 136.5, ring 16 (inner 120.5), ticks from 14 every 16, lines 0.7 wide (the centre
  // columns 199 and 200 and rows 149 and 150, half a pixel off the centre, lie within it).
  EXPECT_EQ(alpha(0, 0), 255);      // outside the opening
  EXPECT_EQ(alpha(150, 140), 0);    // clear glass
  EXPECT_EQ(alpha(199, 149 - 40), 205);   // on the vertical line, between ticks
  EXPECT_EQ(alpha(216, 149), 235);        // a tick: 16.5 px out, fmod(16.5, 16) = 0.5
  EXPECT_EQ(alpha(231, 149), 205);        // 31.5 px out: between ticks
  EXPECT_EQ(alpha(207, 149), 205);        // 7.5 px out: no tick this close to the centre
  EXPECT_GE(alpha(199 + 125, 149), 200);  // on the ring
  // Both pixels lie 125.5 from the centre, one above and one to the left, between the ring's
  // bounds 120.5 and 136.5.
  EXPECT_EQ(alpha(199, 149 - 125), alpha(199 - 125, 149));  // the ring is round
}

TEST(Scope, RedrawnOnlyWhenTheWindowSizeChanges) {
  HeadlessUi ui({1600.0f, 900.0f});
  ui.frame();
  // Looks the handle up by its fixed id on each call, so it sees a replaced image.
  auto handle = [&] { return ui.world.resource<ui_layout::ImageIds>().images.at(SCOPE_IMAGE_ID); };
  auto size = [&] { return ui.world.resource<engine::Assets>().images.get(handle())->size; };
  const auto first = handle();
  EXPECT_EQ(size(), glm::uvec2(1600, 900));
  ui.frame();
  EXPECT_EQ(handle(), first);
  ui.world.resource_mut<ui_layout::UiSurface>()->size = {1280.0f, 1024.0f};
  ui.frame();
  EXPECT_EQ(size(), glm::uvec2(1280, 1024));
  // The old image must leave the store, or each resize would add another window-sized texture.
  EXPECT_FALSE(ui.world.resource<engine::Assets>().images.contains(first));
}

}  // namespace
}  // namespace ui
