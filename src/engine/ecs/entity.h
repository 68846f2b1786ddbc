#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string_view>

namespace ecs {

// An entity is an index into the world's slot table plus the generation of that slot, so that a stale
// handle to a despawned entity never aliases the next entity that reuses the slot.
struct Entity {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;

  static constexpr Entity null() { return Entity{}; }
  constexpr bool is_null() const { return index == UINT32_MAX; }
  constexpr std::uint64_t bits() const { return (std::uint64_t{generation} << 32) | index; }
  constexpr auto operator<=>(const Entity&) const = default;
};

// Change ticks: the world's tick advances around every system run and command flush. A value is "new"
// for a system when it was stamped after that system last ran. 32 bits wrap; the world clamps ticks that
// grow older than `max_tick_age` so comparisons stay exact.
using Tick = std::uint32_t;
inline constexpr Tick max_tick_age = Tick{1} << 30;

// True when `tick` was stamped after `last_run`, seen from `this_run` (wrap-safe).
constexpr bool is_newer(Tick tick, Tick last_run, Tick this_run) {
  return Tick(this_run - tick) < Tick(this_run - last_run);
}

// Dense process-wide indices for every component, resource and event type.
std::uint32_t next_type_index();
template <class T>
std::uint32_t type_index() {
  static const std::uint32_t index = next_type_index();
  return index;
}

// Readable type names for failure messages.
template <class T>
constexpr std::string_view type_name() {
  std::string_view s = __PRETTY_FUNCTION__;
  const auto start = s.find("T = ") + 4;
  const auto end = s.find_first_of(";]", start);
  return s.substr(start, end - start);
}

// A broken invariant of the runtime (a missing resource, an ordering cycle): ends the program.
[[noreturn]] void fail(std::string_view message);
using FailureHandler = void (*)(std::string_view message);
// The launcher installs its own handler (log line, dialog, status); the default prints and exits with 101.
void set_failure_handler(FailureHandler handler);

}  // namespace ecs

template <>
struct std::hash<ecs::Entity> {
  std::size_t operator()(const ecs::Entity& e) const noexcept { return std::hash<std::uint64_t>{}(e.bits()); }
};
