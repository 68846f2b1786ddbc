#include "client/menu/browser.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "client/play/helpers.h"
#include "game/ladder/ladder.h"

namespace menu {

using ui::ActionKind;
using ui::MenuScreen;

namespace {

void end_join(MenuContext& c, std::string text) {
  c.flow.pending_connect.reset();
  c.controls.status_line = std::move(text);
  c.screen = MenuScreen::Servers;
}

}  // namespace

bool apply_browser_action(MenuContext& c, ui::Action action, FrameFlags& flags) {
  switch (action.kind) {
    case ActionKind::CycleSeat: {
      const std::uint8_t seats = c.flow.four_seats ? 4 : 2;
      if (!c.flow.seat_choice) c.flow.seat_choice = 0;
      else if (*c.flow.seat_choice + 1 < seats) c.flow.seat_choice = static_cast<std::uint8_t>(*c.flow.seat_choice + 1);
      else c.flow.seat_choice.reset();
      return true;
    }
    case ActionKind::Connect: flags.connect = true; return true;
    case ActionKind::PrevServer:
    case ActionKind::NextServer:
      if (c.screen != MenuScreen::Servers || !c.servers || c.servers->entries.empty()) return true;
      {
        const std::size_t n = c.servers->entries.size();
        const std::size_t at = c.servers->selected < n ? c.servers->selected : 0;
        c.servers->selected = action.kind == ActionKind::NextServer ? (at + 1) % n : (at + n - 1) % n;
      }
      c.controls.status_line.clear();
      return true;
    case ActionKind::BrowserTab: c.flow.browser_tab = std::min<std::uint8_t>(action.value, 2); return true;
    default: return false;
  }
}

void connect_to_server(MenuContext& c, std::size_t index) {
  if (!c.servers || index >= c.servers->entries.size()) return;
  const servers::ServerEntry& entry = c.servers->entries[index];
  const LadderSlot slot = ladder::room_of_port(entry.port);
  if (slot.pyramid < 3 && ladder::above_first_floor(static_cast<Pyramid>(slot.pyramid), slot.floor)) {
    c.controls.status_line = "WIN TO REACH THIS TIER";
    return;
  }
  const std::string address = entry.host + ":" + std::to_string(entry.port);
  network::NetResult<network::RoomClient> joined = network::connect_default(
      address, static_cast<std::uint8_t>(c.settings.drone_skin), c.settings.player_name, c.settings.player_secret);
  if (!network::ok(joined)) {
    std::fprintf(stderr, "Could not connect: %s\n", std::get<network::NetError>(joined).message().c_str());
    end_join(c, "COULD NOT REACH HOST");
    return;
  }
  network::RoomClient room = std::move(std::get<network::RoomClient>(joined));
  room.outfit = static_cast<std::uint8_t>(c.settings.outfit);
  room.rifle = static_cast<std::uint8_t>(c.settings.rifle_model);
  if (c.settings.decal) room.decal = static_cast<std::uint16_t>(*c.settings.decal);
  if (c.flow.seat_choice) room.requested_seat = *c.flow.seat_choice;
  c.flow.pending_connect = PendingJoin{std::move(room), index, c.now};
  c.controls.status_line = "CONNECTING  /  " + entry.name;
  c.screen = MenuScreen::Connecting;
}

void follow_join(MenuContext& c) {
  if (!c.flow.pending_connect) return;
  PendingJoin& join = *c.flow.pending_connect;
  network::poll_client(join.client);
  if (join.client.status == "connected") {
    network::RoomClient room = std::move(join.client);
    c.flow.pending_connect.reset();
    c.view.seat = room.my_seat ? *room.my_seat % 2 : 0;
    c.view.piloting = room.human_drone && room.my_seat && *room.my_seat >= 2;
    c.controls.room = std::move(room);
    c.feedback = Feedback{};
    c.controls.status_line.clear();
    c.view.menu_open = false;
    c.screen = MenuScreen::Pause;
    return;
  }
  // Seam: a room-full refusal on an entry floor retries another room of the floor once the room watch
  // feeds the browser; until then it ends the attempt like any other refusal.
  if (std::optional<std::string> text = play::room_status_text(join.client.status); text && !text->empty()) {
    end_join(c, *text);
    return;
  }
  if (c.now - join.started > JOIN_TIMEOUT) end_join(c, "TIMED OUT");
}

std::uint16_t deathmatch_port(const char* value) {
  if (!value) return DEFAULT_DEATHMATCH_PORT;
  std::string_view text(value);
  if (text.starts_with('+')) text.remove_prefix(1);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Port 0 would send to nowhere: it counts as unset.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() || port == 0 || port > 65535)
    return DEFAULT_DEATHMATCH_PORT;
  return static_cast<std::uint16_t>(port);
}

}  // namespace menu
