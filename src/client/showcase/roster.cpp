// The info panel's texts, the decal page's tiles and the figure's decal.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "base/fatal/fatal.h"
#include "client/actors/paint.h"
#include "client/preferences/unlocks.h"
#include "client/showcase/showcase.h"
#include "client/decals/decal_thumbs.h"
#include "client/ui/widgets.h"
#include "client/view/records.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"

namespace actors::showcase {
namespace {

// The rows must follow the order of OutfitId, since outfit_card uses the id as the index. A row
// too many does not compile, but a missing one would leave an empty card at the end without an
// error.
constexpr std::array<OutfitCard, outfit::OUTFIT_COUNT> OUTFIT_CARDS = {{
    {"VANGUARD", "STANDARD ISSUE  /  ELITE RESPONSE",
     "Faceted white plate over a black undersuit, a gold visor and cyan light lines. Everyone starts here."},
    {"CANOPY", "WOODLAND CAMO  /  GREEN LIGHTS",
     "Vanguard's plate in woodland camo over the black undersuit, a bronze visor and green light lines."},
    {"GLACIER", "GLACIER BLUE  /  SILVER VISOR", "Vanguard's plate in deep glacier blue, a silver mirror visor and ice-white light lines."},
    {"NIGHTFALL", "SATIN BLACK  /  RED LIGHTS", "Black on black: satin black plate over the undersuit, a silver visor and red light lines."},
    {"FREIGHT", "SIGNAL RED  /  SMOKED VISOR", "Vanguard's plate in signal red, a smoked visor and amber light lines."},
    {"HEIRLOOM", "POLISHED GOLD  /  CEREMONIAL", "Polished gold plate over the black undersuit, a smoked visor and warm white light lines."},
    {"WRAITH", "HOT PINK  /  VIOLET LIGHTS", "Vanguard's plate in hot pink, a violet mirror visor and violet light lines."},
    {"ARCTIC", "SNOW CAMO  /  AMBER VISOR", "Vanguard's plate in white and grey snow camo, an amber visor and ice-blue light lines."},
}};

constexpr std::size_t OUTFITS_SHOWN = outfit::OUTFIT_COUNT;
constexpr std::uint32_t WINS_PER_DROP = 5;
// Spreads the making of thumbnails over frames: a page of twelve new ones takes three.
constexpr std::size_t NEW_THUMBS_PER_FRAME = 4;

// The text is cut at 95 characters, which leaves room for the terminator. The values must match
// the format exactly: %zu for std::size_t and %u for 32-bit counts.
std::string line(const char* format, auto... values) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// True only with the menu open on the arsenal screen; a missing resource counts as not showing.
bool showing(const ecs::World& world) {
  const auto* view = world.get_resource<view::ViewState>();
  const auto* screen = world.get_resource<ui::MenuScreenState>();
  return view && view->menu_open && screen && screen->screen == ui::MenuScreen::Arsenal;
}

void write_text(ecs::World& world, ecs::Entity e, std::string_view words) {
  if (ecs::Mut<ui_layout::Text> text = world.get_mut<ui_layout::Text>(e)) ui::set_text_if_changed(text, words);
}

// Compared through read() first and written only on a difference, so a call in every frame does
// not touch a node that already has the wanted display.
void set_display(ecs::World& world, ecs::Entity e, ui_layout::Display display) {
  ecs::Mut<ui_layout::Node> node = world.get_mut<ui_layout::Node>(e);
  if (node && node.read().style.display != display) node->style.display = display;
}

// The NONE button and a tile not yet filled carry NO_DECAL_CHOICE, so they give no decal, just as
// an unrelated action does.
std::optional<decals::DecalId> decal_of(const ui::Action& a) {
  if (a.kind != ui::ActionKind::PickDecal || a.value == ui::NO_DECAL_CHOICE) return std::nullopt;
  return decals::DecalId{a.value};
}

// No choice means that no decal is worn. A choice outside the decal range ends the program here,
// so callers can use the id without checking it.
std::optional<decals::DecalId> worn(const ui::UiState& ui) {
  if (!ui.settings_choice) return std::nullopt;
  if (*ui.settings_choice >= decals::DECAL_COUNT) fatal::end("worn decal");
  return decals::DecalId{*ui.settings_choice};
}

// Rounds up and gives at least one page. If a page held 12, then 0 and 12 decals would give one
// page and 13 would give two.
std::size_t pages_of(std::size_t count) { return std::max<std::size_t>(1, (count + ui::DECALS_PER_PAGE - 1) / ui::DECALS_PER_PAGE); }

}  // namespace

const OutfitCard& outfit_card(OutfitId outfit) { return OUTFIT_CARDS.at(static_cast<std::size_t>(outfit)); }

// The order of the tests matters: the equipped outfit is reported before ownership is asked, and a
// price only for an outfit not owned. Bit n of owned_outfits stands for outfit n, so 0b101 means
// outfits 0 and 2.
std::string outfit_status(OutfitId outfit, const ui::UiState& ui) {
  const auto index = static_cast<std::size_t>(outfit);
  if (index == ui.equipped_outfit) return "EQUIPPED";
  if ((ui.owned_outfits >> index & 1u) != 0) return "OWNED  /  CLICK TO EQUIP";
  const std::uint32_t price = preferences::OUTFIT_PRICES.at(index);
  if (price <= ui.credits) return line("%u CR  /  CLICK TO BUY", price);
  // The test above guarantees a price greater than the credits, so the unsigned subtraction cannot
  // wrap. A price of 500 with 300 credits reads "500 CR  /  200 CR SHORT".
  return line("%u CR  /  %u CR SHORT", price, price - ui.credits);
}

std::string decal_status(std::optional<decals::DecalId> shown, const ui::UiState& ui) {
  // An empty collection is answered first, whatever is shown. The 5 is spelled out in the text and
  // has to change together with WINS_PER_DROP.
  if (ui.collected_decals.count() == 0) return "WIN 5 MATCHES FOR YOUR FIRST DECAL";
  if (!shown) return "NO DECAL WORN";
  // Ownership is not checked here: the caller passes either the worn decal or one from a tile, and
  // tiles are filled from the collected set.
  return shown == worn(ui) ? "EQUIPPED  /  PAINTED ON YOUR CHEST AND BACK" : "OWNED  /  CLICK TO EQUIP";
}

// The result is in ascending id order, which fixes each decal's place on the pages. A newly won
// decal with a low id therefore moves the later ones along by one tile.
std::vector<decals::DecalId> collected(const decals::DecalSet& set) {
  std::vector<decals::DecalId> out;
  for (decals::DecalId id = 0; id < decals::DECAL_COUNT; ++id) {
    if (set.contains(id)) out.push_back(id);
  }
  return out;
}

void update_roster(ecs::World& world) {
  if (!showing(world) || !world.has_resource<ui::UiState>()) return;
  const ui::UiState& ui = world.resource<ui::UiState>();
  // Fetched without a check, so the Showcase resource must exist by the time the arsenal screen
  // can be open.
  const Showcase& s = world.resource<Showcase>();
  const Places& places = s.places;
  set_display(world, places.outfit_panel, ui.decal_view ? ui_layout::Display::None : ui_layout::Display::Flex);
  set_display(world, places.decal_panel, ui.decal_view ? ui_layout::Display::Flex : ui_layout::Display::None);
  const OutfitId o = s.shown_outfit;
  // Counts every set bit, so the tally is right only while no bit beyond the last outfit is set.
  const std::size_t owned = static_cast<std::size_t>(std::popcount(ui.owned_outfits));
  const std::size_t count = ui.collected_decals.count();
  std::optional<decals::DecalId> pointed;
  bool found = false;
  world.query<const ui_layout::Interact, const ui::Action>().each([&](const ui_layout::Interact& i, const ui::Action& a) {
    // The first hovered or pressed entity whose action names a decal wins. Pointing at NONE does
    // not count as a find, so the details fall back to the worn decal.
    if (found || i.state == ui_layout::Interaction::None) return;
    if (const auto d = decal_of(a)) {
      pointed = d;
      found = true;
    }
  });
  const std::optional<decals::DecalId> shown = found ? pointed : worn(ui);
  write_text(world, places.tally_text,
             ui.decal_view ? line("%zu / %zu COLLECTED", count, decals::DECAL_COUNT) : line("%zu / %zu OWNED", owned, OUTFITS_SHOWN));
  const OutfitCard& card = outfit_card(o);
  write_text(world, places.outfit_name, card.name);
  write_text(world, places.outfit_finish, card.subtitle);
  write_text(world, places.outfit_about, card.description);
  write_text(world, places.outfit_status, outfit_status(o, ui));
  write_text(world, places.decal_name, shown ? decals::label(*shown) : std::string_view("NO DECAL"));
  write_text(world, places.drop_progress, line("%u / %u WINS TO NEXT DROP", ui.decal_wins, WINS_PER_DROP));
  write_text(world, places.decal_status, decal_status(shown, ui));
  const std::size_t pages = pages_of(count);
  // The page is clamped in case the stored one lies past the end: index 3 with two pages reads "2
  // / 2". pages_of never gives zero, so pages - 1 cannot wrap.
  write_text(world, places.page_text, line("%zu / %zu", std::min<std::size_t>(ui.decal_page, pages - 1) + 1, pages));
}

void update_decal_tiles(ecs::World& world) {
  if (!showing(world) || !world.has_resource<ui::UiState>() || !world.resource<ui::UiState>().decal_view) return;
  if (!world.has_resource<engine::Assets>()) return;
  const std::vector<decals::DecalId> list = collected(world.resource<ui::UiState>().collected_decals);
  // Unlike pages_of, this gives zero for an empty collection, so the next line guards the
  // subtraction.
  const std::size_t pages = (list.size() + ui::DECALS_PER_PAGE - 1) / ui::DECALS_PER_PAGE;
  const std::size_t page = std::min<std::size_t>(world.resource<ui::UiState>().decal_page, pages == 0 ? 0 : pages - 1);
  const std::size_t first = page * ui::DECALS_PER_PAGE;
  world.init_resource<decals::DecalThumbs>();
  world.init_resource<ui_layout::ImageIds>();
  std::size_t budget = NEW_THUMBS_PER_FRAME;
  // The tiles are copied out of the query first, because the loop below needs mutable access to
  // the world.
  std::vector<std::pair<ecs::Entity, std::uint8_t>> tiles;
  world.query<ecs::Entity, const DecalTile>().each([&](ecs::Entity e, const DecalTile& t) { tiles.emplace_back(e, t.place); });
  for (const auto& [tile, place] : tiles) {
    // With 14 decals and 12 to a page, the second page starts at 12: places 0 and 1 show decals 12
    // and 13 of the list, and the other tiles are hidden.
    const std::size_t i = first + place;
    if (i >= list.size()) {
      set_display(world, tile, ui_layout::Display::None);
      continue;
    }
    set_display(world, tile, ui_layout::Display::Flex);
    const decals::DecalId decal = list[i];
    // Set before the picture is looked for, so a click picks the right decal even while its
    // thumbnail is still to come.
    if (ecs::Mut<ui::Action> action = world.get_mut<ui::Action>(tile)) {
      action.set_if_neq(ui::act(ui::ActionKind::PickDecal, static_cast<std::uint8_t>(decal)));
    }
    decals::DecalThumbs& thumbs = world.resource_mut<decals::DecalThumbs>().bypass();
    const bool made = decal < thumbs.entries.size() && thumbs.entries[decal].has_value();
    // Thumbnails already made cost nothing. Once the budget is spent, a tile without one keeps its
    // previous picture and is tried again on a later call. An attempt that yields no thumbnail
    // uses up budget too.
    if (!made && budget == 0) continue;
    if (!made) --budget;
    const auto thumb = thumbs.thumbnail(world.resource_mut<engine::Assets>().write().images, decal);
    if (!thumb) continue;
    const ui_layout::ImageId id = decals::thumb_image_id(decal);
    auto& ids = world.resource_mut<ui_layout::ImageIds>().bypass().images;
    if (ids[id] != thumb->id()) ids[id] = thumb->id();
    const ecs::Children* children = world.get<ecs::Children>(tile);
    if (!children) continue;
    // Goes through a copy of the child list, so the loop does not hold on to the component while
    // it takes mutable access to the world.
    for (const ecs::Entity child : std::vector<ecs::Entity>(children->list)) {
      ecs::Mut<ui_layout::ImageNode> image = world.get_mut<ui_layout::ImageNode>(child);
      if (image && !(image.read().id == id)) image->id = id;
    }
  }
}

// Does not ask whether the arsenal is showing, so the bodies follow the worn decal with the menu
// closed as well.
void wear_decal(ecs::World& world) {
  if (!world.has_resource<ui::UiState>()) return;
  const std::optional<decals::DecalId> want = worn(world.resource<ui::UiState>());
  const Showcase& s = world.resource<Showcase>();
  for (const ShowcaseBody& body : s.bodies) {
    ecs::Mut<paint::BodyPaint> p = world.get_mut<paint::BodyPaint>(body.scene);
    // This only states the wish; the done, job and stage fields read below tell how far the
    // painting has come.
    if (p && p.read().want != want) p->want = want;
  }
  bool painted = false;
  if (s.shown) {
    if (const paint::BodyPaint* p = world.get<paint::BodyPaint>(*s.shown)) {
      // Painted means that the finished decal is the one wanted now and that no job or stage is
      // pending. Wearing none counts as painted once done is empty too; without a shown body the
      // flag is false.
      painted = p->want == p->done && !p->job && !p->stage && p->done == want;
    }
  }
  ecs::Mut<TurntablePainted> flag = world.resource_mut<TurntablePainted>();
  if (flag.read().painted != painted) flag->painted = painted;
}

}  // namespace actors::showcase
