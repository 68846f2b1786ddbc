/*
 * Runs the client's widget tree without a window and checks what a player would see: which nodes
 * show on which screen, their order, size and place, their texts and their colours. The fixture
 * owns one headless UI; a test writes the UI state or picks a screen, runs a frame, then reads the
 * components back from the ECS world. The frame is the step that carries state into the tree, so a
 * read before it sees the old tree. Nodes are mostly found by marker component through the small
 * query helpers at the top.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/ui_panels/all.h"
#include "client/ui/headless.h"
#include "client/net_overlay/overlay.h"
#include "client/chat/panel.h"
#include "client/decals/notice.h"
#include "client/hud_glyphs/glyphs.h"
#include "client/kill_feed/kill_feed.h"
#include "client/match_stats/stats.h"
#include "client/ui/lobby_card.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/systems.h"
#include "game/simulation/simulation.h"

namespace ui {
namespace {

using ui_layout::ComputedNode;

// Hands back a reference, not a copy: either into the entity's own Children component or, for an
// entity without one, to a shared empty list, so callers can loop without a null test. Treat the
// reference as good only until the tree changes.
const std::vector<ecs::Entity>& children_of(ecs::World& w, ecs::Entity e) {
  static const std::vector<ecs::Entity> none;
  const ecs::Children* c = w.get<ecs::Children>(e);
  return c ? c->list : none;
}

template <class M>
std::vector<ecs::Entity> with(ecs::World& w) {
  std::vector<ecs::Entity> out;
  w.query<ecs::Entity, const M>().each([&](ecs::Entity e, const M&) { out.push_back(e); });
  return out;
}

// Uses EXPECT because gtest's ASSERT macros return void and can't stand in a function that returns
// a value. With no match the test fails and the null entity comes back; with two or more it fails
// and goes on with the first.
template <class M>
ecs::Entity one(ecs::World& w) {
  const std::vector<ecs::Entity> all = with<M>(w);
  EXPECT_EQ(all.size(), 1u);
  return all.empty() ? ecs::Entity::null() : all.front();
}

const ComputedNode& box(ecs::World& w, ecs::Entity e) { return *w.get<ComputedNode>(e); }

// The node's top left on screen: its centre from the surface's centre, through every ancestor.
glm::vec2 top_left(ecs::World& w, ecs::Entity e) {
  // Example: the 420 wide Title panel sits centred on the 1600 wide surface, so its offsets sum to
  // 0 across; adding half the surface gives 800 and taking off half its own width gives a left
  // edge of 590.
  glm::vec2 centre{0.0f};
  for (ecs::Entity n = e; n != ecs::Entity::null();) {
    const ComputedNode* c = w.get<ComputedNode>(n);
    if (c) centre += c->offset;
    const ecs::Parent* p = w.get<ecs::Parent>(n);
    n = p ? p->entity : ecs::Entity::null();
  }
  return centre + w.resource<ui_layout::UiSurface>().size * 0.5f - box(w, e).size * 0.5f;
}

// Every test gets a fresh UI on a 1600 by 900 surface, the size behind the 800 and 450 centres
// expected below. w refers into ui, so ui has to be declared first: members are initialised in
// declaration order.
struct Tree : ::testing::Test {
  HeadlessUi ui{{1600.0f, 900.0f}, ui_panels::all()};
  ecs::World& w = ui.world;
  // Picks the screen and then runs a frame, so layout and labels are up to date on return. State
  // written before show() is picked up by that same frame.
  void show(MenuScreen s) {
    ui.set_screen(s);
    ui.frame();
  }
};

TEST_F(Tree, RootChildrenInDrawingOrder) {
  ui.frame();
  const auto& kids = children_of(w, ui.root);
  // 70 is 4 leading nodes, 60 warm-up texts and 6 overlays. The ASSERT stops the test on a wrong
  // count, as the fixed indexes below would otherwise read past the list.
  ASSERT_EQ(kids.size(), 70u);
  EXPECT_TRUE(w.has<MenuStage>(kids[0]));
  EXPECT_EQ(w.get<Action>(kids[1])->kind, ActionKind::ToggleTitleMusic);
  // The mask has bits 0 to 12 set apart from bit 4, so one screen is left out;
  // EachScreenShowsItsOwnItems sees this button vanish on Pause.
  EXPECT_EQ(w.get<OnScreens>(kids[1])->mask, 0x1fef);
  EXPECT_TRUE(w.has<HeroReadout>(kids[2]));
  EXPECT_TRUE(w.has<HudRoot>(kids[3]));
  for (std::size_t i = 4; i < 64; ++i) EXPECT_TRUE(w.has<hud_glyphs::Warm>(kids[i])) << i;
  EXPECT_TRUE(w.has<ScopeRoot>(kids[64]));
  EXPECT_TRUE(w.has<net_overlay::NetOverlay>(kids[65]));
  EXPECT_TRUE(w.has<net_overlay::NetPrompt>(kids[66]));  // beside the overlay, not inside it
  EXPECT_TRUE(w.has<chat::ChatRoot>(kids[67]));
  EXPECT_TRUE(w.has<decals::notice::NoticeCard>(kids[68]));
  EXPECT_TRUE(w.has<FpsReadout>(kids[69]));
}

TEST_F(Tree, SixtyWarmUpTextsOfTheWholeLineAreShapedAtStartUp) {
  ui.frame();
  std::vector<float> widths;
  w.query<ecs::Entity, const hud_glyphs::Warm, const ui_layout::Text>().each(
      [&](ecs::Entity e, const hud_glyphs::Warm&, const ui_layout::Text& t) {
        EXPECT_EQ(t.text.size(), 95u);
        widths.push_back(box(w, e).size.x);
      });
  ASSERT_EQ(widths.size(), 60u);
  EXPECT_EQ(*std::min_element(widths.begin(), widths.end()), 549.0f);
  EXPECT_EQ(*std::max_element(widths.begin(), widths.end()), 1832.0f);
  // The count is taken after the first frame and compared after a second: an equal count shows
  // that laying out the same tree again finds its glyphs in the atlas instead of adding them anew.
  const std::uint32_t misses = w.resource<ui_layout::UiContext>().atlas->misses;
  EXPECT_GT(misses, 10u * 90u);  // every size's glyphs went into the atlas while hidden
  ui.frame();
  EXPECT_EQ(w.resource<ui_layout::UiContext>().atlas->misses, misses);
}

// Each screen's displayed panel items, by their marker or label.
std::vector<std::string> shown_items(ecs::World& w, MenuScreen) {
  std::vector<std::string> out;
  // Reads the panel as the last frame left it, so show() must have run for the wanted screen
  // before this is called.
  const ecs::Entity panel = one<MenuRoot>(w);
  for (const ecs::Entity c : children_of(w, panel)) {
    // Items of other screens are children of the same panel too, merely not displayed; without
    // this skip every screen would list them all.
    if (!w.get<ComputedNode>(c)->displayed) continue;
    const ui_layout::Node* n = w.get<ui_layout::Node>(c);
    if (n->style.position == ui_layout::Position::Absolute) {
      out.emplace_back("mark");
      continue;
    }
    if (const ui_layout::Text* t = w.get<ui_layout::Text>(c)) {
      out.push_back(t->text);
      continue;
    }
    // An item without text of its own is named by its first direct child with text. Text nested
    // deeper is not looked for, so such an item stays "node", like the one between SETTINGS and
    // QUIT TO DESKTOP on the Title screen.
    std::string label = "node";
    for (const ecs::Entity k : children_of(w, c)) {
      if (const ui_layout::Text* t = w.get<ui_layout::Text>(k)) {
        label = t->text;
        break;
      }
    }
    out.push_back(label);
  }
  return out;
}

TEST_F(Tree, EachScreenShowsItsOwnItems) {
  show(MenuScreen::Title);
  std::vector<std::string> want(8, "mark");
  want.insert(want.end(), {"LONG RANGE  /  SHORT ODDS", "Vantor", "UNNAMED / SET A NAME IN SETTINGS", "PLAY", "SETTINGS", "node",
                           "QUIT TO DESKTOP"});
  EXPECT_EQ(shown_items(w, MenuScreen::Title), want);
  show(MenuScreen::Pause);
  want.assign(8, "mark");
  want.insert(want.end(), {"LONG RANGE  /  SHORT ODDS", "PAUSED", "AFTER DARK / ROOFTOP DUELS", "PAUSED  /  ENTER OR ESC TO RESUME",
                           "RESUME DUEL", "PLAY AGAIN", "COURTYARD  >", "FIND MATCH", "SETTINGS", "TITLE MENU",
                           "QUIT TO DESKTOP"});
  EXPECT_EQ(shown_items(w, MenuScreen::Pause), want);
  show(MenuScreen::Play);
  want.assign(8, "mark");
  want.insert(want.end(), {"LONG RANGE  /  SHORT ODDS", "PLAY", "SOLO IS OFFLINE  /  ONLINE CLIMBS FROM THE 16", "SOLO", "ONLINE", "LOBBY",
                           "BACK"});
  EXPECT_EQ(shown_items(w, MenuScreen::Play), want);
  show(MenuScreen::Solo);
  const std::vector<std::string> solo = shown_items(w, MenuScreen::Solo);
  EXPECT_EQ(std::count(solo.begin(), solo.end(), "HUNT / VIREZUV EDERA"), 1);
  EXPECT_EQ(solo.back(), "BACK");
  // The title music button hides on the pause screen only.
  const ecs::Entity music = children_of(w, ui.root)[1];
  EXPECT_TRUE(box(w, music).displayed);
  show(MenuScreen::Pause);
  EXPECT_FALSE(box(w, music).displayed);
  show(MenuScreen::Settings);
  EXPECT_TRUE(box(w, music).displayed);
}

// A finished deathmatch's menu offers no resume: there is no match to go back to. A finished duel's and
// a live deathmatch's keep it.
TEST_F(Tree, AFinishedDeathmatchOffersNoResume) {
  const auto resume_shown = [&] {
    show(MenuScreen::Pause);
    const std::vector<std::string> items = shown_items(w, MenuScreen::Pause);
    return std::count(items.begin(), items.end(), "RESUME DUEL") == 1;
  };
  // Flips the two flags one at a time: match over alone keeps resume, both together drop it,
  // deathmatch alone keeps it. PLAY AGAIN has to stay when resume goes.
  UiState& st = w.resource_mut<UiState>().bypass();
  st.match_over = true;
  EXPECT_TRUE(resume_shown());
  st.deathmatch = true;
  EXPECT_FALSE(resume_shown());
  const std::vector<std::string> items = shown_items(w, MenuScreen::Pause);
  EXPECT_EQ(std::count(items.begin(), items.end(), "PLAY AGAIN"), 1);
  st.match_over = false;
  EXPECT_TRUE(resume_shown());
}

TEST_F(Tree, PageCounts) {
  // Counts components over the whole tree after a single frame, so pages that are not on show are
  // counted too.
  ui.frame();
  EXPECT_EQ(with<BindRow>(w).size(), 17u);
  EXPECT_EQ(with<BindValue>(w).size(), 17u);
  // A bind row's button must carry its own index as the action's value, or pressing one row would
  // rebind another.
  w.query<const BindRow, const Action>().each([](const BindRow& r, const Action& a) {
    EXPECT_EQ(a.kind, ActionKind::Rebind);
    EXPECT_EQ(a.value, r.index);
  });
  EXPECT_EQ(with<RifleValue>(w).size(), 13u);
  EXPECT_EQ(with<DroneSkinStatus>(w).size(), 4u);
  EXPECT_EQ(with<match_stats::StatsRow>(w).size(), 32u);
  EXPECT_EQ(with<kill_feed::FeedRow>(w).size(), 4u);
  EXPECT_EQ(with<chat::ChatRow>(w).size(), 6u);
  EXPECT_EQ(with<mode_cards::ModeCard>(w).size(), 3u);
  EXPECT_EQ(with<BrowserTabLabel>(w).size(), 2u);
  std::size_t pick = 0, deathmatch = 0;
  w.query<const Action>().each([&](const Action& a) {
    pick += a.kind == ActionKind::PickMap;
    deathmatch += a.kind == ActionKind::PickDeathmatchMap;
  });
  EXPECT_EQ(pick, 14u);  // twelve duel maps, valley, lantern_wilds
  EXPECT_EQ(deathmatch, 2u);
  EXPECT_EQ(group_maps(0).size(), 12u);
  EXPECT_FALSE(deathmatch_card(31));
  EXPECT_TRUE(deathmatch_card(32));
  EXPECT_EQ(match_stats::header_line().size(), 55u);
}

TEST_F(Tree, PanelCentredAndMapColumnsGrowThreeOneTwoOne) {
  show(MenuScreen::Title);
  const ecs::Entity panel = one<MenuRoot>(w);
  EXPECT_EQ(box(w, panel).size.x, 420);
  EXPECT_NEAR(top_left(w, panel).x + 210, 800, 0.5f);
  EXPECT_NEAR(top_left(w, panel).y + box(w, panel).size.y / 2, 450, 0.5f);
  show(MenuScreen::Maps);
  EXPECT_EQ(box(w, panel).size.x, 1000);
  ecs::Entity page = ecs::Entity::null();
  w.query<ecs::Entity, const OnScreens>().each([&](ecs::Entity e, const OnScreens& o) {
    // Compares the whole mask, not just the Maps bit, so a node that shows on Maps and on other
    // screens isn't taken for the page.
    if (o.mask == screen_bit(MenuScreen::Maps)) page = e;
  });
  const auto& cols = children_of(w, page);
  ASSERT_EQ(cols.size(), 4u);
  // The columns' content boxes (less group 1 to 3's left border and padding) grow 3 : 1 : 2 : 1.
  std::vector<float> content;
  // Column 0 has no border or padding to take off. The shares apply to content alone, so leaving
  // the 17 in would make the narrow columns look too wide.
  for (std::size_t i = 0; i < 4; ++i) content.push_back(box(w, cols[i]).size.x - (i > 0 ? 17.0f : 0.0f));
  // 3 + 1 + 2 + 1 shares make 7, so with 700 of content a unit is 100 and the columns hold 300,
  // 100, 200 and 100.
  const float unit = (content[0] + content[1] + content[2] + content[3]) / 7.0f;
  EXPECT_NEAR(content[0], 3 * unit, 1.5f);
  EXPECT_NEAR(content[1], unit, 1.5f);
  EXPECT_NEAR(content[2], 2 * unit, 1.5f);
  EXPECT_NEAR(content[3], unit, 1.5f);
}

TEST_F(Tree, ModeCardsShareTheRowEquallyAndChipsSitAtTheBottomOfTheirBoxes) {
  show(MenuScreen::Rooms);
  const std::vector<ecs::Entity> cards = with<mode_cards::ModeCard>(w);
  ASSERT_EQ(cards.size(), 3u);
  for (const ecs::Entity c : cards) EXPECT_NEAR(box(w, c).size.x, box(w, cards[0]).size.x, 1.0f);  // edges on whole pixels
  show(MenuScreen::Lobby);
  std::vector<ecs::Entity> chips;
  w.query<ecs::Entity, const lobby_card::LobbyChip, const Action>().each(
      [&](ecs::Entity e, const lobby_card::LobbyChip&, const Action& a) {
        if (a.kind == ActionKind::CreateLobby || a.kind == ActionKind::JoinLobby) chips.push_back(e);
      });
  ASSERT_EQ(chips.size(), 2u);
  for (const ecs::Entity chip : chips) {
    const ecs::Entity holder = w.get<ecs::Parent>(chip)->entity;
    const ecs::Entity lobby_box = w.get<ecs::Parent>(holder)->entity;
    EXPECT_EQ(box(w, lobby_box).size.y, 196);
    const float chip_bottom = top_left(w, chip).y + box(w, chip).size.y;
    const float box_bottom = top_left(w, lobby_box).y + box(w, lobby_box).size.y;
    EXPECT_NEAR(box_bottom - chip_bottom, 13.0f, 0.5f);  // padding 12 and the 1 px border
  }
}

TEST_F(Tree, ALongDeviceNameDoesNotWidenItsRow) {
  show(MenuScreen::Settings);
  const ecs::Entity value = one<AudioDeviceValue>(w);
  const ecs::Entity button = w.get<ecs::Parent>(value)->entity;
  const ecs::Entity cell = w.get<ecs::Parent>(button)->entity;
  const float before = box(w, cell).size.x;
  // 75 bytes long, with a three-byte UTF-8 character and then 0xff, a byte that is never valid in
  // UTF-8, so shaping has to cope with malformed text as well as with length.
  ui.state().audio_device_label = std::string(40, 'W') + " \xe5\xad\x97\xff HEADPHONES (USB AUDIO DEVICE)";
  ui.frame();
  EXPECT_EQ(box(w, cell).size.x, before);
  EXPECT_EQ(box(w, one<MenuRoot>(w)).size.x, 536);
}

TEST_F(Tree, AClickPressesOneButtonForOneFrameAndJoinHuntNotItsCard) {
  show(MenuScreen::Rooms);
  ui.frame();
  ecs::Entity hunt = ecs::Entity::null();
  w.query<ecs::Entity, const Action, const ui_layout::Interact>().each(
      [&](ecs::Entity e, const Action& a, const ui_layout::Interact&) {
        if (a == act(ActionKind::OnlineMode, 4)) hunt = e;
      });
  ASSERT_NE(hunt, ecs::Entity::null());
  if (!w.has_resource<engine::Input>()) w.insert_resource(engine::Input{});
  engine::Input& in = w.resource_mut<engine::Input>().bypass();
  // The pointer goes to the button's middle, computed from the layout of the frames before, so the
  // tree must be laid out before this line.
  in.frame.mouse.position = top_left(w, hunt) + box(w, hunt).size * 0.5f;
  platform::press_mouse(in.frame, platform::MouseButton{});
  ui.frame();
  std::vector<Action> pressed;
  w.query<const Action, const ui_layout::Interact>().each([&](const Action& a, const ui_layout::Interact& i) {
    if (i.state == ui_layout::Interaction::Pressed) pressed.push_back(a);
  });
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0], act(ActionKind::OnlineMode, 4));
  // Starts a new input frame with the pointer left in place: the press lasts one frame and the
  // button falls back to hovered, not to idle.
  platform::begin_input_frame(in.frame);
  ui.frame();
  EXPECT_EQ(w.get<ui_layout::Interact>(hunt)->state, ui_layout::Interaction::Hovered);
}

TEST_F(Tree, HudHiddenOverMenusAndScaledAboutItsAnchors) {
  ui.frame();
  EXPECT_EQ(w.get<ui_layout::Visible>(one<HudRoot>(w))->mode, ui_layout::Visibility::Hidden);
  ui.state().menu_open = false;
  ui.state().hud_scale = 1.3f;
  ui.frame();
  EXPECT_EQ(w.get<ui_layout::Visible>(one<HudRoot>(w))->mode, ui_layout::Visibility::Inherited);
  const glm::vec2 root = w.get<ComputedNode>(one<HudRoot>(w))->size;
  int corner_groups = 0;
  w.query<const HudAnchor, const ComputedNode, const ui_layout::UiTransform>().each(
      [&](const HudAnchor& a, const ComputedNode& c, const ui_layout::UiTransform& t) {
        EXPECT_FLOAT_EQ(t.scale, 1.3f);
        if (a.anchor == BottomLeft) {  // the root's bottom-left corner stays put: the gaps to it grow too
          ++corner_groups;
          // Gap from the root's left edge, with both boxes measured from the root's centre. With a
          // 1600 wide root, a 200 wide group at offset -680 has a gap of -680 - 100 + 800 = 20; at
          // scale 1.3 the gap must be 26, which puts the translation at 26 + 130 - 800 = -644.
          const float left = c.offset.x - c.size.x / 2 + root.x / 2;
          const float bottom = root.y / 2 - (c.offset.y + c.size.y / 2);
          EXPECT_NEAR(t.translation.x - c.size.x * 1.3f / 2 + root.x / 2, left * 1.3f, 0.01f);
          EXPECT_NEAR(root.y / 2 - (t.translation.y + c.size.y * 1.3f / 2), bottom * 1.3f, 0.01f);
        }
        if (a.anchor == Centre) {  // about the root's centre
          EXPECT_NEAR(glm::length(t.translation - c.offset * 1.3f), 0.0f, 0.01f);
        }
      });
  EXPECT_EQ(corner_groups, 1);  // the vital panel
  ui.frame();  // a second frame does not compound the scale
  w.query<const HudAnchor, const ui_layout::UiTransform>().each(
      [](const HudAnchor&, const ui_layout::UiTransform& t) { EXPECT_FLOAT_EQ(t.scale, 1.3f); });
}

// The scope overlay shows over the HUD while the menu is closed and the HUD is at a scope level (the
// living fighter's scope or the kill-cam lead-in's zoom); the menu covers it; level 0 takes it down.
TEST_F(Tree, ScopeOverlayFollowsTheLevelWhileTheMenuIsClosed) {
  const struct {
    bool menu_open;
    std::uint8_t level;
    bool overlay;
  } cases[] = {{false, 1, true}, {false, 2, true}, {true, 2, false}, {false, 0, false}, {true, 0, false}};
  // The marker is passed only for its type. This reads the node's own mode, so an inherited one
  // counts as shown without asking the parents.
  const auto shown = [&](auto marker) {
    return w.get<ui_layout::Visible>(one<decltype(marker)>(w))->mode != ui_layout::Visibility::Hidden;
  };
  ui.frame();
  EXPECT_FALSE(shown(ScopeRoot{}));
  for (const auto& c : cases) {
    ui.state().menu_open = c.menu_open;
    ui.state().scope_overlay = c.level;
    ui.frame();
    EXPECT_EQ(shown(ScopeRoot{}), c.overlay) << c.menu_open << " " << int{c.level};
    EXPECT_EQ(shown(HudRoot{}), !c.menu_open) << c.menu_open << " " << int{c.level};
    EXPECT_EQ(shown(MenuRoot{}), c.menu_open) << c.menu_open << " " << int{c.level};
  }
}

TEST_F(Tree, RecoveryCodeStaysHiddenUntilRevealed) {
  ui.state().recovery_code = "ABCD-EFGH-IJKL";
  show(MenuScreen::Settings);
  EXPECT_EQ(w.get<ui_layout::Text>(one<RecoveryCodeValue>(w))->text, "HIDDEN");
  ui.state().recovery_revealed = true;
  ui.frame();
  EXPECT_EQ(w.get<ui_layout::Text>(one<RecoveryCodeValue>(w))->text, "ABCD-EFGH-IJKL");
}

template <class M>
std::string label(ecs::World& w) {
  return w.get<ui_layout::Text>(one<M>(w))->text;
}

TEST_F(Tree, LabelsFollowTheState) {
  show(MenuScreen::Arsenal);
  EXPECT_EQ(label<NetworkValue>(w), "LINK  /  OFFLINE");
  EXPECT_EQ(label<HealthValue>(w), "VITAL  / 100");
  EXPECT_EQ(label<AmmoValue>(w), "05  /  020");
  EXPECT_EQ(label<HudMap>(w), "Vantor / COURTYARD");
  EXPECT_EQ(label<WindowValue>(w), "1600 / 900");
  EXPECT_EQ(label<MusicVolumeValue>(w), "35%");
  // Every finish has a price, the last one included.
  std::vector<std::string> rifles(13);
  w.query<const RifleValue, const ui_layout::Text>().each(
      [&](const RifleValue& r, const ui_layout::Text& t) { rifles[r.index] = t.text; });
  EXPECT_EQ(rifles[2], "EQUIPPED");
  EXPECT_EQ(rifles[3], "OWN");
  EXPECT_EQ(rifles[0], "300 CR");
  EXPECT_EQ(rifles[12], "220 CR");
  // The outfit tiles' state lines (spawned empty by the roster): equipped, owned, or the price.
  std::vector<ecs::Entity> outfits;
  for (std::uint8_t i = 0; i < 8; ++i) outfits.push_back(w.spawn(OutfitValue{i}, ui_layout::Text{}));
  ui.state().equipped_outfit = 2;
  // Bits 0 and 2 are set. Outfit 0 reads OWN, while 2 is owned and equipped and reads EQUIPPED, so
  // being equipped wins; the others show their price.
  ui.state().owned_outfits = 0b0000'0101;
  ui.frame();
  const std::string outfit_lines[] = {"OWN", "90 CR", "EQUIPPED", "120 CR", "100 CR", "130 CR", "160 CR", "140 CR"};
  for (std::size_t i = 0; i < outfits.size(); ++i) EXPECT_EQ(w.get<ui_layout::Text>(outfits[i])->text, outfit_lines[i]) << i;
  ui.state().capturing_bind = 4;
  ui.state().piloting = true;
  ui.state().vital = 64;
  show(MenuScreen::Controls);
  w.query<const BindValue, const ui_layout::Text>().each([&](const BindValue& b, const ui_layout::Text& t) {
    if (b.index == 4) { EXPECT_EQ(t.text, "..."); }
    if (b.index == 0) { EXPECT_EQ(t.text, "W"); }
  });
  EXPECT_EQ(label<MenuHint>(w), "PRESS A KEY  /  ESC CANCELS");
  EXPECT_EQ(label<HealthValue>(w), "SNIPER / 064");
  EXPECT_EQ(label<AmmoValue>(w), "DRONE PILOT");
  show(MenuScreen::Connecting);
  EXPECT_EQ(label<ConnectStatus>(w), "CONNECTING");
  ui.state().match_over = true;
  ui.state().deathmatch = true;
  // A finished deathmatch at 20 to 20 is no win, so the neutral title stays; a single point of
  // lead, 20 to 19, turns it into VICTORY.
  ui.state().own_score = 20;
  ui.state().rival_score = 20;
  show(MenuScreen::Pause);
  EXPECT_EQ(label<PauseTitle>(w), "MATCH OVER");
  ui.state().rival_score = 19;
  ui.frame();
  EXPECT_EQ(label<PauseTitle>(w), "VICTORY");
}

ui_layout::Background fill_of(ecs::World& w, Action a) {
  // A default Background comes back when no button matches, so a missing button shows up as a
  // failed colour comparison in the caller.
  ui_layout::Background found;
  w.query<const Action, const ui_layout::Background, const MenuActionButton>().each(
      [&](const Action& b, const ui_layout::Background& bg, const MenuActionButton&) {
        if (b == a) found = bg;
      });
  return found;
}

TEST_F(Tree, ButtonLooksFollowTheScreenAndTheHighlight) {
  const ui_layout::Background selected{rgba(0.06f, 0.28f, 0.28f, 1.0f)}, plain{rgba(0.055f, 0.09f, 0.10f, 1.0f)};
  ui.state().match_over = true;
  show(MenuScreen::Pause);
  EXPECT_EQ(fill_of(w, act(ActionKind::PlayAgain)), selected);
  EXPECT_EQ(fill_of(w, act(ActionKind::Resume)), plain);
  ui.state().highlight_action = act(ActionKind::OpenPlay);
  show(MenuScreen::Title);
  EXPECT_EQ(fill_of(w, act(ActionKind::OpenPlay)), ui_layout::Background{rgba(0.08f, 0.33f, 0.33f, 1.0f)});
  ui.state().browser_tabs_shown = true;
  ui.state().mode_names[0] = "DUEL  /  WAITING";
  show(MenuScreen::Servers);
  w.query<const BrowserTabLabel, const ui_layout::Text>().each([](const BrowserTabLabel& l, const ui_layout::Text& t) {
    if (l.tab == 0) { EXPECT_EQ(t.color, rgba(1.0f, 0.78f, 0.44f, 1.0f)); }
    if (l.tab == 2) { EXPECT_EQ(t.text, "2V2"); }
  });
}

TEST_F(Tree, ThePilotReticleShowsWhileTheLocalPilotFliesItsLaunchedDrone) {
  struct Case {
    const char* name;
    bool piloting, menu_open;
    std::uint64_t local;
    bool drone_out, reticle;
  };
  // The first row meets all four conditions: flying, menu closed, own drone launched, index below
  // two. Each later row breaks one of them, so a failing row names the condition that was lost.
  const Case cases[] = {
      {"flying the side's launched drone", true, false, 1, true, true},
      {"the drone not launched", true, false, 1, false, false},
      {"paused under a menu", true, true, 1, true, false},
      {"not flying", false, false, 1, true, false},
      {"an index past the two sides", true, false, 2, true, false},
  };
  w.insert_resource(simulation::Simulation{});
  for (const Case& c : cases) {
    ui.state().piloting = c.piloting;
    ui.state().menu_open = c.menu_open;
    ui.state().local_fighter = c.local;
    // The flag is set on side 1's drone in every row. In the last row that drone is out, yet the
    // local index is 2, so the reticle must stay hidden rather than follow another side's drone.
    w.resource_mut<simulation::Simulation>()->drones[1].active = c.drone_out;
    ui.frame();
    EXPECT_EQ(w.get<ui_layout::Visible>(one<PilotReticle>(w))->mode,
              c.reticle ? ui_layout::Visibility::Inherited : ui_layout::Visibility::Hidden)
        << c.name;
    EXPECT_EQ(w.get<ui_layout::Text>(one<EquipmentHeading>(w))->text, c.piloting ? "FLIGHT" : "AMMO") << c.name;
  }
}

}  // namespace
}  // namespace ui
