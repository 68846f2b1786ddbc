/*
 * Builds the showcase's list panel through setup_children and inspects the entities it leaves.
 * Constructing Panel runs one update, in which the start-up system spawns the children and fills
 * `places`; the tests then read the finished world through queries and those places. They check
 * the state before the first refresh, with empty texts and decal tiles that stand for no decal.
 */
#include <gtest/gtest.h>

#include <set>

#include "client/showcase/panel.h"
#include "client/ui/widgets.h"

namespace actors::showcase {
namespace {

// The list panel spawned under a root by a start-up system, as the showcase set-up does.
struct Panel {
  ecs::App app;
  ecs::Entity panel;
  Places places;

  Panel() {
    panel = app.world().spawn(ui_layout::Node{});
    // All eleven places start on one entity, so two or more that setup_children leaves unfilled
    // show up as too few distinct entities in the first test.
    const ecs::Entity placeholder = app.world().spawn_empty();
    places = {placeholder, placeholder, placeholder, placeholder, placeholder, placeholder,
              placeholder, placeholder, placeholder, placeholder, placeholder};
    // The system writes to `places` through `this`, so the fixture has to stay where it was built
    // until the update below has run.
    app.add_systems(ecs::Startup, [this](ecs::Commands commands) {
      std::array<ui_layout::ImageId, OUTFIT_TILES> cards;
      for (std::uint64_t i = 0; i < OUTFIT_TILES; ++i) cards[i] = {7, i};
      commands.entity(panel).with_children([&](ecs::ChildBuilder& b) { setup_children(b, cards, places); });
    });
    app.update();
  }
  ecs::World& w() { return app.world(); }
  template <class Marker>
  std::vector<ecs::Entity> all() {
    std::vector<ecs::Entity> out;
    w().query<ecs::Entity, const Marker>().each([&](ecs::Entity e, const Marker&) { out.push_back(e); });
    return out;
  }
  std::string text_of(ecs::Entity e) { return w().get<ui_layout::Text>(e)->text; }
  // Gives an empty string when there is no child or the first child holds no text, so it can be
  // asked of tiles without a caption too.
  std::string child_text(ecs::Entity e) {
    const ecs::Children* c = w().get<ecs::Children>(e);
    return c && !c->list.empty() && w().get<ui_layout::Text>(c->list[0]) ? text_of(c->list[0]) : std::string();
  }
};

TEST(ShowcasePanel, EveryPlaceHoldsADistinctLiveEntityAndEveryTextStartsEmpty) {
  Panel p;
  const std::array<ecs::Entity, 11> places = {p.places.tally_text,    p.places.outfit_name,  p.places.outfit_finish,
                                              p.places.outfit_about,  p.places.outfit_status, p.places.outfit_panel,
                                              p.places.decal_panel,   p.places.decal_name,   p.places.drop_progress,
                                              p.places.decal_status,  p.places.page_text};
  std::set<std::uint64_t> seen;
  for (const ecs::Entity e : places) {
    EXPECT_TRUE(p.w().alive(e));
    // Index in the high half and generation in the low half, so a reused index with a new
    // generation still counts as another entity: index 5, generation 1 becomes 5 x 2^32 + 1.
    seen.insert(static_cast<std::uint64_t>(e.index) << 32 | e.generation);
    if (const auto* t = p.w().get<ui_layout::Text>(e)) EXPECT_EQ(t->text, "");
  }
  EXPECT_EQ(seen.size(), places.size());
  // The outfit section shows at start, the decal section does not.
  EXPECT_EQ(p.w().get<ui_layout::Node>(p.places.outfit_panel)->style.display, ui_layout::Display::Flex);
  EXPECT_EQ(p.w().get<ui_layout::Node>(p.places.decal_panel)->style.display, ui_layout::Display::None);
}

TEST(ShowcasePanel, EightOutfitTilesAndTwelveDecalTilesWithTheirActions) {
  Panel p;
  std::vector<std::uint8_t> outfits;
  std::set<std::uint8_t> places;
  std::size_t no_decal = 0;
  for (const ecs::Entity e : p.all<ui::Action>()) {
    const ui::Action& a = *p.w().get<ui::Action>(e);
    if (a.kind == ui::ActionKind::PickOutfit) outfits.push_back(a.value);
    if (const auto* tile = p.w().get<DecalTile>(e)) {
      places.insert(tile->place);
      EXPECT_EQ(a, ui::act(ui::ActionKind::PickDecal, ui::NO_DECAL_CHOICE));  // the no-decal choice until refreshed
    }
    if (a == ui::act(ui::ActionKind::PickDecal, ui::NO_DECAL_CHOICE)) ++no_decal;
  }
  EXPECT_EQ(outfits.size(), OUTFIT_TILES);
  EXPECT_EQ(places.size(), DECAL_TILES);
  // Twelve distinct unsigned places with 11 as the largest can only be 0 to 11, without gaps.
  EXPECT_EQ(*places.rbegin(), 11);
  EXPECT_EQ(no_decal, DECAL_TILES + 1);  // the tiles and the "NONE" caption
  // Each tile's value line names its outfit; the name reads in capitals.
  std::vector<std::uint8_t> values;
  for (const ecs::Entity e : p.all<ui::OutfitValue>()) values.push_back(p.w().get<ui::OutfitValue>(e)->index);
  EXPECT_EQ(values.size(), OUTFIT_TILES);
  std::set<std::string> captions, names;
  for (const ecs::Entity e : p.all<ui::Action>()) {
    const ui::Action& a = *p.w().get<ui::Action>(e);
    if (a.kind == ui::ActionKind::PickOutfit) {
      const ecs::Children* c = p.w().get<ecs::Children>(e);
      // The name is the second of three children; the size is checked before list[1] is read.
      ASSERT_TRUE(c && c->list.size() == 3);
      names.insert(p.text_of(c->list[1]));
    } else {
      captions.insert(p.child_text(e));
    }
  }
  EXPECT_TRUE(names.contains("VANGUARD"));
  EXPECT_TRUE(names.contains("ARCTIC"));
  for (const char* c : {"OPERATORS", "DECALS", "NONE", "<", ">"}) EXPECT_TRUE(captions.contains(c)) << c;
}

}  // namespace
}  // namespace actors::showcase
