/*
 * Covers the small functions behind the menus and the lobby: text writes, status lines, labels,
 * sizes, screen bits, image ids, card texts and pictures. Many are called directly with plain
 * values, the lobby ones through a LobbyCard that a test edits step by step, so the order of its
 * statements is part of each expectation. Where a result shows up after layout, HeadlessUi runs a
 * frame and the test queries the components. The last test adds a bare world to see that a broken
 * image leaves no entry.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "client/ui/lobby_card.h"
#include "client/ui/tree.h"
#include "client/ui/headless.h"
#include "client/ui/update.h"
#include "engine/ui_layout/systems.h"

namespace ui {
namespace {

// The change tick is the evidence here: a rewrite of equal text would stamp the component as
// changed even though the words look the same.
TEST(UiHelpers, TextIsWrittenOnlyWhenItsWordsChange) {
  ecs::World w;
  const ecs::Entity e = w.spawn(ui_layout::Text{});
  w.increment_change_tick();
  auto changed_at = [&] { return w.pool_of<ui_layout::Text>().changed[w.pool_of<ui_layout::Text>().row_of(e)]; };
  const ecs::Tick start = changed_at();
  set_text_if_changed(w.get_mut<ui_layout::Text>(e), "");  // empty into empty
  EXPECT_EQ(changed_at(), start);
  set_text_if_changed(w.get_mut<ui_layout::Text>(e), "ROUND 6");
  // The clock moves on after the write, so an unwanted second write would carry a newer tick and
  // show up below.
  w.increment_change_tick();
  const ecs::Tick first = changed_at();
  EXPECT_NE(first, start);
  set_text_if_changed(w.get_mut<ui_layout::Text>(e), "ROUND 6");
  EXPECT_EQ(changed_at(), first);
  set_text_if_changed(w.get_mut<ui_layout::Text>(e), "R7");
  EXPECT_EQ(w.get<ui_layout::Text>(e)->text, "R7");
}

// The whole line has to match: a trailing space, lower case or a shortened ROOM is not an alert,
// and neither is an update line with another host.
TEST(UiHelpers, AlertStatusLines) {
  const struct {
    std::string line;
    bool alert;
  } cases[] = {{"ROOM FULL", true},
               {"TIMED OUT", true},
               {"COULD NOT REACH HOST", true},
               {"UPDATE GAME FOR THIS MAP", true},
               {"ROOM FULL ", false},
               {"room full", false},
               {"ROOM", false},
               {update_required_line(), true},
               {"UPDATE REQUIRED  /  OTHER.HOST", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(is_alert_status(c.line), c.alert) << c.line;
}

TEST(UiHelpers, MapLabelsAndVersion) {
  EXPECT_EQ(map_button_label(MapId::Courtyard), "COURTYARD  >");
  EXPECT_EQ(map_button_label(MapId::LanternWilds), "LANTERN  >");
  EXPECT_EQ(map_caption(MapId::LanternWilds), "Vantor / VIREZUV EDERA");
  // A version bump has to change this line too.
  EXPECT_EQ(version_label(), "V0.7.12");
}

// Compact means narrower than 1200 or lower than 700, either one being enough: 1199 x 900 and 1600
// x 699 both qualify, 1200 x 700 does not.
TEST(UiHelpers, MenuMetricsByScreenAndWindow) {
  EXPECT_FALSE(menu_metrics(MenuScreen::Title, 1200, 700).compact);
  EXPECT_TRUE(menu_metrics(MenuScreen::Title, 1199, 900).compact);
  EXPECT_TRUE(menu_metrics(MenuScreen::Title, 1600, 699).compact);
  EXPECT_EQ(menu_metrics(MenuScreen::Title, 1600, 900).panel_width, 420);
  EXPECT_EQ(menu_metrics(MenuScreen::Title, 1000, 600).title_size, 48);
  EXPECT_EQ(menu_metrics(MenuScreen::Pause, 1600, 900), menu_metrics(MenuScreen::Pause, 960, 540));
  EXPECT_EQ(menu_metrics(MenuScreen::Maps, 1600, 900).panel_width, 1000);
}

// The window's own size makes the title compact: its buttons are 40 units high below 1200 x 700 and 52 at it,
// drawn at the UI fit scale (0.75 for all three windows here).
TEST(UiHelpers, TheTitleIsCompactByTheWindowsOwnSize) {
  const struct {
    glm::vec2 window;
    float units;
    float pixels;
  } cases[] = {{{1199, 900}, 40, 30}, {{1100, 650}, 40, 30}, {{1200, 900}, 52, 39}, {{1600, 900}, 52, 52}};
  for (const auto& c : cases) {
    HeadlessUi u(c.window);
    u.set_screen(MenuScreen::Title);
    u.state().menu_open = true;
    u.frame();
    int shown = 0;
    u.world.query<const MenuActionButton, const ui_layout::Node, const ui_layout::ComputedNode>().each(
        [&](const MenuActionButton&, const ui_layout::Node& n, const ui_layout::ComputedNode& computed) {
          EXPECT_EQ(n.style.height, ui_layout::px(c.units)) << c.window.x << " x " << c.window.y;
          // A hidden button still has to carry the right style, but its computed size is not
          // compared.
          if (!computed.displayed) return;
          ++shown;
          EXPECT_NEAR(computed.size.y, c.pixels, 0.01f) << c.window.x << " x " << c.window.y;
        });
    // Without this count a screen that showed no button at all would pass.
    EXPECT_GT(shown, 0) << c.window.x << " x " << c.window.y;
  }
}

// The scale is the smaller of width / 1600 and height / 900, held between 0.75 and 2: 1280 x 720
// gives 0.8, 960 x 540 gives 0.6 and is raised to 0.75, 3840 x 2160 gives 2.4 and is cut to 2. A
// NaN width leaves the height to decide; two NaN sides give NaN.
TEST(UiHelpers, WindowScale) {
  EXPECT_FLOAT_EQ(window_scale(1600, 900), 1.0f);
  EXPECT_FLOAT_EQ(window_scale(1280, 720), 0.8f);
  EXPECT_FLOAT_EQ(window_scale(1920, 900), 1.0f);
  EXPECT_FLOAT_EQ(window_scale(960, 540), 0.75f);
  EXPECT_FLOAT_EQ(window_scale(1200, 700), 0.75f);
  EXPECT_FLOAT_EQ(window_scale(3840, 2160), 2.0f);
  EXPECT_FLOAT_EQ(window_scale(NAN, 900), 1.0f);
  EXPECT_TRUE(std::isnan(window_scale(NAN, NAN)));
}

TEST(UiHelpers, ScreenBitsAreNotInValueOrder) {
  EXPECT_EQ(screen_bit(MenuScreen::Pause), 0x0010);
  EXPECT_EQ(screen_bit(MenuScreen::Connecting), 0x0008);
  EXPECT_EQ(screen_bit(MenuScreen::Controls), 0x0020);
  // A value outside the known screens gets no bit, so it matches no mask.
  EXPECT_EQ(screen_bit(static_cast<MenuScreen>(13)), 0);
}

TEST(UiHelpers, FixedImageIds) {
  EXPECT_EQ(arsenal_icon_id(2).high, 0x0000415253454E41ull);
  EXPECT_EQ(arsenal_icon_id(2).low, 0x4C5F4943'4F4E0002ull);
  // The icon's index sits in the lowest part of the id, so index 3 lies exactly 3 above index 0.
  EXPECT_EQ(arsenal_icon_id(3).low - arsenal_icon_id(0).low, 3u);
  EXPECT_EQ(STANCE_CALLOUT_ID.low & 0xFF, 0x52u);
}

using lobby_card::card_text;
using lobby_card::LobbyText;
using lobby_card::Tone;
using K = LobbyText::Kind;

LobbyText kind(K k, std::uint8_t slot = 0, Action a = {}) { return {k, slot, a}; }

TEST(LobbyCardText, CodeCellsAndEmptySlots) {
  LobbyCard c;
  c.entry = "AB";
  EXPECT_EQ(card_text(kind(K::CodeCell, 2), c), (lobby_card::CardText{"-", Tone::Dim}));
  c.entry = "ABC";
  EXPECT_EQ(card_text(kind(K::CodeCell, 2), c), (lobby_card::CardText{"C", Tone::Warm}));
  // Cells count characters, not bytes: the accented letter takes two bytes, and cell 1 has to
  // return both.
  c.entry = "A\xc3\xa9Z";
  EXPECT_EQ(card_text(kind(K::CodeCell, 1), c).text, "\xc3\xa9");
  // The card has no members yet; slot 9 must read the same as the empty slots 1 and 4.
  for (const std::uint8_t slot : {std::uint8_t{1}, std::uint8_t{4}, std::uint8_t{9}}) {
    EXPECT_EQ(card_text(kind(K::MemberName, slot), c), (lobby_card::CardText{"OPEN", Tone::Dim}));
    EXPECT_EQ(card_text(kind(K::MemberSeat, slot), c), (lobby_card::CardText{"WAITING FOR A FRIEND", Tone::Dim}));
    EXPECT_EQ(card_text(kind(K::MemberReady, slot), c), (lobby_card::CardText{"NOT READY", Tone::Pale}));
    EXPECT_EQ(card_text(kind(K::MemberLeader, slot), c).text, "");
    EXPECT_EQ(card_text(kind(K::MemberYou, slot), c).text, "");
  }
}

TEST(LobbyCardText, PlanHintsAndStart) {
  LobbyCard c;
  c.members[1] = CardMember{"ME", "TEAM B  /  DRONE", false, false, true};
  // The role is what follows the slash in the viewer's own seat. A seat without that form, or a
  // member who is not the viewer, gives an empty text.
  EXPECT_EQ(card_text(kind(K::Plan), c).text, "PLAN  /  DRONE");
  c.members[1]->seat = "RIFL";
  EXPECT_EQ(card_text(kind(K::Plan), c).text, "");
  c.members[1]->you = false;
  c.members[1]->seat = "TEAM A  /  RIFLE";
  EXPECT_EQ(card_text(kind(K::Plan), c).text, "");
  // Duel wants exactly two: three members make the hint amber whatever else holds.
  c.members[0] = CardMember{"A", "", true, true, false};
  c.members[2] = CardMember{"C", "", false, true, false};
  const Action duel = act(ActionKind::PickMode, static_cast<std::uint8_t>(wire::LobbyMode::Duel));
  c.you_lead = true;
  EXPECT_EQ(card_text(kind(K::ChipHint, 0, duel), c).tone, Tone::Amber);
  c.members[2].reset();
  // With the count right, the tone depends on who leads: Pale for the leader, Dim for the rest. A
  // wrong count outranks both.
  EXPECT_EQ(card_text(kind(K::ChipHint, 0, duel), c).tone, Tone::Pale);
  c.you_lead = false;
  EXPECT_EQ(card_text(kind(K::ChipHint, 0, duel), c).tone, Tone::Dim);
  const Action crossload = act(ActionKind::PickMode, static_cast<std::uint8_t>(wire::LobbyMode::Crossload));
  EXPECT_EQ(card_text(kind(K::ChipCaption, 0, crossload), c).text, "PAYLOAD");
  EXPECT_EQ(card_text(kind(K::ChipHint, 0, crossload), c).tone, Tone::Amber);
  const Action start = act(ActionKind::StartMatch);
  c.leader = "MARROW";
  EXPECT_EQ(card_text(kind(K::ChipHint, 0, start), c), (lobby_card::CardText{"MARROW STARTS", Tone::Dim}));
  EXPECT_EQ(card_text(kind(K::ChipCaption, 0, start), c).tone, Tone::Dim);
  c.you_lead = true;
  c.start_note = "WAITING FOR READY";
  EXPECT_EQ(card_text(kind(K::ChipHint, 0, start), c), (lobby_card::CardText{"WAITING FOR READY", Tone::Amber}));
  // can_start outranks the note, which is still set from the step above.
  c.can_start = true;
  EXPECT_EQ(card_text(kind(K::ChipHint, 0, start), c), (lobby_card::CardText{"EVERYONE IS READY", Tone::Pale}));
  EXPECT_EQ(card_text(kind(K::ChipCaption, 0, start), c).tone, Tone::Warm);
  // The empty state's first colours.
  EXPECT_EQ(card_text(kind(K::ChipCaption, 0, act(ActionKind::PreferRole, 0)), LobbyCard{}).tone, Tone::Teal);
}

// A picture has 7 rows of 32 characters joined by newlines, so row r starts at r * 33 and the
// length is 7 * 33 - 1 = 230.
std::string row(const std::string& pic, int r) { return pic.substr(static_cast<std::size_t>(r) * 33, 32); }

TEST(ModeCardPictures, TimeZero) {
  const std::string duel = mode_cards::scene_text(0, 0.0f);
  ASSERT_EQ(duel.size(), 230u);
  for (int r = 1; r < 7; ++r) EXPECT_EQ(duel[static_cast<std::size_t>(r) * 33 - 1], '\n');
  EXPECT_EQ(row(duel, 3).substr(4, 4), "--->");
  EXPECT_EQ(row(duel, 3)[25], '*');
  // The background under the figures: row 0 dots at 0 and 6, the ground row's dot and underscores.
  EXPECT_EQ(row(duel, 0)[0], '.');
  EXPECT_EQ(row(duel, 0)[6], '.');
  EXPECT_EQ(row(duel, 1).find('.'), std::string::npos);
  EXPECT_EQ(row(duel, 6)[2], '.');
  EXPECT_EQ(row(duel, 6)[10], '_');
  EXPECT_EQ(row(duel, 6)[21], '_');
  const std::string drones = mode_cards::scene_text(1, 0.0f);
  EXPECT_EQ(row(drones, 4).substr(3, 4), "--->");
  EXPECT_EQ(row(drones, 0).substr(6, 3), "<o>");
  EXPECT_EQ(row(drones, 1).substr(25, 3), "<o>");
  const std::string crowd = mode_cards::scene_text(2, 0.0f);
  EXPECT_NE(crowd.find('x'), std::string::npos);
  EXPECT_NE(crowd.find('['), std::string::npos);
  EXPECT_EQ(mode_cards::scene_text(2, 1.7f), mode_cards::scene_text(2, 1.7f));
  // Card 0 later in its cycle: the right rifleman hit at 1.0 s, nothing in flight at 2.0 s.
  EXPECT_EQ(row(mode_cards::scene_text(0, 1.0f), 3)[28], '*');
  const std::string quiet = mode_cards::scene_text(0, 2.0f);
  EXPECT_EQ(row(quiet, 3).find('>'), std::string::npos);
  // An out-of-range card and a NaN time still have to give a full-sized picture.
  EXPECT_EQ(mode_cards::scene_text(7, NAN).size(), 230u);
}

TEST(StanceCallout, PictureFadesAndStaysTheSame) {
  const std::vector<std::uint8_t> early = stance_picture(0, 0.01f), mid = stance_picture(0, 0.5f);
  ASSERT_EQ(mid.size(), 160u * 160u * 4u);
  auto alpha_sum = [](const std::vector<std::uint8_t>& p) {
    std::uint64_t s = 0;
    // Sums the fourth byte of each RGBA pixel, a single number for how visible the picture is.
    for (std::size_t i = 3; i < p.size(); i += 4) s += p[i];
    return s;
  };
  EXPECT_LT(alpha_sum(early), alpha_sum(mid));
  EXPECT_EQ(alpha_sum(stance_picture(2, 1.0f)), 0u);
  EXPECT_EQ(stance_picture(1, 0.6f), stance_picture(1, 0.6f));
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST(ArsenalIcons, EachIconUnderItsOwnIdAndABrokenOneLeftOut) {
  HeadlessUi u;
  const auto& ids = u.world.resource<ui_layout::ImageIds>().images;
  for (std::uint8_t i = 0; i < 4; ++i) EXPECT_TRUE(ids.count(arsenal_icon_id(i))) << int(i);
  // A fresh world is needed because u already holds an icon under this id. The junk begins like a
  // PNG but breaks off, so storing it must fail, set the error and register no id.
  ecs::World w;
  ui_layout::insert_ui_resources(w);
  const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  std::string error;
  EXPECT_FALSE(store_arsenal_icon(w, 2, junk, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(w.resource<ui_layout::ImageIds>().images.count(arsenal_icon_id(2)));
}

}  // namespace
}  // namespace ui
