/*
 * Checks the drop notice card at two levels. The plain functions active, card_texts and place_card
 * are run on tables of values, with no world. Then a headless UI gets spawn_card and update
 * through its panel slots, a DropNotice resource is put into its world, and frames are run. The
 * helpers read the result back from the tree: the card's display, its name text and its picture.
 */
#include <gtest/gtest.h>

#include "base/decals/catalogue.h"
#include "client/decals/decal_thumbs.h"
#include "client/ui/headless.h"
#include "client/ui/tree.h"
#include "engine/engine/engine.h"
#include "client/decals/notice.h"
#include "engine/ui_layout/node.h"

namespace decals::notice {
namespace {

using ui_layout::auto_val;
using ui_layout::px;

// Each notice is raised at 10 s and asked about at 10 + age. The end is exclusive: a progress
// notice still shows at 3.99 s and is gone at exactly 4 s, while decal and credits notices last 8
// s.
TEST(DropNoticeCard, ShowsForItsDurationOnly) {
  struct Case {
    DropKind kind;
    float age;
    bool shown;
  };
  const Case cases[] = {
      {DropKind::Progress, 3.99f, true}, {DropKind::Progress, 4.0f, false}, {DropKind::Decal, 7.99f, true},
      {DropKind::Decal, 8.0f, false},    {DropKind::Credits, 8.0f, false},  {DropKind::Credits, 0.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(active(DropNotice{true, c.kind, 0, 1, 10.0f}, 10.0f + c.age), c.shown)
        << static_cast<int>(c.kind) << " at " << c.age;
  }
  // Nothing raised yet: no card, even in the first seconds of the run.
  EXPECT_FALSE(active(DropNotice{}, 0.5f));
}

TEST(DropNoticeCard, TextsByKind) {
  // The third field names the decal and the fourth is the number in the text: 100 gives +100
  // CREDITS and 3 gives 3 / 5 WINS. A kind that has no use for a field passes 0.
  EXPECT_EQ(card_texts(DropNotice{true, DropKind::Decal, find_decal("reaper").value(), 0, 0.0f}),
            (CardTexts{"DECAL DROP", std::string(label(*find_decal("reaper"))), "EQUIP IT IN SKINS  >  DECALS"}));
  EXPECT_EQ(card_texts(DropNotice{true, DropKind::Credits, 0, 100, 0.0f}), (CardTexts{"EVERY DECAL COLLECTED", "+100 CREDITS", ""}));
  EXPECT_EQ(card_texts(DropNotice{true, DropKind::Progress, 0, 3, 0.0f}),
            (CardTexts{"VICTORY", "3 / 5 WINS TO NEXT DECAL", "A DECAL DROPS EVERY 5 WINS"}));
}

TEST(DropNoticeCard, BesideTheMenuWhenItFitsElseAtTheFoot) {
  struct Case {
    // Holds the menu's width, then its centre: width 400 centred at 620 ends at 620 + 200 = 820.
    // The card starts 12 further on, at 832, and with 120 kept clear at the window's right, 1280 -
    // 832 - 120 = 328 is left.
    std::optional<MenuBox> menu;
    float window;
    // Turns physical pixels into layout pixels: 2560 * 0.5 = 1280.
    float inverse;
    CardPlacement want;
  };
  const Case cases[] = {
      // Menu's right edge at 600 of 1280: edge 612, 548 free.
      {MenuBox{400.0f, 400.0f}, 1280.0f, 1.0f, {px(612), px(120), px(8), auto_val(), true}},
      // Right edge at 820: 328 free, too narrow.
      {MenuBox{400.0f, 620.0f}, 1280.0f, 1.0f, {px(832), px(120), px(8), auto_val(), false}},
      // Physical pixels at scale 2: the same menu as the first case.
      {MenuBox{800.0f, 800.0f}, 2560.0f, 0.5f, {px(612), px(120), px(8), auto_val(), true}},
      // Menu closed.
      {std::nullopt, 1280.0f, 1.0f, {px(0), px(0), auto_val(), px(24), true}},
  };
  for (const Case& c : cases) EXPECT_EQ(place_card(c.menu, c.window, c.inverse), c.want);
}

// Gives false for a world without a card too, so a missing card and a hidden one look alike here.
bool card_shown(ui::HeadlessUi& u) {
  bool shown = false;
  u.world.query<const NoticeCard, const ui_layout::Node>().each(
      [&](const NoticeCard&, const ui_layout::Node& n) { shown = n.style.display == ui_layout::Display::Flex; });
  return shown;
}

std::string name_text(ui::HeadlessUi& u) {
  std::string out;
  u.world.query<const NoticeName, const ui_layout::Text>().each([&](const NoticeName&, const ui_layout::Text& t) { out = t.text; });
  return out;
}

TEST(DropNoticeCard, TheTreeShowsARaisedNoticeUntilItsTimeIsUp) {
  ui::HeadlessUi u{{1600.0f, 900.0f}, ui::PanelSlots{.notice_card = &spawn_card, .notice_update = &update}};
  u.set_screen(ui::MenuScreen::Pause);
  u.frame();
  EXPECT_FALSE(card_shown(u));
  // Stamped with the world's present time, since a frame has already run and the age must count
  // from here.
  u.world.insert_resource(DropNotice{true, DropKind::Progress, 0, 2, u.world.resource<ecs::RealTime>().elapsed_secs()});
  for (int i = 0; i < 3; ++i) u.frame();
  EXPECT_TRUE(card_shown(u));
  EXPECT_EQ(name_text(u), "2 / 5 WINS TO NEXT DECAL");
  // One long frame covers the progress notice's whole 4 s, on top of the three frames above.
  u.frame(4.0f);
  EXPECT_FALSE(card_shown(u));
}

// The picture node's display and image.
struct PictureState {
  bool shown = false;
  // Stays empty when the picture node carries no ImageNode, which tells a missing image from a
  // hidden node.
  std::optional<ui_layout::ImageId> image;
};
PictureState picture(ui::HeadlessUi& u) {
  PictureState out;
  u.world.query<ecs::Entity, const NoticePicture, const ui_layout::Node>().each([&](ecs::Entity e, const NoticePicture&, const ui_layout::Node& n) {
    out.shown = n.style.display == ui_layout::Display::Flex;
    if (const auto* image = u.world.get<ui_layout::ImageNode>(e)) out.image = image->id;
  });
  return out;
}

TEST(DropNoticeCard, ADecalDropShowsItsThumbnailAndOtherNoticesNone) {
  ui::HeadlessUi u{{1600.0f, 900.0f}, ui::PanelSlots{.notice_card = &spawn_card, .notice_update = &update}};
  // The thumbnail's pixels go into the image store of this resource, so it is inserted before the
  // decal notice is raised.
  u.world.insert_resource(engine::Assets{});
  u.set_screen(ui::MenuScreen::Pause);
  const DecalId ace = *find_decal("ace-spades");
  u.world.insert_resource(DropNotice{true, DropKind::Decal, ace, 0, u.world.resource<ecs::RealTime>().elapsed_secs()});
  for (int i = 0; i < 3; ++i) u.frame();
  ASSERT_TRUE(card_shown(u));
  EXPECT_EQ(name_text(u), "ACE");
  const PictureState shown = picture(u);
  EXPECT_TRUE(shown.shown);
  ASSERT_TRUE(shown.image);
  EXPECT_EQ(*shown.image, thumb_image_id(ace));
  // The node holds just an id. ImageIds turns it into a handle, and the handle must lead to a
  // stored image, so each link from node to pixels is checked.
  const auto& ids = u.world.resource<ui_layout::ImageIds>().images;
  ASSERT_TRUE(ids.contains(thumb_image_id(ace)));
  EXPECT_TRUE(u.world.resource<engine::Assets>().images.get(ids.at(thumb_image_id(ace))));
  // Inserting the resource again replaces the decal notice, and a single frame must then hide the
  // picture.
  u.world.insert_resource(DropNotice{true, DropKind::Credits, 0, 100, u.world.resource<ecs::RealTime>().elapsed_secs()});
  u.frame();
  EXPECT_FALSE(picture(u).shown);
}

}  // namespace
}  // namespace decals::notice
