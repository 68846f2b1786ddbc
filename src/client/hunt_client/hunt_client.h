#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/actors/creature.h"
#include "net/network/transport.h"
#include "proto/network_deathmatch/room_wire.h"

// The hunt as a room sends it: each hunt state taken in with its arrival, the monsters posed for the
// frame between the two newest states, and the HUD's values.
namespace hunt_client {

// The two newest hunt states of a room connection (present from its first hunt state on).
struct HuntSnapshots {
  network_deathmatch::HuntWire current;
  std::vector<network_deathmatch::HuntLine> seen_lines;  // the feed lines of `current`
  std::optional<network_deathmatch::HuntWire> previous;
  network::Instant previous_at{};
  network::Instant latest_at{};
  std::array<std::optional<network::Instant>, 2> last_hurt{};  // by MonsterKind: the latest health drop
};

// The first hunt state of a connection: no previous state, no feed lines reported, no hurt instants.
HuntSnapshots first_snapshot(network_deathmatch::HuntWire&& wire, network::Instant arrived);

// Takes in a later hunt state; returns its feed lines that the current one did not hold (a line twice in
// the new state and once in the old is reported once).
std::vector<network_deathmatch::HuntLine> merge_creature_keys(HuntSnapshots& snapshots, network_deathmatch::HuntWire&& wire,
                                                              network::Instant arrived);

// A monster's kind as the client takes it: 1 is a Matriarch, anything else a Strider.
MonsterKind monster_kind(std::uint8_t wire_kind);

// The monsters to draw at `now`: one interval behind the newest state, between the two newest (matched
// by kind, within 20 m, not across a death), never extrapolated; clip times run on from the state's.
void creature_poses(const HuntSnapshots& snapshots, network::Instant now, std::vector<actors::creature::CreaturePose>& out);

// Upload pacing: while a hunt is live, from frame 30 on, the renderer uploads at most 48 MiB of render
// assets a frame. The budget to write this frame (none: leave it) for the live flag, the engine's frame
// counter and whether the budget is limited now: written only when limited or not changes.
inline constexpr std::uint32_t PACED_FROM_FRAME = 30;
inline constexpr std::uint64_t PACED_UPLOAD_BYTES = 0x3000000;
std::optional<std::optional<std::uint64_t>> paced_budget(bool live, std::uint32_t frame, bool limited);

// The hunt HUD's values for one frame.
struct MonsterRow {
  bool shown = false;
  float health = 0.0f;  // the bar's share, 0..1
};
struct HudValues {
  std::string status;     // title, carried and banked loot
  std::string pad;        // the way to the extract pad; empty without a view of the hunter
  std::string action;     // "EXTRACTING", "LOOTING" or empty
  float progress = 0.0f;  // of the action, 0..1
  std::array<MonsterRow, 2> monsters{};  // by MonsterKind
};

// The local hunter as the HUD sees it.
struct HunterView {
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
};

// The same values written into a kept record (no allocation once its texts hold their longest).
void write_hud_values(HudValues& out, const HuntSnapshots& snapshots, const std::optional<HunterView>& hunter,
                      bool hunter_down, glm::vec3 pad, network::Instant now);
HudValues hud_values(const HuntSnapshots& snapshots, const std::optional<HunterView>& hunter, bool hunter_down,
                     glm::vec3 pad, network::Instant now);

// The pad line alone: "ON THE PAD" within 3.5 m, else the distance, compass word and arrow.
std::string pad_text(glm::vec3 pad, const HunterView& hunter);
void write_pad_text(std::string& out, glm::vec3 pad, const HunterView& hunter);

}  // namespace hunt_client
