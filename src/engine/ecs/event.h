#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace ecs {

// Double-buffered events: what is sent during one update stays readable through the next, then goes.
// Readers keep a cursor, so each reader sees each event once whichever buffer holds it.
template <class E>
struct Events {
  struct Instance {
    std::uint64_t id;
    E event;
  };
  std::vector<Instance> older;
  std::vector<Instance> newer;
  std::uint64_t next_id = 0;

  void send(E event) { newer.push_back(Instance{next_id++, std::move(event)}); }
  // Drops the older buffer and makes the newer one older; the dropped buffer's memory is kept for the
  // next frame's events.
  void update() {
    std::swap(older, newer);
    newer.clear();
  }
  bool empty() const { return older.empty() && newer.empty(); }
  std::uint64_t oldest_id() const { return older.empty() ? (newer.empty() ? next_id : newer.front().id) : older.front().id; }

  // Visits the events with id >= cursor and moves the cursor past them.
  template <class F>
  void read(std::uint64_t& cursor, F&& fn) const {
    for (const auto* buffer : {&older, &newer})
      for (const Instance& i : *buffer)
        if (i.id >= cursor) fn(i.event);
    cursor = next_id;
  }
};

}  // namespace ecs
