#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "bots/bot_nav/cache.h"
#include "bots/bot_nav/graph.h"
#include "bots/deathmatch_play/bot.h"
#include "client/hunt_client/hunt_client.h"
#include "game/simulation/deathmatch.h"
#include "net/network_deathmatch/client.h"
#include "proto/network_deathmatch/room_wire.h"

// The client's deathmatch: one record for a match against bots on this machine and for a match in a
// deathmatch or hunt room. Offline the client runs every seat; online the room's states rebuild the match
// and the client runs only its own fighter, ahead of the room.
namespace deathmatch_online {

inline constexpr std::size_t HISTORY_LIMIT = 288;
inline constexpr std::uint64_t FRAG_MEMORY_TICKS = 576;

// One sent input the room has not acknowledged yet.
struct SentInput {
  std::uint64_t seq = 0;
  simulation::FighterInput input;
};

// What the client keeps between the room's states.
struct DmOnline {
  network_deathmatch::DmClient client;
  std::deque<SentInput> history;                           // oldest first, at most HISTORY_LIMIT
  std::vector<std::optional<simulation::Fighter>> prev_views;  // by seat, as they stood before the newest state
  std::vector<std::optional<std::uint64_t>> shot_marks;     // by seat: the shot count last seen
  std::vector<float> step_distance;                        // by seat: walked since the last footstep
  std::vector<std::optional<std::uint64_t>> throw_marks;    // by seat: the knife throws last seen
  std::vector<simulation::Knife> knives;                   // the local fighter's predicted knives
  std::optional<std::vector<std::pair<std::uint64_t, std::uint64_t>>> known_marks;  // stuck knives seen (owner, serial)
  std::vector<network_deathmatch::FragWire> remembered;   // frags applied within FRAG_MEMORY_TICKS
  network::InputPacket packet;                             // built and sent every step
  std::optional<simulation::Fighter> predicted;            // the local fighter ahead of the room
  std::uint64_t prev_tick = 0;
  std::uint64_t shots_shown = 0;
  std::uint32_t frames_since_snapshot = 0;
  std::string reported_status;  // the connection status already told to the player
};

struct DeathmatchPlay {
  simulation::deathmatch::DeathmatchSim sim;  // online: empty until the room's Welcome
  std::size_t local_slot = 0;
  bool active = false;  // the local fighter has a seat
  std::vector<std::optional<deathmatch_play::DmBotMemory>> bots;  // offline, by slot; none for the local player
  std::vector<std::string> names;                                 // by slot
  std::optional<bot_nav::NavGraph> nav;
  bot_nav::NavSlot autopilot_nav;  // an online autopilot's graph, built off the frame's thread
  std::shared_ptr<const bot_nav::NavGraph> autopilot_graph;  // that graph once ready for the match's map
  std::vector<simulation::FighterInput> inputs;  // the offline step's, kept to reuse the memory
  std::optional<deathmatch_play::DmBotMemory> autopilot;  // drives the local fighter instead of the player
  std::optional<std::size_t> rival;  // the other party of the latest frag of the local fighter
  std::optional<std::size_t> watched;  // while the local fighter is down: its killer, whom the camera follows
  bool watch_lost = false;             // the watched fighter died, hid or left; cleared on the respawn
  std::vector<std::optional<glm::vec3>> death_origins;  // by seat: where the last fatal shot came from
  std::optional<DmOnline> online;
  std::optional<hunt_client::HuntSnapshots> hunt;  // from the hunt room's first hunt state on
};

// One kill of the feed, and a kill with the point the fatal shot came from.
struct FeedLine {
  std::size_t killer = 0;
  std::size_t victim = 0;
  bool head = false;
  bool knife = false;
  bool operator==(const FeedLine&) const = default;
};
struct FragShown {
  FeedLine line;
  glm::vec3 origin{0.0f};
  bool operator==(const FragShown&) const = default;
};

// What one online step hands to presentation.
struct DeathmatchFrame {
  std::vector<simulation::SimEvent> local_events;  // of the local fighter (its seat number kept)
  std::vector<simulation::SimEvent> events;        // of the other fighters and of no fighter
  std::vector<FeedLine> feed;
  std::vector<FragShown> frags;
  std::vector<network_deathmatch::HuntLine> hunt_lines;  // hunt feed lines new in this step's states
  bool respawned = false;
};

}  // namespace deathmatch_online
