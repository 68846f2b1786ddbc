/*
 * Presses menu rows one action at a time and checks what each leaves behind: the setting, the
 * notice on screen and the returned flags, where save reports something to store. Tables cover the
 * stepped values and pure helpers such as the window presets and decal pages, while longer tests
 * carry one fixture through a run of presses, so their order matters. The disk test saves through
 * a store bound to a file and loads that file again. The audio test also watches the state shared
 * with the mixer.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/menu/actions.h"
#include "client/menu/hud.h"
#include "client/menu/settings_rows.h"
#include "game/maps/assembly.h"
#include "menu_fixture.h"

namespace menu {
namespace {

using ui::ActionKind;
using ui::MenuScreen;

// The arsenal picks further down run from this screen too.
struct RowsFixture : MenuFixture {
  RowsFixture() { screen = MenuScreen::Settings; }
};

// Every row starts from a fresh fixture, sets one field and presses once, so no case depends on
// another.
TEST(SettingsRows, Steps) {
  struct Case {
    const char* what;
    ActionKind action;
    float before;
    float after;
    float Settings::*field;
  };
  // Bounds clamp: sensitivity 7.95 goes up to 8.0, and a hud scale of 1.3 stays there. Invalid
  // values are replaced: a NaN hud scale becomes 1.0, while music volume 7.0 going down gives 0.25
  // and NaN going up gives 0.45, one step of 0.1 either side of 0.35.
  const Case cases[] = {
      {"sensitivity floor", ActionKind::SensitivityDown, 0.15f, 0.1f, &Settings::sensitivity},
      {"sensitivity ceiling", ActionKind::SensitivityUp, 7.95f, 8.0f, &Settings::sensitivity},
      {"hud scale top", ActionKind::HudSizeUp, 1.3f, 1.3f, &Settings::hud_scale},
      {"hud scale down", ActionKind::HudSizeDown, 1.0f, 0.9f, &Settings::hud_scale},
      {"opacity bottom", ActionKind::HudPanelsDown, 0.4f, 0.4f, &Settings::hud_opacity},
      {"hud scale not a number", ActionKind::HudSizeUp, NAN, 1.0f, &Settings::hud_scale},
      {"zoom ratio", ActionKind::ZoomSensUp, 1.0f, 1.05f, &Settings::zoom_sensitivity_ratio},
      {"zoom ratio floor", ActionKind::ZoomSensDown, 0.1f, 0.1f, &Settings::zoom_sensitivity_ratio},
      {"volume top", ActionKind::VolumeUp, 1.0f, 1.0f, &Settings::volume},
      {"volume down", ActionKind::VolumeDown, 0.05f, 0.0f, &Settings::volume},
      {"music invalid down", ActionKind::MusicVolumeDown, 7.0f, 0.25f, &Settings::music_volume},
      {"music invalid up", ActionKind::MusicVolumeUp, NAN, 0.45f, &Settings::music_volume},
  };
  for (const Case& k : cases) {
    RowsFixture f;
    f.settings.*k.field = k.before;
    // Save is expected even where the clamp leaves the value as it was, as with volume 1.0 going
    // up.
    EXPECT_TRUE(f.press(ui::act(k.action)).save) << k.what;
    // Float steps miss the decimal values slightly, hence the tolerance; a NaN left in the field
    // would fail here too.
    EXPECT_NEAR(f.settings.*k.field, k.after, 1e-4f) << k.what;
  }
}

TEST(SettingsRows, WindowPresets) {
  using S = std::array<float, 2>;
  // A size that is no preset goes to 1280 by 720, not to the next larger preset.
  EXPECT_EQ(next_window_size(1366, 768), (S{1280, 720}));
  EXPECT_EQ(next_window_size(960, 540), (S{1280, 720}));
  // Half a pixel off still counts as 1600 by 900, so the next preset is 1920 by 1080.
  EXPECT_EQ(next_window_size(1600.5f, 899.5f), (S{1920, 1080}));
  // The largest preset wraps to the smallest.
  EXPECT_EQ(next_window_size(1920, 1080), (S{960, 540}));
}

TEST(SettingsRows, LooksAndToggles) {
  RowsFixture f;
  f.press(ui::act(ActionKind::CycleLook));  // the match look: two values
  EXPECT_EQ(f.settings.look, Look::Dither);
  f.press(ui::act(ActionKind::CycleLook));
  EXPECT_EQ(f.settings.look, Look::Clean);
  // The preview value tells which look row was pressed last: 0 for the match look, 1 for the menu
  // look.
  EXPECT_EQ(f.flow.look_preview, 0);
  f.settings.menu_look = Look::Unscoped;  // the menu look: four values, round again
  f.press(ui::act(ActionKind::CycleMenuLook));
  EXPECT_EQ(f.settings.menu_look, Look::Clean);
  EXPECT_EQ(f.flow.look_preview, 1);
  f.press(ui::act(ActionKind::CycleReflections));
  EXPECT_EQ(f.settings.reflections, Quality::Low);
  f.settings.map = MapId::LanternWilds;  // reflections fixed there
  // On this map the press is refused: no save is asked for and the level stays at Low.
  EXPECT_FALSE(f.press(ui::act(ActionKind::CycleReflections)).save);
  EXPECT_EQ(f.settings.reflections, Quality::Low);
  f.press(ui::act(ActionKind::ToggleShowFps));
  EXPECT_TRUE(f.settings.show_fps);
  // The window flag tells the caller that the window itself has to change, beyond the stored
  // setting.
  EXPECT_TRUE(f.press(ui::act(ActionKind::ToggleFullscreen)).window);
  f.press(ui::act(ActionKind::Rebind, 4));
  EXPECT_EQ(f.controls.capture_slot, 4);
  // Gives two slots the same bind, so the reset has something to undo.
  f.settings.binds[0] = f.settings.binds[1];
  f.press(ui::act(ActionKind::ResetBinds));
  EXPECT_EQ(f.settings.binds, default_binds());
  // Resetting also ends the capture that Rebind started, taking the slot from 4 to 255.
  EXPECT_EQ(f.controls.capture_slot, 255);
  refresh_settings(f.ui, f.settings);
  EXPECT_TRUE(f.ui.show_fps);
  EXPECT_EQ(f.ui.reflections_label, "FUTURE ONLY");  // lantern_wilds keeps the classic look
}

// The reflections row names the level only where the future look is in force.
TEST(SettingsRows, ReflectionsReadFutureOnlyUnderTheClassicLook) {
  // Only Valley follows the chosen theme: the same High level reads FUTURE ONLY under Classic and
  // HIGH under Future.
  const struct {
    MapId map;
    Theme theme;
    Quality reflections;
    const char* label;
  } cases[] = {
      {MapId::Courtyard, Theme::Classic, Quality::Low, "LOW"},  // the courtyard is always future
      {MapId::Courtyard, Theme::Future, Quality::Off, "OFF"},
      {MapId::LanternWilds, Theme::Future, Quality::High, "FUTURE ONLY"},  // lantern_wilds is always classic
      {MapId::Valley, Theme::Classic, Quality::High, "FUTURE ONLY"},
      {MapId::Valley, Theme::Future, Quality::High, "HIGH"},
  };
  for (const auto& c : cases) {
    RowsFixture f;
    f.settings.map = c.map;
    f.settings.theme = c.theme;
    f.settings.reflections = c.reflections;
    refresh_settings(f.ui, f.settings);
    EXPECT_EQ(f.ui.reflections_label, c.label) << maps::slug(c.map) << " " << static_cast<int>(c.theme);
  }
}

TEST(SettingsRows, Arsenal) {
  RowsFixture f;
  // Nothing is owned, so the first press unlocks and wears the rifle at once, and the second finds
  // it owned and only equips it.
  f.settings.unlocked_rifles = 0;
  f.press(ui::act(ActionKind::PickRifle, 2));  // free when not owned
  EXPECT_EQ(f.ui.preferences_notice, "UNLOCKED  /  COSMETIC ONLY");
  EXPECT_EQ(f.settings.rifle_model, RifleId::Shadow50);
  f.press(ui::act(ActionKind::PickRifle, 2));
  EXPECT_EQ(f.ui.preferences_notice, "EQUIPPED  /  YOUR RIVAL SEES IT TOO");

  // One credit short of the price of 120: the pick is refused with an alert and the worn skin
  // stays.
  f.settings.credits = 119;
  EXPECT_FALSE(f.press(ui::act(ActionKind::PickDroneSkin, 2)).save);
  EXPECT_EQ(f.ui.preferences_notice, "NOT ENOUGH CREDITS");
  EXPECT_TRUE(f.ui.notice_alert);
  EXPECT_EQ(f.settings.drone_skin, cargo::DroneSkin::Razor);
  // The exact price is enough and leaves zero credits; the accepted pick also clears the alert.
  f.settings.credits = 120;
  EXPECT_TRUE(f.press(ui::act(ActionKind::PickDroneSkin, 2)).save);
  EXPECT_EQ(f.settings.credits, 0u);
  EXPECT_EQ(static_cast<int>(f.settings.drone_skin), 2);
  EXPECT_FALSE(f.ui.notice_alert);

  f.settings.credits = 500;
  f.press(ui::act(ActionKind::PickOutfit, 0));  // owned from the start
  EXPECT_EQ(f.ui.preferences_notice, "EQUIPPED");
  EXPECT_EQ(f.settings.credits, 500u);
  // Indexes past the catalogues change nothing.
  EXPECT_FALSE(f.press(ui::act(ActionKind::PickRifle, 13)).save);
  EXPECT_FALSE(f.press(ui::act(ActionKind::PickOutfit, 200)).save);
}

// The preferences document on disk after the rows and a purchase; a restart reads them back.
TEST(SettingsRows, SavedDocument) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("menu_prefs_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "preferences.json";
  {
    RowsFixture f;
    // No file exists yet at this point; loading still gives a store that saves to this path.
    f.store = preferences::load(file);
    f.settings.credits = 300;
    f.press(ui::act(ActionKind::HudSizeUp));
    EXPECT_EQ(f.ui.preferences_notice, "SETTINGS SAVED");
    f.press(ui::act(ActionKind::ToggleShowFps));
    f.press(ui::act(ActionKind::PickOutfit, 2));  // 150 credits
    EXPECT_EQ(f.ui.preferences_notice, "UNLOCKED  /  COSMETIC ONLY");  // the purchase's notice stays
    // Starting a capture changes no setting yet.
    f.press(ui::act(ActionKind::Rebind, 3));  // no save
  }
  // The fixture has gone out of scope, so everything checked from here on comes from the disk.
  std::ifstream in(file);
  const nlohmann::json doc = nlohmann::json::parse(in);
  // The setting is a float, and 1.1f widened to double is off by about 2e-8, so an exact
  // comparison would fail.
  EXPECT_NEAR(doc.at("hud_scale").get<double>(), 1.1, 1e-6);
  EXPECT_EQ(doc.at("show_fps"), true);
  // 300 credits less the outfit's 150.
  EXPECT_EQ(doc.at("credits"), 150);
  const preferences::PreferenceStore again = preferences::load(file);
  EXPECT_EQ(static_cast<int>(again.settings.outfit), 2);
  EXPECT_TRUE(again.settings.show_fps);
  std::filesystem::remove_all(dir);
}

// With no file behind the store, the notice says the change lasts for the session, and this is not
// an alert.
TEST(SettingsRows, NoPathSaysThisSessionOnly) {
  RowsFixture f;
  f.press(ui::act(ActionKind::ToggleInvertY));
  EXPECT_EQ(f.ui.preferences_notice, "THIS SESSION ONLY");
  EXPECT_FALSE(f.ui.notice_alert);
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

// An empty optional stands for the default device. The cycle runs from the default through the
// list and back, and a device that has left the list also leads back to the default.
TEST(SettingsRows, AudioDeviceCycle) {
  using D = std::optional<std::string>;
  const std::vector<std::string> listed = {"Speakers", "Headset"};
  const struct {
    D current;
    std::vector<std::string> devices;
    D next;
  } cases[] = {
      {std::nullopt, listed, "Speakers"}, {"Speakers", listed, "Headset"}, {"Headset", listed, std::nullopt},
      {"Gone", listed, std::nullopt},     {std::nullopt, {}, std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(next_output_device(k.current, k.devices), k.next) << k.current.value_or("default");

  // Through the row: without a list nothing changes and nothing is saved; with one the pick is stored,
  // handed to the mixer and saved; a rescan is asked each time.
  RowsFixture f;
  const sound::Sound mixer = sound::Sound::start_default(false);
  MenuContext c = f.context();
  c.sound = &mixer;
  // The counter is compared with its value before the press, so scans asked for earlier don't
  // matter.
  const std::uint32_t rescans = mixer.shared()->rescan_generation.load();
  EXPECT_FALSE(run_actions(c, {ui::act(ActionKind::CycleAudioDevice)}, false).save);
  EXPECT_FALSE(f.settings.output_device);
  EXPECT_EQ(mixer.shared()->rescan_generation.load(), rescans + 1);
  {
    // The list is filled under its lock before the listed flag is set, so a reader that sees the
    // flag finds the whole list.
    const std::lock_guard hold(mixer.shared()->devices_lock);
    mixer.shared()->devices = listed;
  }
  mixer.shared()->devices_listed.store(1);
  EXPECT_TRUE(run_actions(c, {ui::act(ActionKind::CycleAudioDevice)}, false).save);
  EXPECT_EQ(f.settings.output_device, "Speakers");
  {
    const std::lock_guard hold(mixer.shared()->picked_lock);
    EXPECT_EQ(mixer.shared()->picked_device, "Speakers");
  }
  // The return value tells whether a label changed: true for the new device, false when the same
  // settings are shown again.
  EXPECT_TRUE(refresh_settings(f.ui, f.settings));
  EXPECT_EQ(f.ui.audio_device_label, "SPEAKERS");
  EXPECT_FALSE(refresh_settings(f.ui, f.settings));
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

TEST(Arsenal, DecalChoices) {
  MenuFixture f;
  f.screen = ui::MenuScreen::Arsenal;
  f.settings.unlocked_decals = {};
  f.settings.unlocked_decals.insert(3);
  f.settings.unlocked_decals.insert(20);
  f.settings.decal.reset();
  struct Case {
    std::uint8_t choice;
    std::optional<decals::DecalId> worn;
    const char* notice;
    bool saved;
  };
  // The rows share one fixture and run in order: each begins with the decal and notice the row
  // before it left, so reordering them changes what is expected.
  const Case cases[] = {
      {20, 20, "DECAL EQUIPPED", true},
      {5, 20, "DECAL EQUIPPED", false},  // not owned: ignored, the notice stays
      {250, 20, "DECAL EQUIPPED", false},  // no such decal
      {ui::NO_DECAL_CHOICE, std::nullopt, "DECAL REMOVED", true},
      {3, 3, "DECAL EQUIPPED", true},
  };
  for (const Case& k : cases) {
    const FrameFlags flags = f.press(ui::act(ui::ActionKind::PickDecal, k.choice));
    EXPECT_EQ(f.settings.decal, k.worn) << int(k.choice);
    // Finding the text at position 0 is a starts-with test, so the notice may go on after these
    // words.
    EXPECT_EQ(f.ui.preferences_notice.rfind(k.notice, 0), 0u) << int(k.choice) << ": " << f.ui.preferences_notice;
    EXPECT_FALSE(f.ui.notice_alert);
    EXPECT_EQ(flags.save, k.saved) << int(k.choice);
  }
}

TEST(Arsenal, DecalPages) {
  decals::DecalSet owned;
  // Thirteen decals at twelve to a page make two pages, the second holding only id 24.
  for (decals::DecalId id = 0; id < 13; ++id) owned.insert(static_cast<decals::DecalId>(id * 2));  // 0, 2, ... 24
  struct Of {
    std::optional<decals::DecalId> worn;
    std::uint64_t page;
  };
  // The page follows the position among the owned decals, not the id: 22 is the twelfth and on
  // page 0, 24 the thirteenth and on page 1. A decal that is not owned, such as 23, gives page 0.
  for (const Of& k : {Of{std::nullopt, 0}, Of{22, 0}, Of{24, 1}, Of{23, 0}, Of{0, 0}})
    EXPECT_EQ(decal_page_of(owned, k.worn), k.page) << (k.worn ? int(*k.worn) : -1);

  struct Step {
    std::uint64_t page;
    std::size_t owned;
    bool forward;
    std::uint64_t after;
  };
  // Steps wrap both ways: with 13 owned, going back from page 0 gives page 1. Twelve owned fill
  // exactly one page and 24 exactly two, with no empty page after them. None owned stays at 0, and
  // a page out of range, such as 7, returns to 0 in either direction.
  for (const Step& k : {Step{0, 13, true, 1}, Step{1, 13, true, 0}, Step{0, 13, false, 1}, Step{0, 0, true, 0},
                        Step{0, 0, false, 0}, Step{7, 13, true, 0}, Step{7, 13, false, 0}, Step{0, 24, false, 1},
                        Step{0, 12, true, 0}})
    EXPECT_EQ(step_decal_page(k.page, k.owned, k.forward), k.after) << k.page << " " << k.owned << " " << k.forward;

  MenuFixture f;
  f.screen = ui::MenuScreen::Arsenal;
  f.settings.unlocked_decals = owned;
  f.settings.decal = 24;
  // Opening the view jumps to the page of the worn decal: 24 sits at index 12, so page 1.
  FrameFlags flags = f.press(ui::act(ui::ActionKind::DecalPage, 1));  // the decal tab
  EXPECT_TRUE(f.ui.decal_view);
  EXPECT_EQ(f.ui.decal_page, 1u);
  EXPECT_FALSE(flags.save);
  // One step forward from the last page wraps to page 0; turning pages asks for no save.
  flags = f.press(ui::act(ui::ActionKind::ToggleDecals, 1));  // next page
  EXPECT_EQ(f.ui.decal_page, 0u);
  EXPECT_FALSE(flags.save);
  f.press(ui::act(ui::ActionKind::DecalPage, 0));  // back to the outfits: the page stays
  EXPECT_FALSE(f.ui.decal_view);
  EXPECT_EQ(f.ui.decal_page, 0u);
}

}  // namespace
}  // namespace menu
