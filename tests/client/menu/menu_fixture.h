#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

#include "client/menu/actions.h"
#include "game/maps/assembly.h"
#include "net/network/transport.h"

namespace menu {

// The menu's resources staged for one test, with a clock the test moves.
struct MenuFixture {
  ui::MenuScreen screen = ui::MenuScreen::Servers;
  ui::UiState ui;
  MenuFlow flow;
  Controls controls;
  ViewState view{0, false, true};
  Settings settings;
  preferences::PreferenceStore store;
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, false, MapId::Courtyard);
  Feedback feedback;
  Cues cues;
  servers::ServerList list;
  servers::RoomWatch watch;
  bool with_watch = false;
  float now = 0.0f;

  MenuContext context() {
    return MenuContext{screen, ui, flow, controls, view, settings, store, sim, arena, feedback, cues, &list, now,
                       with_watch ? &watch : nullptr};
  }
  FrameFlags press(ui::Action a) {
    MenuContext c = context();
    return run_actions(c, {a}, false);
  }
  // A watch whose last round answered for every listed room: `players` of `capacity` each.
  void set_watch(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& rooms) {
    watch.shared = std::make_shared<servers::WatchShared>();
    for (const auto& [players, capacity] : rooms) {
      network::StatusReply reply;
      reply.players = players;
      reply.capacity = capacity;
      watch.shared->statuses.push_back(reply);
    }
    watch.shared->probed = true;
    watch.shared->rounds = 1;
    with_watch = true;
  }
};

// A loopback UDP socket standing in for a room or the lobby service: it only listens.
struct Listener {
  network::UdpSocket socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  std::uint16_t port() const { return std::get<0>(network::local_address(socket)).port(); }
  network::Address address() const { return std::get<0>(network::local_address(socket)); }
  // The next datagram within the bound, or none.
  std::optional<std::string> next(int bound_ms = 5000) const {
    pollfd fd{socket.fd(), POLLIN, 0};
    if (::poll(&fd, 1, bound_ms) <= 0) return std::nullopt;
    std::array<char, 4096> buffer{};
    const auto got = network::receive(socket, buffer);
    if (!got) return std::nullopt;
    return std::string(buffer.data(), got->length);
  }
  // Reads datagrams until one contains `text`; false when none does within the bound.
  bool saw(const std::string& text, int bound_ms = 5000) const {
    for (int i = 0; i < 50; ++i) {
      const std::optional<std::string> d = next(bound_ms);
      if (!d) return false;
      if (d->find(text) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace menu
