/*
 * Takes peers out of the room, tells clients what happened to their seat, and builds the roster
 * they are shown. Refusals, kicks and releases all end in remove_peer, which alone drops the list
 * entry and clears the state tied to the seat. Since that call reorders the peer list, callers
 * copy the address or the whole peer first if they still have to send to it. Advance records live
 * per seat rather than per peer, so they can be sent again until cleared or until the occupant is
 * removed.
 */
#include "net/network/room_server.h"

#include "base/actors/outfit.h"
#include "base/cargo/drone_skin.h"
#include "base/decals/catalogue.h"
#include "game/ladder/ladder.h"
#include "net/network/rifles.h"
#include "base/text/fold.h"

namespace network {

namespace {

constexpr double KICK_BLOCK_SECONDS = 15.0;
constexpr double PILOT_COOLDOWN_SECONDS = 10.0;
constexpr std::string_view PARKED = "parked";

// Seats 2 and 3 count as pilots only in the pilot kinds; in other rooms the same seat number
// yields a plain Left.
SeatEvent left_event(const RoomServer& room, std::uint64_t seat) {
  SeatEvent event;
  event.kind = pilot_kind(room) && seat >= 2 ? SeatEvent::Kind::PilotLeft : SeatEvent::Kind::Left;
  event.seat = seat;
  return event;
}

void send_goodbye(const RoomServer& room, const RoomPeer& peer) {
  send_message(room.socket, peer.addr, Goodbye{peer.token});
}

}  // namespace

// Removal swaps the last peer into the gap, so list order is not kept and any index or pointer
// into the list is stale afterwards. With four peers, removing index 1 puts the former index 3
// there. Spectators yield no event.
std::optional<SeatEvent> remove_peer(RoomServer& room, std::size_t index, Removal why, const Instant& now) {
  if (index >= room.peers.size()) return std::nullopt;
  const RoomPeer peer = std::move(room.peers[index]);
  if (index + 1 != room.peers.size()) room.peers[index] = std::move(room.peers.back());
  room.peers.pop_back();
  // Without this reset the next occupant of the seat would be sent the previous one's advance by
  // send_advances.
  if (peer.seat < 4) room.seat_advance[peer.seat].reset();
  if (peer.spectator) return std::nullopt;
  if (peer.seat < 2) {
    room.pilot_locked[peer.seat] = false;
    room.echo_ahead[peer.seat].reset();
  }
  if (peer.seat < 4) room.departed_names[peer.seat] = peer_identity(peer).name;
  if (peer.seat == 2 || peer.seat == 3) {
    // A goodbye always starts the cooldown. After silence or a refusal it is skipped only for an
    // unclaimed pilot on an upper floor.
    const bool cooldown = why == Removal::Goodbye || !room.upper_floor || claimed(peer);
    if (cooldown) room.pilot_cooldown[peer.seat - 2] = add_seconds(now, PILOT_COOLDOWN_SECONDS);
  }
  return left_event(room, peer.seat);
}

void send_welcome(const RoomServer& room, const Address& address, std::uint64_t seat, std::string_view token,
                  const Identity& identity) {
  Welcome welcome;
  welcome.human_drone = is_four_seat(room);
  welcome.id = seat;
  welcome.token = std::string(token);
  welcome.map = room.map;
  welcome.name = identity.name;
  welcome.points = static_cast<std::uint32_t>(identity.points);
  welcome.rung = identity.rung;
  welcome.pass_until = identity.pass_until;
  // Standing goes out for the payload and two-against-two ladders only; a duel peer that has one
  // gets a welcome without it.
  if ((room.kind == KIND_PAYLOAD || room.kind == KIND_2V2) && identity.standing) welcome.standing = identity.standing;
  send_message(room.socket, address, welcome);
}

void welcome_peer(const RoomServer& room, const RoomPeer& peer, const Identity& identity) {
  send_welcome(room, peer.addr, peer.seat, peer.token, identity);
}

bool resend_welcome(const RoomServer& room, std::uint64_t seat) {
  for (const RoomPeer& p : room.peers) {
    if (p.seat == seat) {
      welcome_peer(room, p, peer_identity(p));
      return true;
    }
  }
  return false;
}

// The error goes out before the removal because the address is read from the list entry;
// afterwards the index may name another peer.
std::optional<SeatEvent> refuse_seat(RoomServer& room, std::size_t index, std::string_view code) {
  if (index >= room.peers.size()) return std::nullopt;
  send_message(room.socket, room.peers[index].addr, Error{std::string(code)});
  return remove_peer(room, index, Removal::Refusal, monotonic_now());
}

std::optional<SeatEvent> kick_seat(RoomServer& room, std::uint64_t seat, std::string_view code) {
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < room.peers.size(); ++i) {
    if (!room.peers[i].spectator && room.peers[i].seat == seat) {
      index = i;
      break;
    }
  }
  if (!index) return std::nullopt;
  const Instant now = monotonic_now();
  // Expired blocks are swept on each kick, which keeps old addresses from piling up in the map.
  std::erase_if(room.blocked, [&](const auto& entry) { return !before(now, entry.second); });
  const Address address = room.peers[*index].addr;
  room.blocked[address] = add_seconds(now, KICK_BLOCK_SECONDS);
  auto event = refuse_seat(room, *index, code);
  // refuse_seat has already sent this error once; over UDP the second copy still arrives if the
  // first is lost. It uses the copied address, as the peer is gone by now.
  send_message(room.socket, address, Error{std::string(code)});
  return event;
}

// Returns false when no peer holds the seat. Spectators match too, unlike in kick_seat, and the
// address is not blocked.
bool remove_client(RoomServer& room, std::uint64_t seat) {
  for (std::size_t i = 0; i < room.peers.size(); ++i) {
    if (room.peers[i].seat != seat) continue;
    const RoomPeer peer = room.peers[i];
    remove_peer(room, i, Removal::Refusal, monotonic_now());
    send_goodbye(room, peer);
    return true;
  }
  return false;
}

std::array<bool, 4> release_all_seats(RoomServer& room) {
  std::array<bool, 4> freed{};
  // Walking down is what makes removal safe here: the peer swapped into slot i comes from a higher
  // index, so it was already visited and is a spectator being kept. Walking up would skip it.
  for (std::size_t i = room.peers.size(); i-- > 0;) {
    if (room.peers[i].spectator) continue;
    const RoomPeer peer = room.peers[i];
    remove_peer(room, i, Removal::Refusal, monotonic_now());
    send_goodbye(room, peer);
    if (peer.seat < 4) freed[peer.seat] = true;
  }
  return freed;
}

// Returns 2 when nothing was changed (empty name or ticket, no confirmed player in the seat, or
// another name there), 1 when the player was sent the parked advance but stays seated, and 0 when
// it was also removed as the only player. Names compare without regard to ASCII case.
int kick_by_name(RoomServer& room, std::uint64_t seat, std::string_view name, std::string_view ticket) {
  if (name.empty() || ticket.empty()) return 2;
  RoomPeer* peer = nullptr;
  for (RoomPeer& p : room.peers) {
    if (p.confirmed && !p.spectator && p.seat == seat) {
      peer = &p;
      break;
    }
  }
  if (peer == nullptr || text::ascii_lower(peer_identity(*peer).name) != text::ascii_lower(name)) return 2;
  peer->ticket = std::string(ticket);
  const std::size_t players = count_players(room);
  const std::uint8_t tier = room.kind <= KIND_2V2 ? ladder::first_floor(static_cast<Pyramid>(room.kind)) : 1;
  // The stored record lets send_advances repeat the message while the player stays; if the player
  // is removed below, remove_peer clears it again.
  if (seat < 4) room.seat_advance[seat] = AdvanceRecord{std::string(PARKED), std::string(ticket), tier, 0, 0};
  send_message(room.socket, peer->addr, Advance{std::string(PARKED), tier, std::string(ticket), 0, 0});
  if (players == 1) {
    remove_client(room, seat);
    return 0;
  }
  return 1;
}

void clear_advances(RoomServer& room) {
  for (auto& record : room.seat_advance) record.reset();
}

// A seat of 4 or more is ignored silently, as the table has four entries.
void set_seat_advance(RoomServer& room, std::uint64_t seat, AdvanceRecord record) {
  if (seat < 4) room.seat_advance[seat] = std::move(record);
}

std::string advance_ticket(const RoomServer& room, std::uint64_t seat) {
  if (seat >= 4 || !room.seat_advance[seat]) return {};
  return room.seat_advance[seat]->ticket;
}

void send_advances(const RoomServer& room) {
  for (const RoomPeer& p : room.peers) {
    if (!p.confirmed || p.seat >= 4 || !room.seat_advance[p.seat]) continue;
    const AdvanceRecord& r = *room.seat_advance[p.seat];
    send_message(room.socket, p.addr, Advance{r.outcome, r.tier, r.ticket, r.floor_full, r.promote_at});
  }
}

void set_roster_override(RoomServer& room, std::optional<RosterOverride> roster) { room.roster_override = std::move(roster); }

// A king is kept only on a ladder's first or top floor; elsewhere the call clears both name and
// streak.
void set_king(RoomServer& room, std::string_view name, std::uint32_t streak) {
  const bool keeps_king = room.ladder && (room.floor == ladder::first_floor(static_cast<Pyramid>(room.kind)) ||
                                          room.floor == ladder::TOP_FLOOR);
  room.king_name = keeps_king ? std::string(name) : std::string();
  room.king_streak = keeps_king ? streak : 0;
}

Roster build_roster(const RoomServer& room) {
  Roster roster;
  bool anyone = false;
  for (const RoomPeer& p : room.peers) {
    if (!p.spectator && (!pilot_kind(room) || p.seat < 2)) anyone = true;
  }
  // The override applies only while no player is seated. In pilot kinds, seats 2 and 3 don't
  // count, so a room holding only pilots still shows it.
  if (room.roster_override && !anyone) {
    const RosterOverride& o = *room.roster_override;
    for (std::size_t s = 0; s < 2; ++s) {
      roster.names[s] = o.names[s];
      // The modulo keeps an out-of-range skin number inside the name table.
      roster.drone_skins[s] = std::string(cargo::DRONE_SKIN_NAMES[o.drone_skins[s] % cargo::DRONE_SKIN_COUNT]);
      roster.outfits[s] = std::string(actors::outfit::OUTFIT_NAMES[o.outfits[s] % actors::outfit::OUTFIT_COUNT]);
      roster.rifles[s] = std::string(rifle_slug(DEFAULT_RIFLE));
    }
    return roster;
  }
  roster.names = duel_seat_names(room);
  std::array<std::uint8_t, 2> skins{};
  std::array<std::uint8_t, 2> rifles{DEFAULT_RIFLE, DEFAULT_RIFLE};
  std::array<std::optional<std::uint16_t>, 2> decals;
  std::array<std::optional<std::uint8_t>, 2> outfits;
  auto first_in = [&](std::uint64_t seat) -> const RoomPeer* {
    for (const RoomPeer& p : room.peers) {
      if (!p.spectator && p.seat == seat) return &p;
    }
    return nullptr;
  };
  for (std::uint64_t s = 0; s < 2; ++s) {
    if (const RoomPeer* p = first_in(s)) {
      skins[s] = p->drone_skin;
      rifles[s] = p->rifle;
      decals[s] = p->decal;
      // An unclaimed player on an upper floor leaves the outfit unset, so one is picked for it
      // below.
      if (!room.upper_floor || claimed(*p)) outfits[s] = p->outfit;
    }
    if (room.four_seat) {
      // In four-seat rooms the pilot's skin replaces the sniper's: seat 2 pairs with seat 0, seat
      // 3 with seat 1.
      if (const RoomPeer* pilot = first_in(s + 2)) skins[s] = pilot->drone_skin;
    }
  }
  // With no outfit set the seats show 0 and 1. With one set, the other seat takes the next number,
  // wrapping to 0 after the last, so the two differ. Two set outfits are shown as they are, even
  // if equal.
  std::array<std::uint8_t, 2> shown{0, 1};
  if (outfits[0] && outfits[1]) shown = {*outfits[0], *outfits[1]};
  else if (outfits[0]) shown = {*outfits[0], static_cast<std::uint8_t>((*outfits[0] + 1) % actors::outfit::OUTFIT_COUNT)};
  else if (outfits[1]) shown = {static_cast<std::uint8_t>((*outfits[1] + 1) % actors::outfit::OUTFIT_COUNT), *outfits[1]};
  for (std::size_t s = 0; s < 2; ++s) {
    roster.drone_skins[s] = std::string(cargo::DRONE_SKIN_NAMES[skins[s] % cargo::DRONE_SKIN_COUNT]);
    roster.outfits[s] = std::string(actors::outfit::OUTFIT_NAMES[shown[s] % actors::outfit::OUTFIT_COUNT]);
    roster.decals[s] = std::string(decals::roster_name(decals[s]));
    roster.rifles[s] = std::string(rifle_slug(rifles[s]));
  }
  return roster;
}

// Encodes once and sends the same text to each confirmed peer, spectators included; if encoding
// fails, nobody gets a roster.
void broadcast_roster(const RoomServer& room) {
  const Roster roster = build_roster(room);
  const auto text = encode_datagram(roster);
  if (!text) return;
  for (const RoomPeer& p : room.peers) {
    if (p.confirmed) send_text(room.socket, p.addr, *text);
  }
}

}  // namespace network
