/*
 * Builds the lobby page once and afterwards only refreshes it. The spawn functions lay out two
 * panels, one for creating or joining a lobby and one for the room itself, and tag the changing
 * parts with LobbyText or LobbyNode. update_lobby_card then walks those tags while the lobby
 * screen is up: card_text turns a text tag and the LobbyCard into words and a tone, and a node tag
 * decides whether its node is displayed. Tagged texts are spawned blank, so they stay empty until
 * the first update has run.
 */
#include "client/ui/lobby_card.h"

#include "client/ui/tree.h"

namespace ui::lobby_card {

using ui_layout::Align;
using ui_layout::Background;
using ui_layout::BorderColor;
using ui_layout::CornerRadius;
using ui_layout::Direction;
using ui_layout::Justify;
using ui_layout::Node;
using Mode = wire::LobbyMode;

Color tone_color(Tone tone) {
  switch (tone) {
    case Tone::Warm: return ink();
    case Tone::Teal: return teal();
    case Tone::Pale: return muted();
    case Tone::Dim: return rgba(0.65f, 0.72f, 0.70f, 0.45f);
    case Tone::Amber: return rgba(0.86f, 0.64f, 0.36f, 1.0f);
    case Tone::Red: return rgba(0.90f, 0.42f, 0.38f, 1.0f);
  }
  // Reached only by a value that matches none of the enumerators; such a tone falls back to the
  // same colour as Warm.
  return ink();
}

namespace {

// Gives null both for a slot past the fourth and for an empty one. The range test has to come
// first, because it guards the index into members. The pointer refers into the card and is good
// only as long as the card is.
const CardMember* member(const LobbyCard& card, std::uint8_t slot) {
  return slot < 4 && card.members[slot] ? &*card.members[slot] : nullptr;
}

// Counts filled slots wherever they are, so the result says nothing about which indices are taken:
// with slots 0 and 3 filled it is 2.
std::size_t occupied(const LobbyCard& card) {
  std::size_t n = 0;
  for (const auto& m : card.members) n += m ? 1 : 0;
  return n;
}

// Tells hint whether a head count suits a mode. TwoVsTwo has no upper bound here, so three players
// fit it. With nobody in the lobby no mode fits.
bool fits(Mode mode, std::size_t n) {
  switch (mode) {
    case Mode::TwoVsTwo: return n >= 2;
    case Mode::Duel: return n == 2;
    case Mode::Crossload: return false;
    case Mode::Deathmatch: return n != 0;
  }
  return false;
}

// The character at position i of the typed code, whole even when it takes several bytes.
std::string_view code_char(std::string_view entry, std::size_t position) {
  // Steps through the entry one UTF-8 sequence at a time, counting characters in index and bytes
  // in i. For the bytes 41 C3 A9 37 and position 1, the first step moves i to 1, where the lead C3
  // gives length 2, so the result is the two bytes C3 A9.
  std::size_t i = 0, index = 0;
  while (i < entry.size()) {
    const unsigned char lead = static_cast<unsigned char>(entry[i]);
    // The top bits of the lead byte give the length. A stray continuation byte or an invalid lead
    // counts as one character, so i moves forward on every pass and the loop ends.
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off at the end of the entry is shortened to the bytes that are there, which
    // keeps i from passing the end.
    len = std::min(len, entry.size() - i);
    if (index == position) return entry.substr(i, len);
    i += len;
    ++index;
  }
  // A position past the last character gives an empty view, which card_text turns into a dash.
  return "";
}

// The size test must stay in front: the sizes are unsigned, so the subtraction would wrap round
// for a text shorter than the ending.
bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Words and tone of a chip's main line. For the role and mode chips Teal marks the current choice,
// and an action without a case here gives an empty caption.
CardText caption(Action a, const LobbyCard& c) {
  switch (a.kind) {
    case ActionKind::CreateLobby: return {"CREATE LOBBY", Tone::Warm};
    case ActionKind::JoinLobby:
      return c.entry_open ? CardText{"ENTER TO JOIN", Tone::Teal} : CardText{"JOIN WITH A CODE", Tone::Warm};
    case ActionKind::ToggleReady: return {"READY", c.ready ? Tone::Teal : Tone::Warm};
    case ActionKind::PreferRole: {
      const bool drone = a.value == 1;
      // Comparing the two flags lights exactly one of the pair. With prefer_drone false, the chip
      // with value 0 has drone false as well, so RIFLE is Teal and DRONE is Warm.
      return {drone ? "DRONE" : "RIFLE", drone == c.prefer_drone ? Tone::Teal : Tone::Warm};
    }
    case ActionKind::PickMode: {
      // Indexed by the raw action value, which is also cast to Mode, so the order of the names has
      // to follow the numbering of LobbyMode. A value of 4 or more gets an empty caption instead
      // of a read past the table.
      static constexpr std::string_view names[4] = {"2V2", "DUEL", "PAYLOAD", "DEATHMATCH"};
      const auto m = static_cast<Mode>(a.value);
      const Tone tone = m == c.mode ? Tone::Teal : (c.you_lead ? Tone::Warm : Tone::Dim);
      return {a.value < 4 ? names[a.value] : std::string_view(), tone};
    }
    case ActionKind::StartMatch: return {"START", c.can_start ? Tone::Warm : Tone::Dim};
    case ActionKind::LeaveLobby: return {"LEAVE LOBBY", Tone::Red};
    case ActionKind::RemoveMember: return {"REMOVE", Tone::Red};
    default: return {"", Tone::Warm};
  }
}

CardText hint(Action a, const LobbyCard& c) {
  switch (a.kind) {
    case ActionKind::ToggleReady:
      return {c.ready ? "YOU'RE SET  /  PRESS TO WAIT" : "PRESS WHEN YOU'RE SET", Tone::Pale};
    case ActionKind::PreferRole: return {a.value == 1 ? "THE PILOT" : "THE SNIPER", Tone::Pale};
    case ActionKind::PickMode: {
      static constexpr std::string_view hints[4] = {"2 TO 4 PLAYERS", "2 PLAYERS", "2 PLAYERS", "1 TO 4 PLAYERS"};
      const auto m = static_cast<Mode>(a.value);
      // A misfit wins over everything else: with three players fits(Duel, 3) is false, so the DUEL
      // hint is Amber for leader and guests alike. When the count does fit, the hint is Pale for
      // the current mode or for the leader and Dim otherwise.
      const Tone tone = !fits(m, occupied(c)) ? Tone::Amber : (m == c.mode || c.you_lead ? Tone::Pale : Tone::Dim);
      return {a.value < 4 ? hints[a.value] : std::string_view(), tone};
    }
    case ActionKind::StartMatch:
      if (c.can_start) return {"EVERYONE IS READY", Tone::Pale};
      if (c.you_lead) return {c.start_note, Tone::Amber};
      // CardText holds only a view, so the joined words need storage that outlives this call; a
      // local string would be gone on return. The next START hint on the same thread overwrites
      // it, so a caller has to use the text before asking again.
      thread_local std::string starts;
      starts.assign(c.leader);
      starts.append(" STARTS");
      return {starts, Tone::Dim};
    default: return {"", Tone::Pale};
  }
}

}  // namespace

// Depends on nothing but the tag and the card. The slot means a member slot for the member kinds
// and a character position for CodeCell. The member pointer is null for an empty slot, so each
// case that reads it tests it first.
CardText card_text(const LobbyText& k, const LobbyCard& c) {
  using K = LobbyText::Kind;
  const CardMember* m = member(c, k.slot);
  switch (k.kind) {
    case K::Code: return {c.code, Tone::Warm};
    case K::Headline: return {c.headline, Tone::Teal};
    case K::Detail: return {c.detail, Tone::Pale};
    case K::Notice: return {c.notice, Tone::Warm};
    case K::PickHint: return {c.you_lead ? "YOU PICK" : "THE LEADER PICKS", Tone::Pale};
    case K::Plan: {
      // The local player's own slot decides, and the search stops there. Only the last word of the
      // seat counts; a seat with another ending, or a card where no slot is marked as you, leaves
      // the line blank.
      for (const auto& slot : c.members) {
        if (!slot || !slot->you) continue;
        if (slot->seat.size() >= 5 && ends_with(slot->seat, "DRONE")) return {"PLAN  /  DRONE", Tone::Pale};
        if (slot->seat.size() >= 5 && ends_with(slot->seat, "RIFLE")) return {"PLAN  /  RIFLE", Tone::Pale};
        return {"", Tone::Pale};
      }
      return {"", Tone::Pale};
    }
    case K::CodeCell: {
      // With the entry K7, cells 0 and 1 show K and 7 while cells 2 and 3 show dashes.
      const std::string_view ch = code_char(c.entry, k.slot);
      if (ch.empty()) return {"-", Tone::Dim};
      return {ch, Tone::Warm};
    }
    case K::ChipCaption: return caption(k.action, c);
    case K::ChipHint: return hint(k.action, c);
    case K::MemberLeader: return {m && m->leads ? "LEADER" : "", Tone::Teal};
    case K::MemberYou: return {m && m->you ? "YOU" : "", Tone::Warm};
    case K::MemberName: return m ? CardText{m->name, Tone::Warm} : CardText{"OPEN", Tone::Dim};
    // An empty slot would read NOT READY here; it is not seen because update_lobby_card hides the
    // ReadyBadge node around this text for such a slot.
    case K::MemberReady: return m && m->ready ? CardText{"READY", Tone::Warm} : CardText{"NOT READY", Tone::Pale};
    case K::MemberSeat:
      return m ? CardText{m->seat, Tone::Pale} : CardText{"WAITING FOR A FRIEND", Tone::Dim};
  }
  return {};
}

namespace {

void spawn_card(ecs::ChildBuilder& b, LobbyText kind, float size, bool wrap) {
  // Only the tone may be taken from this result. The default card is a temporary that ends with
  // the statement, so a view into its strings would be dangling afterwards.
  const CardText first = card_text(kind, LobbyCard{});
  b.spawn(Node{}, text("", size, tone_color(first.tone), ui_text::Justify::Left, wrap), kind);
}

// For words that never change: without a LobbyText tag the update does not find them.
void spawn_label(ecs::ChildBuilder& b, std::string_view words, float size, Color color) {
  b.spawn(Node{}, text(words, size, color, ui_text::Justify::Left, false));
}

// Leaves the action at its default, so it suits every kind except the two chip kinds, whose tags
// spawn_chip builds itself.
LobbyText of(LobbyText::Kind kind, std::uint8_t slot = 0) { return {kind, slot, {}}; }

Style lobby_box(Style s) {
  // The style is a copy, so the caller's own stays as it was, but a border width the caller had
  // set is replaced.
  s.border = all(px(1));
  return s;
}

// Returns the entity so that the caller can go on to add a tag or children, as member_card does.
ecs::EntityCommands spawn_box(ecs::ChildBuilder& b, Style s) {
  return b.spawn(Node{lobby_box(s)}, Background{box_fill()}, BorderColor{box_edge()}, CornerRadius{5});
}

void code_cell(ecs::ChildBuilder& b, std::uint8_t i) {
  Style s;
  s.width = px(44);
  s.height = px(48);
  s.border = all(px(1));
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  b.spawn(Node{s}, Background{rgba(0.03f, 0.05f, 0.06f, 0.6f)}, BorderColor{rgba(0.25f, 0.40f, 0.40f, 0.45f)},
          CornerRadius{4}, LobbyNode{LobbyNode::Kind::CodeCell, i, false})
      .with_children([&](ecs::ChildBuilder& c) { spawn_card(c, of(LobbyText::Kind::CodeCell, i), 28, false); });
}

void entry_panel(ecs::ChildBuilder& b) {
  Style view;
  view.width = pct(100);
  view.row_gap = px(10);
  view.direction = Direction::Column;
  // The false flag makes this the panel for a player outside a lobby. It is spawned visible, in
  // contrast to room_panel.
  b.spawn(Node{view}, LobbyNode{LobbyNode::Kind::Panel, 0, false}).with_children([](ecs::ChildBuilder& v) {
    Style row;
    row.width = pct(100);
    row.column_gap = px(12);
    row.align_items = Align::Stretch;
    v.spawn(Node{row}).with_children([](ecs::ChildBuilder& r) {
      Style box;
      box.height = px(196);
      box.min_width = px(0);
      box.padding = all(px(12));
      // Zero basis, zero minimum width and equal grow let the two boxes share the row evenly,
      // whatever the length of their texts.
      box.basis = px(0);
      box.row_gap = px(6);
      box.grow = 1;
      box.clip = true;
      box.direction = Direction::Column;
      Style holder;
      // The auto margin takes up the height that the labels leave in the fixed 196 px box.
      holder.margin = {px(0), px(0), auto_val(), px(0)};
      spawn_box(r, box).with_children([&](ecs::ChildBuilder& c) {
        spawn_label(c, "CREATE", 24, ink());
        spawn_label(c, "YOU LEAD  /  SHARE THE CODE", 11, muted());
        spawn_label(c, "FRIENDS JOIN WITH IT, UP TO 4 OF YOU", 11, muted());
        c.spawn(Node{holder}).with_children([](ecs::ChildBuilder& h) {
          spawn_chip(h, act(ActionKind::CreateLobby), 16, false, 44, 1);
        });
      });
      spawn_box(r, box).with_children([&](ecs::ChildBuilder& c) {
        spawn_label(c, "JOIN", 24, ink());
        spawn_label(c, "TYPE A FRIEND'S 4-CHARACTER CODE", 11, muted());
        Style cells;
        cells.margin.top = cells.margin.bottom = px(4);
        cells.column_gap = px(8);
        c.spawn(Node{cells}).with_children([](ecs::ChildBuilder& cs) {
          for (std::uint8_t i = 0; i < 4; ++i) code_cell(cs, i);
        });
        c.spawn(Node{holder}).with_children([](ecs::ChildBuilder& h) {
          spawn_chip(h, act(ActionKind::JoinLobby), 16, false, 44, 1);
        });
      });
    });
    // The notice has its text only in this panel, so it disappears together with the panel once
    // the player is in a lobby.
    spawn_card(v, of(LobbyText::Kind::Notice), 12, true);
  });
}

// A card exists for every slot, filled or not. An empty one reads OPEN and WAITING FOR A FRIEND,
// so players coming and going change texts and visibility but never the tree.
void member_card(ecs::ChildBuilder& b, std::uint8_t slot) {
  Style s;
  s.min_width = px(0);
  s.min_height = px(100);
  s.padding = all(px(10));
  s.basis = px(0);
  s.row_gap = px(4);
  s.grow = 1;
  s.clip = true;
  s.direction = Direction::Column;
  spawn_box(b, s).insert(LobbyNode{LobbyNode::Kind::MemberCard, slot, false}).with_children([&](ecs::ChildBuilder& c) {
    Style tags;
    tags.width = pct(100);
    // Holds the row open when neither LEADER nor YOU has text, so the name below does not move up.
    tags.min_height = px(12);
    tags.justify = Justify::SpaceBetween;
    c.spawn(Node{tags}).with_children([&](ecs::ChildBuilder& t) {
      spawn_card(t, of(LobbyText::Kind::MemberLeader, slot), 10, false);
      spawn_card(t, of(LobbyText::Kind::MemberYou, slot), 10, false);
    });
    spawn_card(c, of(LobbyText::Kind::MemberName, slot), 18, false);
    Style badge;
    badge.padding = sides(px(8), px(2));
    badge.border = all(px(1));
    badge.align_self = Align::Start;
    c.spawn(Node{badge}, Background{render::kTransparent}, BorderColor{rgba(0.25f, 0.40f, 0.40f, 0.45f)},
            CornerRadius{3}, LobbyNode{LobbyNode::Kind::ReadyBadge, slot, false})
        .with_children([&](ecs::ChildBuilder& r) { spawn_card(r, of(LobbyText::Kind::MemberReady, slot), 11, false); });
    spawn_card(c, of(LobbyText::Kind::MemberSeat, slot), 10, false);
    Style remove;
    remove.margin = {px(0), px(0), auto_val(), px(0)};
    remove.display = ui_layout::Display::None;
    // The chip sits in a tagged holder because spawn_chip returns nothing to attach a LobbyNode
    // to; hiding the holder hides the chip. It starts hidden until the update finds a leader
    // looking at somebody else's card.
    c.spawn(Node{remove}, LobbyNode{LobbyNode::Kind::RemoveSlot, slot, false}).with_children([&](ecs::ChildBuilder& h) {
      spawn_chip(h, act(ActionKind::RemoveMember, slot), 10, false, 20, 1);
    });
  });
}

void choice_row(ecs::ChildBuilder& b, std::string_view title, bool prefer) {
  Style row;
  row.width = pct(100);
  row.column_gap = px(8);
  row.align_items = Align::Center;
  ecs::EntityCommands r = b.spawn(Node{row});
  // Only the PREFER row is tagged, which lets the update hide it outside TwoVsTwo. The MODE row
  // stays as long as its panel does.
  if (prefer) r.insert(LobbyNode{LobbyNode::Kind::PreferRow, 0, false});
  r.with_children([&](ecs::ChildBuilder& c) {
    Style col;
    col.width = px(120);
    col.row_gap = px(2);
    col.shrink = 0;
    col.direction = Direction::Column;
    c.spawn(Node{col}).with_children([&](ecs::ChildBuilder& t) {
      spawn_label(t, title, 13, ink());
      spawn_card(t, of(prefer ? LobbyText::Kind::Plan : LobbyText::Kind::PickHint), 10, false);
    });
    Style chips;
    chips.min_width = px(0);
    chips.column_gap = px(8);
    chips.grow = 1;
    c.spawn(Node{chips}).with_children([&](ecs::ChildBuilder& ch) {
      if (prefer) {
        spawn_chip(ch, act(ActionKind::PreferRole, 0), 15, true, 46, 1);
        spawn_chip(ch, act(ActionKind::PreferRole, 1), 15, true, 46, 1);
      } else {
        // Crossload is left out, so no chip offers it, although caption and hint have table
        // entries for it.
        for (const Mode m : {Mode::TwoVsTwo, Mode::Duel, Mode::Deathmatch}) {
          spawn_chip(ch, act(ActionKind::PickMode, static_cast<std::uint8_t>(m)), 15, true, 46, 1);
        }
      }
    });
  });
}

void room_panel(ecs::ChildBuilder& b) {
  Style view;
  view.width = pct(100);
  view.row_gap = px(10);
  view.direction = Direction::Column;
  // Starts hidden so that the two panels are not both on show before the first update.
  view.display = ui_layout::Display::None;
  b.spawn(Node{view}, LobbyNode{LobbyNode::Kind::Panel, 0, true}).with_children([](ecs::ChildBuilder& v) {
    Style header;
    header.width = pct(100);
    header.column_gap = px(16);
    header.align_items = Align::Center;
    v.spawn(Node{header}).with_children([](ecs::ChildBuilder& h) {
      Style code;
      code.min_width = px(0);
      code.padding = sides(px(14), px(8));
      code.clip = true;
      code.direction = Direction::Column;
      spawn_box(h, code).with_children([](ecs::ChildBuilder& c) {
        spawn_label(c, "LOBBY CODE", 10, muted());
        spawn_card(c, of(LobbyText::Kind::Code), 34, false);
      });
      Style titles;
      titles.min_width = px(0);
      titles.row_gap = px(4);
      titles.grow = 1;
      titles.direction = Direction::Column;
      h.spawn(Node{titles}).with_children([](ecs::ChildBuilder& t) {
        spawn_card(t, of(LobbyText::Kind::Headline), 17, true);
        spawn_card(t, of(LobbyText::Kind::Detail), 11, true);
      });
    });
    Style members;
    members.width = pct(100);
    members.column_gap = px(10);
    v.spawn(Node{members}).with_children([](ecs::ChildBuilder& m) {
      for (std::uint8_t i = 0; i < 4; ++i) member_card(m, i);
    });
    choice_row(v, "MODE", false);
    choice_row(v, "PREFER", true);
    Style buttons;
    buttons.width = pct(100);
    buttons.margin.top = px(4);
    buttons.column_gap = px(10);
    v.spawn(Node{buttons}).with_children([](ecs::ChildBuilder& r) {
      // The last argument is the share of the row. The shares add up to 3.4, so in a row of 1000
      // px with two gaps of 10 px READY gets about 404 px, START 346 and LEAVE LOBBY 231.
      spawn_chip(r, act(ActionKind::ToggleReady), 17, true, 54, 1.4f);
      spawn_chip(r, act(ActionKind::StartMatch), 17, true, 54, 1.2f);
      spawn_chip(r, act(ActionKind::LeaveLobby), 15, false, 54, 0.8f);
    });
  });
}

}  // namespace

// The action is stored on the button and again in the tags of its caption and hint, so the words
// are worked out from the same action that the press carries.
void spawn_chip(ecs::ChildBuilder& b, Action action, float caption_size, bool with_hint, float height, float grow) {
  Style s;
  s.height = px(height);
  s.min_width = px(0);
  s.border = all(px(1));
  s.basis = px(0);
  s.row_gap = px(2);
  s.grow = grow;
  s.clip = true;
  s.direction = Direction::Column;
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  b.spawn(Node{s}, ui_layout::Button{}, ui_layout::Interact{}, action, LobbyChip{}, Background{box_fill()},
          BorderColor{box_edge()}, CornerRadius{5})
      .with_children([&](ecs::ChildBuilder& c) {
        spawn_card(c, {LobbyText::Kind::ChipCaption, 0, action}, caption_size, false);
        if (with_hint) spawn_card(c, {LobbyText::Kind::ChipHint, 0, action}, 10, false);
      });
}

void spawn_lobby_page(ecs::ChildBuilder& b) {
  Style s;
  s.width = pct(100);
  s.margin.top = px(2);
  s.direction = Direction::Column;
  b.spawn(Node{s}, OnScreens{screen_bit(MenuScreen::Lobby)}).with_children([](ecs::ChildBuilder& pg) {
    entry_panel(pg);
    room_panel(pg);
  });
}

// Does nothing when a resource is missing or another screen is up, so the tagged texts then keep
// their last state and catch up on the first update back on the lobby screen.
void update_lobby_card(ecs::World& world) {
  const MenuScreenState* screen = world.get_resource<MenuScreenState>();
  const UiState* state = world.get_resource<UiState>();
  if (!screen || !state || screen->screen != MenuScreen::Lobby) return;
  const LobbyCard& card = state->lobby;
  world.query<const LobbyText, ui_layout::Text>().each([&](const LobbyText& kind, ecs::Mut<ui_layout::Text> t) {
    const CardText want = card_text(kind, card);
    set_text_if_changed(t, want.text);
    const Color color = tone_color(want.tone);
    // Reads first and writes only on a difference, so a text whose colour is right is left
    // untouched.
    if (!(t.get().color == color)) t->color = color;
  });
  world.query<const LobbyNode, ui_layout::Node>().each([&](const LobbyNode& n, ecs::Mut<ui_layout::Node> node) {
    using K = LobbyNode::Kind;
    // Stays empty for kinds without a rule, such as CodeCell and MemberCard, whose display is then
    // left alone.
    std::optional<bool> shown;
    switch (n.kind) {
      // One panel carries true and the other false, so exactly one of them matches in_lobby.
      case K::Panel: shown = card.in_lobby == n.flag; break;
      case K::PreferRow: shown = card.mode == Mode::TwoVsTwo; break;
      case K::RemoveSlot: {
        const CardMember* m = n.slot < 4 && card.members[n.slot] ? &*card.members[n.slot] : nullptr;
        // A leader gets no REMOVE chip on their own card, nor on an empty one.
        shown = card.you_lead && m && !m->you;
        break;
      }
      case K::ReadyBadge: shown = n.slot < 4 && card.members[n.slot].has_value(); break;
      default: break;
    }
    if (!shown) return;
    // Showing a node always means Flex, so a node that needs another display, such as Grid, must
    // not carry a tag that has a rule here.
    const ui_layout::Display d = *shown ? ui_layout::Display::Flex : ui_layout::Display::None;
    if (node.get().style.display != d) node->style.display = d;
  });
}

}  // namespace ui::lobby_card

namespace ui {

// Brings the page into namespace ui, where menu_children calls it without the nested name.
void spawn_lobby_page(ecs::ChildBuilder& b) { lobby_card::spawn_lobby_page(b); }

}  // namespace ui
