#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "proto/network/messages.h"
#include "net/servers/server_list.h"

// The status watch of the listed servers: one detached worker that, while `active` is on, asks every
// listed room for its status and keeps the newest answers for the menus and the HUD.
namespace servers {

struct WatchShared {
  std::mutex lock;
  std::vector<std::optional<network::StatusReply>> statuses;  // one per server, list order
  bool probed = false;
  std::uint64_t rounds = 0;  // finished passes over the list: a reader that saw fewer has news
};

// One pyramid's rooms as the menu sums them up.
struct PyramidSummary {
  std::uint64_t waiting_rooms = 0;  // up rooms with exactly one human
  std::uint64_t players = 0;        // players of the up rooms
  std::uint64_t busy_rooms = 0;     // up rooms with more than one human
  Pyramid pyramid = Pyramid::Duel;
  bool operator==(const PyramidSummary&) const = default;
};

// One entry's status and whether the worker has finished its first pass over the list.
struct EntryStatus {
  std::optional<network::StatusReply> status;
  bool first_pass_done = false;
};

// The watch and the questions the menus and the HUD ask of it. Each question takes the server list
// entries and how many of them to look at, holds the lock for its whole run, and visits entries in list
// order; only entries within the status list can qualify. Plain rooms (no ladder port, no pyramid mode)
// count as duel floor 1 where a question says so.
struct RoomWatch {
  std::shared_ptr<WatchShared> shared;
  std::shared_ptr<std::atomic<bool>> active;

  std::vector<std::optional<network::StatusReply>> snapshot() const;
  EntryStatus entry_status(std::size_t index) const;
  // Per pyramid with a listed entry, in the order duel, crossload, 2v2; plain rooms belong to none.
  std::vector<PyramidSummary> pyramid_summary(std::span<const ServerEntry> entries, std::size_t count) const;
  // The first empty ladder room (never a plain room) of the floor.
  std::optional<std::size_t> first_empty_room(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                              std::uint8_t floor) const;
  // A room of the floor that is up, has a free seat and exactly one human.
  bool someone_waiting(std::span<const ServerEntry> entries, std::size_t count, Pyramid p, std::uint8_t floor) const;
  // An open room of the floor, one where somebody waits first.
  std::optional<std::size_t> pick_room(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                       std::uint8_t floor) const;
  // The same on the pyramid's bottom floor, never one of `excluded`.
  std::optional<std::size_t> pick_entry_room(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                             std::span<const std::size_t> excluded) const;
  // On the bottom floor with `prefer_waiting`: an occupied open room other than `current`, then any
  // occupied open room; otherwise (and after those) as pick_room.
  std::optional<std::size_t> choose_room(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                         std::uint8_t floor, bool prefer_waiting, std::size_t current) const;
  // The bottom floor's candidates: its occupied rooms, then its empty room with the lowest port; failing
  // both, its first room whatever its status.
  std::vector<std::size_t> entry_candidates(std::span<const ServerEntry> entries, std::size_t count, Pyramid p) const;
  // The candidate after (or before) `current`, wrapping; the first candidate when `current` is none.
  std::optional<std::size_t> cycle_candidate(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                             std::size_t current, bool forward) const;
};

// Starts the worker and returns at once; the program stops with "failed to spawn thread" when the system
// cannot start it.
RoomWatch start_room_watch(const std::vector<ServerEntry>& entries);

}  // namespace servers
