/*
 * Each update works out the card's place, visibility, words and picture afresh from the drop
 * notice, the real-time clock, the UI surface and the open menu's laid-out panel. `active`,
 * `card_texts` and `place_card` work on plain values; `update` feeds them and writes their results
 * into the entities made by `spawn_card`, which it finds by their marker types. Components are
 * written only where a value differs or is absent. Expiry is just a time comparison: nothing here
 * clears the notice.
 */
#include "client/decals/notice.h"

#include "base/decals/catalogue.h"
#include "client/decals/decal_thumbs.h"
#include "client/ui/state.h"
#include "client/ui/tree.h"
#include "client/ui/widgets.h"
#include "engine/ecs/time.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"

namespace decals::notice {

namespace {

// Logical pixels: `place_card` brings physical lengths to this unit with the inverse scale before
// adding or comparing these.
constexpr float MENU_GAP = 12.0f;
constexpr float RIGHT_MARGIN = 120.0f;
constexpr float CARD_WIDTH = 360.0f;
constexpr float TOP_OFFSET = 8.0f;
constexpr float FOOT_OFFSET = 24.0f;

// The open menu panel's width and on-screen centre, when exactly one is laid out.
std::optional<MenuBox> open_menu_box(ecs::World& w, bool menu_open, glm::vec2 surface) {
  // With the menu closed, a panel still in the tree is ignored and the card goes to the foot.
  if (!menu_open) return std::nullopt;
  std::optional<MenuBox> box;
  int count = 0;
  w.query<ecs::Entity, const ui::MenuRoot, const ui_layout::ComputedNode>().each(
      [&](ecs::Entity e, const ui::MenuRoot&, const ui_layout::ComputedNode& node) {
        ++count;
        // Offsets are from the parent's centre: summed up the tree they place the panel on the surface,
        // whose root fills it.
        float centre = surface.x * 0.5f;
        // On a surface 1920 wide the sum starts at 960; a panel at -300 under a root at 0 ends at
        // 660. An ancestor without a computed node adds nothing, but the walk goes on through it.
        for (ecs::Entity at = e;;) {
          if (const ui_layout::ComputedNode* n = w.get<ui_layout::ComputedNode>(at)) centre += n->offset.x;
          const ecs::Parent* parent = w.get<ecs::Parent>(at);
          if (!parent) break;
          at = parent->entity;
        }
        box = MenuBox{node.size.x, centre};
      });
  // Two panels at once, or one that layout has not yet given a width, yield no box, so the card
  // takes the foot placement.
  if (count != 1 || !box || !(box->width > 0.0f)) return std::nullopt;
  return box;
}

// Puts the words into the text nodes marked `M`. Empty words are written too, so that an earlier
// notice's hint does not linger on a credits card.
template <class M>
void write(ecs::World& w, const std::string& words) {
  w.query<const M, ui_layout::Text>().each([&](const M&, ecs::Mut<ui_layout::Text> t) { ui::set_text_if_changed(t, words); });
}

void set_display(ecs::Mut<ui_layout::Node> node, ui_layout::Display want) {
  if (node.get().style.display != want) node->style.display = want;
}

// The card's picture: the dropped decal's thumbnail, or nothing for credits, progress or a decal whose
// thumbnail cannot be made.
void show_picture(ecs::World& world, const DropNotice& notice) {
  std::optional<ecs::Entity> node;
  int nodes = 0;
  world.query<ecs::Entity, const NoticePicture>().each([&](ecs::Entity e, const NoticePicture&) {
    ++nodes;
    node = e;
  });
  if (nodes != 1) return;
  std::optional<ui_layout::ImageId> picture;
  // The range test must come before the request: `thumbnail` looks the decal up with `at`, which
  // throws past the end.
  if (notice.kind == DropKind::Decal && notice.decal < DECAL_COUNT && world.has_resource<engine::Assets>() &&
      world.has_resource<ui_layout::ImageIds>()) {
    if (!world.has_resource<DecalThumbs>()) world.insert_resource(DecalThumbs{});
    DecalThumbs& thumbs = world.resource_mut<DecalThumbs>().write();
    if (const auto thumb = thumbs.thumbnail(world.resource_mut<engine::Assets>().write().images, notice.decal)) {
      picture = thumb_image_id(notice.decal);
      auto& ids = world.resource_mut<ui_layout::ImageIds>().bypass().images;
      // The map takes only the handle's id; the strong handle itself stays in `DecalThumbs`, which
      // must therefore outlive the picture's use.
      if (ids[*picture] != thumb->id()) ids[*picture] = thumb->id();
    }
  }
  if (ecs::Mut<ui_layout::Node> n = world.get_mut<ui_layout::Node>(*node))
    set_display(n, picture ? ui_layout::Display::Flex : ui_layout::Display::None);
  if (!picture) return;
  const ui_layout::ImageNode want{*picture, render::kWhite};
  const ui_layout::ImageNode* shown = world.get<ui_layout::ImageNode>(*node);
  // The node may still carry an earlier decal's image, so the ids are compared and not just the
  // component's presence.
  if (!shown || shown->id != want.id) world.insert(*node, want);
}

}  // namespace

bool active(const DropNotice& notice, float now) {
  if (!notice.raised) return false;
  // A decal raised at 100 s shows until just before 108 s, a progress notice until just before 104
  // s.
  const float duration = notice.kind == DropKind::Progress ? PROGRESS_SECONDS : REWARD_SECONDS;
  return now - notice.shown_at < duration;
}

CardTexts card_texts(const DropNotice& notice) {
  switch (notice.kind) {
    case DropKind::Decal:
      return {"DECAL DROP", notice.decal < DECAL_COUNT ? std::string(label(notice.decal)) : std::string(), "EQUIP IT IN SKINS  >  DECALS"};
    case DropKind::Credits: return {"EVERY DECAL COLLECTED", "+" + std::to_string(notice.value) + " CREDITS", ""};
    case DropKind::Progress:
      return {"VICTORY", std::to_string(notice.value) + " / " + std::to_string(WINS_PER_DROP) + " WINS TO NEXT DECAL",
              "A DECAL DROPS EVERY " + std::to_string(WINS_PER_DROP) + " WINS"};
  }
  return {};
}

CardPlacement place_card(std::optional<MenuBox> open_menu, float window_width, float inverse_scale) {
  using ui_layout::auto_val;
  using ui_layout::px;
  if (open_menu) {
    // A menu 800 wide centred at 500 ends at 900. At inverse scale 1 the card starts at 912; at
    // 0.5 it starts at 450 + 12 = 462.
    const float edge = (open_menu->width / 2.0f + open_menu->centre_x) * inverse_scale + MENU_GAP;
    // With the edge at 912, a window 1920 wide leaves 1920 - 912 - 120 = 888 and the card fits;
    // one 1280 wide leaves 248, less than the card's 360, and it does not.
    const bool fits = (window_width * inverse_scale - edge) - RIGHT_MARGIN >= CARD_WIDTH;
    return CardPlacement{px(edge), px(RIGHT_MARGIN), px(TOP_OFFSET), auto_val(), fits};
  }
  // Zero on both sides stretches the holder across the window, and its centred content then sits
  // in the middle.
  return CardPlacement{px(0), px(0), auto_val(), px(FOOT_OFFSET), true};
}

void update(ecs::World& world) {
  const DropNotice* notice = world.get_resource<DropNotice>();
  const ecs::RealTime* real = world.get_resource<ecs::RealTime>();
  if (!notice || !real) return;
  const float now = real->elapsed_secs();
  std::optional<ecs::Entity> card;
  int cards = 0;
  world.query<ecs::Entity, const NoticeCard>().each([&](ecs::Entity e, const NoticeCard&) {
    ++cards;
    card = e;
  });
  if (cards != 1) return;
  const ui_layout::UiSurface* surface = world.get_resource<ui_layout::UiSurface>();
  const ui::UiState* ui_state = world.get_resource<ui::UiState>();
  const glm::vec2 size = surface ? surface->size : glm::vec2(0.0f);
  // A missing surface or a scale of 0 counts as scale 1, which avoids dividing by zero.
  const float inverse = surface && surface->scale > 0.0f ? 1.0f / surface->scale : 1.0f;
  const CardPlacement place = place_card(open_menu_box(world, ui_state && ui_state->menu_open, size), size.x, inverse);
  // A card without room beside the menu is hidden, not moved to the foot. Its time runs on
  // meanwhile, so it may expire unseen.
  const bool shown = active(*notice, now) && place.fits;
  {
    ecs::Mut<ui_layout::Node> node = world.get_mut<ui_layout::Node>(*card);
    if (!node) return;
    const ui_layout::Style& s = node.get().style;
    // All four edges are compared because moving between menu and foot also swaps which of top and
    // bottom is automatic; a stale one would pin the card at both ends.
    if (s.left != place.left || s.right != place.right || s.top != place.top || s.bottom != place.bottom) {
      node->style.left = place.left;
      node->style.right = place.right;
      node->style.top = place.top;
      node->style.bottom = place.bottom;
    }
    set_display(node, shown ? ui_layout::Display::Flex : ui_layout::Display::None);
  }
  const ui_layout::Visible want{shown ? ui_layout::Visibility::Inherited : ui_layout::Visibility::Hidden};
  if (ecs::Mut<ui_layout::Visible> v = world.get_mut<ui_layout::Visible>(*card)) v.set_if_neq(want);
  else world.insert(*card, want);
  // A hidden card keeps its old words and picture; they are brought up to date in the same update
  // that shows it again.
  if (!shown) return;
  const CardTexts texts = card_texts(*notice);
  write<NoticeKicker>(world, texts.kicker);
  write<NoticeName>(world, texts.name);
  write<NoticeHint>(world, texts.hint);
  show_picture(world, *notice);
}

// The holder starts without display and hidden, and its texts start empty, so nothing appears
// before `update` has placed and filled it. `update` works only while exactly one such card
// exists.
void spawn_card(ecs::ChildBuilder& b) {
  ui::Style holder;
  holder.position = ui_layout::Position::Absolute;
  holder.left = holder.right = ui::px(0);
  holder.top = ui::px(8);
  holder.display = ui_layout::Display::None;
  holder.justify = ui_layout::Justify::Center;
  b.spawn(ui_layout::Node{holder}, ui_layout::GlobalZ{40}, ui_layout::Visible{ui_layout::Visibility::Hidden}, NoticeCard{})
      .with_children([](ecs::ChildBuilder& h) {
        ui::Style card;
        card.padding = ui::sides(ui::px(18), ui::px(12));
        card.border = ui::all(ui::px(1));
        card.column_gap = ui::px(16);
        card.align_items = ui_layout::Align::Center;
        h.spawn(ui_layout::Node{card}, ui_layout::Background{ui::rgba(0.012f, 0.031f, 0.043f, 0.94f)},
                ui_layout::BorderColor{ui::rgba(0.24f, 0.82f, 0.78f, 0.70f)}, ui_layout::CornerRadius{4})
            .with_children([](ecs::ChildBuilder& c) {
              ui::Style pic;
              pic.width = pic.height = ui::px(76);
              c.spawn(ui_layout::Node{pic}, NoticePicture{});
              ui::Style col;
              col.direction = ui_layout::Direction::Column;
              col.row_gap = ui::px(3);
              c.spawn(ui_layout::Node{col}).with_children([](ecs::ChildBuilder& t) {
                t.spawn(ui_layout::Node{}, ui::text("", 13, ui::teal()), NoticeKicker{});
                t.spawn(ui_layout::Node{}, ui::text("", 28, ui::ink()), NoticeName{});
                t.spawn(ui_layout::Node{}, ui::text("", 11, ui::dim()), ui::Secondary{11, 11}, NoticeHint{});
              });
            });
      });
}

void install(ecs::App& app) {
  // The `PanelSlots` resource has to exist by now, as nothing here inserts it.
  app.world().resource_mut<ui::PanelSlots>()->notice_card = &spawn_card;
  app.world().resource_mut<ui::PanelSlots>()->notice_update = &update;
}

}  // namespace decals::notice
