// Writes the seed corpus: valid messages of every family, one file each, under <folder>/<target>/.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/lobby/protocol.h"
#include "proto/network/messages.h"
#include "proto/network/snapshot_wire.h"
#include "proto/network_deathmatch/messages.h"
#include "proto/network_deathmatch/room_wire.h"

namespace {

// Only the feet and the two ends of the shot depend on `x`, so fighters in one message can be told
// apart: fighter(-5.0f) stands at x = -5 and its shot runs from x = -5 to x = 5.
network::FighterWire fighter(float x) {
  network::FighterWire f;
  f.feet = {x, 1.25f, -4.0625f};
  f.velocity = {3.5f, -9.81f, 0.75f};
  // Just inside minus pi (-3.14159265), so a small mutation carries the heading past the point
  // where it wraps.
  f.yaw = -3.14159f;
  f.pitch = 1.2f;
  f.grounded = false;
  f.health = 65;
  f.ammo = 3;
  f.reserve = 25;
  f.scope = 2;
  f.cycle = 1.455f;
  f.shots = 12;
  f.shot_from = {x, 1.6f, 2.0f};
  f.shot_to = {-x, 0.5f, 60.5f};
  f.knife_out = true;
  f.hidden = true;
  return f;
}

// Each list filled here gets at least one entry, so mutations start from real elements.
// game_messages() turns the result into a document tree inside a Snapshot.
network::SnapshotPayload payload() {
  network::SnapshotPayload p;
  p.ack = {5, 6, 7, 8};
  p.players = 4;
  p.ai = 3;
  network::SimWire& sim = p.sim;
  sim.fighters = {fighter(-5.0f), fighter(5.0f)};
  sim.phase = wire::Phase::Active;
  sim.clock = 88.5f;
  sim.map = MapId::Valley;
  sim.tick = 999;
  sim.starts = {1, 2};
  sim.knives.push_back({0, 4, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 0.25f});
  sim.knife_marks.push_back({1, 2, {1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}});
  sim.blasts.push_back({1, 7, {2.0f, 0.0f, 1.0f}});
  // The default drone has to come first: assigned after the two fields below, it would reset them.
  sim.drones[0] = network::DroneWire{};
  sim.drones[0].order = wire::DroneOrder::Haul;
  sim.drones[0].last_ability = wire::DroneAbility::Emp;
  sim.cargo = network::CargoWire{{0.5f, 3.39f, 0.0f}, -1};
  sim.two_vs_two = true;
  sim.mark = network::MarkWire{{1.0f, 0.0f, 1.0f}, 2.5f, 3};
  sim.rockets.push_back({0, 9, {1.0f, 8.0f, 2.0f}, {100.0f, -2.0f, 0.5f}});
  return p;
}

// Holds a deathmatch part and a hunt part at once, so the one Snapshot seed in room_messages()
// carries both.
network_deathmatch::RoomState room_state() {
  using namespace network_deathmatch;
  RoomState state;
  state.ack = 77;
  state.dm.map = MapId::LanternWilds;
  state.dm.phase = wire::Phase::Active;
  state.dm.tick = 4000;
  state.dm.clock = 500.0f;
  for (int seat = 0; seat < 3; ++seat) {
    SeatWire s;
    s.seat = static_cast<std::uint8_t>(seat);
    s.fighter = fighter(static_cast<float>(seat));
    s.killer = 2;
    s.respawn = 1.5f;
    state.dm.seats.push_back(s);
  }
  state.dm.feed.push_back(FragWire{3990, 1, 2, true, false});
  state.dm.board = std::vector<BoardRow>{{0, 3, 1, 100, 10, 5, 2, 3, "ACE"}, {1, 0, 3, 0, 0, 0, 0, 0, ""}};
  state.dm.knives.push_back({0, 4, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 0.25f});
  // emplace() creates the hunt part inside `state` and returns a reference to it, which stays good
  // only until `state.hunt` is emplaced again or reset.
  HuntWire& hunt = state.hunt.emplace();
  hunt.monsters.push_back(MonsterWire{1, 3, 2.5f, {10.0f, 2.0f, -30.0f}, 1.0f, 0.5f, true});
  hunt.trophies.push_back(TrophyWire{12, {1.0f, 2.0f, 3.0f}, 40});
  hunt.me = HuntMe{3, 120, 0.5f, 0.0f};
  hunt.feed = {MonsterKilledHunter{wire::MonsterKind::Matriarch, 1}, HunterKilledMonster{wire::MonsterKind::Strider, 2},
               Banked{0, 40}};
  hunt.board = std::vector<HuntBoardRow>{{0, 120, 3, 1}};
  return state;
}

// Gives twenty texts: the 18 listed messages, then two more forms of a Hello. write_all() names
// files by position, so the list's Hello is seed0, the one written through a document tree seed18
// and the raw array seed19.
std::vector<std::string> game_messages() {
  network::Hello hello;
  hello.protocol = 7;
  hello.seat = 2;
  // The last letter takes two bytes in UTF-8, so this name has three characters but four bytes.
  hello.name = "Zo\xC3\xAB";
  hello.client = "0.7.12";
  hello.lobby = "AB23";
  hello.lobby_size = 2;
  network::InputPacket input;
  input.seq = 3;
  input.movement = {0.5f, -1.0f};
  input.look = {3.1f, -0.2f};
  input.echo = 9;
  network::PilotPacket pilot;
  pilot.seq = 2;
  pilot.mv = {0.1f, 0.2f, -1.0f};
  const std::vector<network::WireMessage> messages = {
      hello,
      network::Challenge{"0123456789abcdef0123456789abcdef"},
      network::Welcome{true, 2, "tok", MapId::TheLock, "N", 10, 2, 99, network::Standing{5, 1}},
      network::Input{"tok", input},
      network::PilotInput{"tok", pilot},
      network::SeatControl{"tok", wire::SeatAction::Lock},
      network::Snapshot{"tok", 12, network::snapshot_payload_to_document(payload())},
      network::Goodbye{"tok"},
      network::Ready{"tok"},
      network::MapPick{"tok", "gallery"},
      network::Error{"pilot seat locked by sniper"},
      network::Chat{"tok", "hello there"},
      network::ChatLine{1, "hi"},
      network::Roster{{"a", "b"}, {"razor", "saber"}, {"vanguard", "canopy"}, {"anchor", ""}, {"lunar-50", ""}},
      network::Status{7, "  "},
      network::StatusReply{7, 7, 2, 4, MapId::Valley, 1, "K", 2, "2v2", 4, 1, 2, 2},
      network::Advance{"holds", 1, "", 2, 4},
      network::Notice{"text"},
  };
  std::vector<std::string> texts;
  for (const auto& m : messages) texts.push_back(network::write_wire_message(m));
  texts.push_back(wire::write_document(network::wire_message_to_document(hello)));
  // Raw text that passes through no writer, with values known by position instead of by key. A
  // change to the message types does not update it.
  texts.push_back(R"(["Hello",7,true,null,"",false,true])");
  return texts;
}

// Unqualified names such as Hello and Snapshot mean the network_deathmatch types here, not their
// namesakes in game_messages(). InputPacket comes from `network` and serves both protocols.
std::vector<std::string> room_messages() {
  using namespace network_deathmatch;
  network::InputPacket input;
  input.seq = 4;
  input.stance = wire::DroneStance::Defensive;
  const std::vector<DmMessage> messages = {
      Hello{7, true, true, "c", "Name", "vanguard", "0.7.12"},
      Challenge{"cookie"},
      Welcome{true, true, 2, "tok", MapId::LanternWilds},
      Input{"tok", input},
      Snapshot{"tok", 30, room_state_to_document(room_state())},
      Goodbye{"tok"},
      Error{"room_full"},
      Status{1, "   "},
      StatusReply{1, 9, 4, 8, MapId::LanternWilds, "hunt"},
  };
  std::vector<std::string> texts;
  for (const auto& m : messages) texts.push_back(write_dm_message(m));
  return texts;
}

// Requests and replies can share a folder, as lobby_fuzz.cpp hands each input to both readers. The
// requests need no filled(): write_request() pads them itself, which that target checks.
std::vector<std::string> lobby_messages() {
  using namespace lobby;
  const std::vector<Request> requests = {
      LobbyCreate{"Name", "c", "0123456789abcdef", "0.7.12", ""},
      LobbyJoin{"ab-23", "Name", "", "n", "0.7.12", ""},
      LobbyBeat{"AB23", "t", 3, true, true, ""},
      LobbyMode{"AB23", "t", wire::LobbyMode::Deathmatch, ""},
      LobbyGo{"AB23", "t", 7850, ""},
      LobbyKick{"AB23", "t", 2, 1, ""},
      LobbyLeave{"AB23", "t", ""},
  };
  // The first view has two members and a Go, the second an empty member list and no Go, so both
  // forms are in the corpus.
  const std::vector<Reply> replies = {
      LobbyView{"AB23", "t", 1, 0, wire::LobbyMode::TwoVsTwo, 1, {{"A", true, true}, {"B", false, false}},
                Go{3, wire::LobbyMode::TwoVsTwo, 7000, 4, 15, 2, 5, "pass"}},
      LobbyView{"AB23", "t", 0, 0, wire::LobbyMode::Duel, 0, {}, std::nullopt},
      LobbyCookie{"0123456789abcdef0123456789abcdef"},
      Error{"kick_stale"},
  };
  std::vector<std::string> texts;
  for (const auto& r : requests) texts.push_back(write_request(r));
  for (const auto& r : replies) texts.push_back(write_reply(r));
  return texts;
}

// The text followed by spaces up to `size` bytes: how a queue client sends a request before its cookie
// is proven, so the answer is no longer than the request.
std::string filled(std::string text, std::size_t size) {
  // The test also guards the subtraction: sizes are unsigned, so a 600-byte text with `size` 512
  // would otherwise ask for a huge number of spaces. Such a text is returned whole, not cut.
  if (text.size() < size) text.append(size - text.size(), ' ');
  return text;
}

// These are raw JSON, so a change to the field names must be repeated here by hand.
// matchmaker_fuzz.cpp puts the sender's cookie in place of @cookie@ and picks the sender by input
// length modulo 4: 512 and 1200 bytes both give 0, the loopback address. Changing a text's length
// can therefore change its sender.
std::vector<std::string> matchmaker_messages() {
  return {
      filled(R"({"kind":"QueueJoin","proof":"p","name":"Ace01","lines":[["duel",1]]})", 512),
      filled(R"({"kind":"QueueBoard","nonce":7})", 1200),
      R"({"kind":"QueueJoin","proof":"p","name":"Ace01","lines":[["duel",1],["duel",2]]})",
      R"({"kind":"QueueJoin","proof":"p","nonce":"@cookie@","name":"Ace01","lines":[["duel",1]]})",
      R"({"kind":"QueueJoin","proof":"p","nonce":"@cookie@","name":"Pil01","party":"K2MX","role":"pilot","lines":[["2v2",2]]})",
      R"({"kind":"QueueJoin","proof":"p","nonce":"@cookie@","name":"Sni01","party":"K2MX","lines":[["2v2",2]],"entry":"0123456789abcdef"})",
      R"({"kind":"RoomBeat","port":7777,"mode":"duel","tier":1,"boot":"b1","phase":"waiting","seats":["a"],"used":["0123456789abcdef"]})",
      R"({"kind":"RoomBeat","port":7823,"mode":"2v2","tier":2,"boot":"b2","phase":"waiting","seats":[]})",
      R"({"kind":"QueueLeave","entry":"0123456789abcdef"})",
      R"({"kind":"QueueBoard","nonce":42})",
  };
}

// A second run overwrites files of the same number, but a list that has become shorter leaves the
// higher numbers of the earlier run in place. A text inserted in the middle renumbers all those
// after it.
void write_all(const std::filesystem::path& folder, const std::vector<std::string>& texts) {
  std::filesystem::create_directories(folder);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Binary mode keeps line ends as they are, and the temporary stream closes its file at the end
    // of the statement.
    std::ofstream(folder / ("seed" + std::to_string(i) + ".json"), std::ios::binary) << texts[i];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path root = argv[1];
  const auto game = game_messages();
  const auto room = room_messages();
  const auto lobby_texts = lobby_messages();
  write_all(root / "game_message", game);
  write_all(root / "room_message", room);
  write_all(root / "lobby", lobby_texts);
  write_all(root / "matchmaker", matchmaker_messages());
  // The json folder repeats these texts under new numbers: 20 + 9 + 11 make seed0 to seed39, with
  // the room messages starting at seed20 and the lobby ones at seed29. Matchmaker texts stay in
  // their own folder.
  std::vector<std::string> all = game;
  all.insert(all.end(), room.begin(), room.end());
  all.insert(all.end(), lobby_texts.begin(), lobby_texts.end());
  write_all(root / "json", all);
  return 0;
}
