#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client/ui/widgets.h"

// The lobby page's view model: which texts and nodes follow the lobby, and what they show.
namespace ui::lobby_card {

struct LobbyText {
  enum class Kind : std::uint8_t {
    Code, Headline, Detail, Notice, PickHint, Plan, CodeCell, ChipCaption, ChipHint,
    MemberLeader, MemberYou, MemberName, MemberReady, MemberSeat
  };
  Kind kind = Kind::Code;
  std::uint8_t slot = 0;  // position or member slot
  Action action;          // chip kinds
};

struct LobbyNode {
  enum class Kind : std::uint8_t { Panel, PreferRow, CodeCell, MemberCard, ReadyBadge, RemoveSlot };
  Kind kind = Kind::Panel;
  std::uint8_t slot = 0;
  bool flag = false;  // Panel: the in-lobby value it shows for
};

enum class Tone : std::uint8_t { Warm, Teal, Pale, Dim, Amber, Red };
Color tone_color(Tone tone);

// A constant, a view of the card state's own text, or (the START hint) of a per-thread scratch text: valid
// until the state changes or the next call.
struct CardText {
  std::string_view text;
  Tone tone = Tone::Warm;
  bool operator==(const CardText&) const = default;
};

// The text and tone of one lobby text over the card state.
CardText card_text(const LobbyText& kind, const LobbyCard& card);

void spawn_lobby_page(ecs::ChildBuilder& b);
void spawn_chip(ecs::ChildBuilder& b, Action action, float caption_size, bool hint, float height, float grow);

// While the lobby screen shows: fills every lobby text, shows one of the two views and the nodes that
// follow the lobby.
void update_lobby_card(ecs::World& world);

}  // namespace ui::lobby_card
