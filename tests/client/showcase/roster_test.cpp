/*
 * Calls the roster systems by hand on a bare world holding the list panel and the resources they
 * read, then checks the texts, tiles and paint requests they leave. A test sets UiState or
 * Showcase first, then calls update_roster for the texts and panels, update_decal_tiles for the
 * decal tiles and their thumbnails, or wear_decal for the turntable figure. No schedule runs, so a
 * changed input shows only after the next call.
 */
#include <gtest/gtest.h>

#include "client/actors/paint.h"
#include "client/showcase/showcase.h"
#include "client/decals/decal_thumbs.h"
#include "client/view/records.h"
#include "engine/engine/engine.h"

namespace actors::showcase {
namespace {

// The list panel of the skins screen in a world, with the showcase's places, on the skins screen.
class RosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.insert_resource(view::ViewState{0, false, true});
    world.insert_resource(ui::MenuScreenState{ui::MenuScreen::Arsenal});
    world.insert_resource(ui::UiState{});
    world.insert_resource(engine::Assets{});
    world.insert_resource(TurntablePainted{});
    Showcase s;
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    std::array<ui_layout::ImageId, OUTFIT_TILES> cards{};
    commands.spawn(ui_layout::Node{}).with_children([&](ecs::ChildBuilder& b) { setup_children(b, cards, s.places); });
    // Applied before `s` is moved into the world, because the spawning code refers to s.places and
    // the places must name entities that exist.
    queue.apply(world);
    world.insert_resource(std::move(s));
  }
  ui::UiState& ui() { return world.resource_mut<ui::UiState>().write(); }
  Showcase& showcase() { return world.resource_mut<Showcase>().write(); }
  std::string text(ecs::Entity e) { return world.get<ui_layout::Text>(e)->text; }
  const Places& places() { return world.resource<Showcase>().places; }
  // The pairs are sorted by place so that the order of the query does not matter: index 0 is the
  // tile at place 0.
  std::vector<ecs::Entity> tiles() {
    std::vector<std::pair<std::uint8_t, ecs::Entity>> found;
    world.query<ecs::Entity, const DecalTile>().each([&](ecs::Entity e, const DecalTile& t) { found.emplace_back(t.place, e); });
    std::sort(found.begin(), found.end());
    std::vector<ecs::Entity> out;
    for (const auto& [place, e] : found) out.push_back(e);
    return out;
  }
  ui_layout::Display display(ecs::Entity e) { return world.get<ui_layout::Node>(e)->style.display; }
  void collect(std::size_t n) {
    // Ids step by three, 0, 3, 6 and so on, so that an id is not mistaken for its position in the
    // list.
    for (decals::DecalId id = 0; id < n; ++id) ui().collected_decals.insert(static_cast<decals::DecalId>(id * 3));
  }
  void hover(const ui::Action& action) {
    // Adds a separate hovered button with the action, apart from the panel's own tiles. It stays
    // hovered until it is despawned.
    world.spawn(ui_layout::Node{}, ui_layout::Button{}, action, ui_layout::Interact{ui_layout::Interaction::Hovered});
  }

  ecs::World world;
};

TEST_F(RosterTest, NoCollectedDecalsHidesEveryTileAndSaysHowToWinOne) {
  ui().decal_view = true;
  update_roster(world);
  update_decal_tiles(world);
  EXPECT_EQ(text(places().tally_text), "0 / 200 COLLECTED");
  EXPECT_EQ(text(places().decal_status), "WIN 5 MATCHES FOR YOUR FIRST DECAL");
  EXPECT_EQ(text(places().decal_name), "NO DECAL");
  EXPECT_EQ(text(places().page_text), "1 / 1");
  EXPECT_EQ(text(places().drop_progress), "0 / 5 WINS TO NEXT DROP");
  for (const ecs::Entity tile : tiles()) EXPECT_EQ(display(tile), ui_layout::Display::None);
  EXPECT_EQ(display(places().outfit_panel), ui_layout::Display::None);
  EXPECT_EQ(display(places().decal_panel), ui_layout::Display::Flex);
}

TEST_F(RosterTest, TheSecondPageOfThirteenShowsOnlyTheThirteenth) {
  collect(13);
  ui().decal_view = true;
  // Pages count from 0: page 1 starts at position 1 x 12 = 12, the last of thirteen, which leaves
  // eleven tiles hidden.
  for (const std::uint64_t page : {1u, 7u}) {  // a stored page past the last shows the last
    ui().decal_page = page;
    update_roster(world);
    update_decal_tiles(world);
    const std::vector<ecs::Entity> all = tiles();
    ASSERT_EQ(all.size(), DECAL_TILES);
    EXPECT_EQ(display(all[0]), ui_layout::Display::Flex) << page;
    EXPECT_EQ(*world.get<ui::Action>(all[0]), ui::act(ui::ActionKind::PickDecal, 36)) << page;  // the thirteenth, 12 x 3
    for (std::size_t k = 1; k < all.size(); ++k) EXPECT_EQ(display(all[k]), ui_layout::Display::None) << page;
    EXPECT_EQ(text(places().page_text), "2 / 2") << page;
    // Its picture is the decal's thumbnail.
    const ecs::Entity picture = world.get<ecs::Children>(all[0])->list[0];
    EXPECT_EQ(world.get<ui_layout::ImageNode>(picture)->id, decals::thumb_image_id(36));
  }
}

TEST_F(RosterTest, AtMostFourNewThumbnailsAreMadeAFrame) {
  collect(12);
  ui().decal_view = true;
  update_decal_tiles(world);
  // The store starts empty, so its size counts the thumbnails alone: 4, then 8, then 12 after
  // three calls.
  EXPECT_EQ(world.resource<engine::Assets>().images.slots.size(), 4u);
  update_decal_tiles(world);
  update_decal_tiles(world);
  EXPECT_EQ(world.resource<engine::Assets>().images.slots.size(), 12u);
  update_decal_tiles(world);  // made ones cost nothing
  EXPECT_EQ(world.resource<engine::Assets>().images.slots.size(), 12u);
}

TEST_F(RosterTest, TheOutfitOnShowReadsItsPriceOrState) {
  struct Case {
    const char* what;
    OutfitId outfit;
    // One bit per outfit, counted from the lowest: 0b101 owns outfits 0 and 2, Vanguard and
    // Glacier.
    std::uint8_t owned;
    // Glacier costs 150: with 100 the status reads 150 - 100 = 50 short, and exactly 150 is
    // enough.
    std::uint32_t credits;
    const char* status;
  };
  const Case cases[] = {
      {"short of credits", OutfitId::Glacier, 0b1, 100, "150 CR  /  50 CR SHORT"},
      {"enough credits", OutfitId::Glacier, 0b1, 150, "150 CR  /  CLICK TO BUY"},
      {"owned", OutfitId::Glacier, 0b101, 0, "OWNED  /  CLICK TO EQUIP"},
      {"equipped and owned", OutfitId::Vanguard, 0b1, 0, "EQUIPPED"},
  };
  for (const Case& c : cases) {
    ui().owned_outfits = c.owned;
    ui().credits = c.credits;
    showcase().shown_outfit = c.outfit;
    update_roster(world);
    EXPECT_EQ(text(places().outfit_status), c.status) << c.what;
    EXPECT_EQ(text(places().outfit_name), outfit_card(c.outfit).name) << c.what;
  }
  // These read what the last case left: mask 0b1 has one bit set, so 1 of 8 is owned.
  EXPECT_EQ(text(places().outfit_finish), "STANDARD ISSUE  /  ELITE RESPONSE");
  EXPECT_EQ(text(places().tally_text), "1 / 8 OWNED");
}

TEST_F(RosterTest, TheHoveredDecalReadsWhetherItIsWorn) {
  collect(3);  // decals 0, 3, 6
  ui().settings_choice = 3;
  update_roster(world);
  EXPECT_EQ(text(places().decal_name), decals::label(3));
  EXPECT_EQ(text(places().decal_status), "EQUIPPED  /  PAINTED ON YOUR CHEST AND BACK");
  // A hovered decal takes over the texts from the worn one, and 6 is owned but not worn.
  hover(ui::act(ui::ActionKind::PickDecal, 6));
  update_roster(world);
  EXPECT_EQ(text(places().decal_name), decals::label(6));
  EXPECT_EQ(text(places().decal_status), "OWNED  /  CLICK TO EQUIP");
  // Both sources go: a button left hovered would keep the texts on decal 6.
  ui().settings_choice.reset();
  world.query<ecs::Entity, const ui_layout::Interact>().each([&](ecs::Entity e, const ui_layout::Interact&) { world.despawn(e); });
  update_roster(world);
  EXPECT_EQ(text(places().decal_status), "NO DECAL WORN");
}

TEST_F(RosterTest, TheTurntableIsPaintedOnceTheShownBodyWearsTheWornDecal) {
  const ecs::Entity scene = world.spawn(paint::BodyPaint{});
  ShowcaseBody body;
  body.scene = scene;
  body.ready = true;
  showcase().bodies.push_back(body);
  showcase().shown = scene;
  ui().settings_choice = 5;
  wear_decal(world);
  // wear_decal states the wish in `want`; `done` stands for what the body shows, and the test sets
  // it by hand since nothing paints here. The flag turns true once the two agree.
  EXPECT_EQ(world.get<paint::BodyPaint>(scene)->want, decals::DecalId{5});
  EXPECT_FALSE(world.resource<TurntablePainted>().painted) << "not painted yet";
  world.get<paint::BodyPaint>(scene)->done = 5;
  wear_decal(world);
  EXPECT_TRUE(world.resource<TurntablePainted>().painted);
  // No decal worn: painted once the body shows its own materials.
  ui().settings_choice.reset();
  wear_decal(world);
  // The wish is now empty while `done` is still 5, so the flag drops again until `done` is cleared
  // too.
  EXPECT_FALSE(world.resource<TurntablePainted>().painted);
  world.get<paint::BodyPaint>(scene)->done.reset();
  wear_decal(world);
  EXPECT_TRUE(world.resource<TurntablePainted>().painted);
}

TEST_F(RosterTest, NothingChangesOffTheSkinsScreen) {
  world.resource_mut<ui::MenuScreenState>()->screen = ui::MenuScreen::Title;
  ui().decal_view = true;
  update_roster(world);
  update_decal_tiles(world);
  // On the skins screen this text would read 0 / 200 COLLECTED; here it keeps the empty text from
  // set-up.
  EXPECT_EQ(text(places().tally_text), "");
  EXPECT_EQ(world.resource<engine::Assets>().images.slots.size(), 0u);
}

}  // namespace
}  // namespace actors::showcase
