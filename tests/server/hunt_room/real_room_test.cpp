/*
 * Starts the dedicated server in hunt mode as a separate process and checks it from outside,
 * through its printed lines, its exit code and the messages a RawClient gets. The process is given
 * port 0, so the system picks a free one, and a test reads the number from the output once the
 * last line of the start is there. Service settings go in through environment variables, set just
 * before the process starts and removed right after, so that they do not reach later tests. Where
 * a service has to answer, a fake one runs inside the test.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <regex>

#include "bots/dask/fake_service.h"
#include "game/simulation/monster.h"
#include "net/network/transport.h"
#include "proto/network_deathmatch/messages.h"
#include "proto/network_deathmatch/room_wire.h"
#include "proto/wire/value.h"
#include "server/deathmatch_room/room_client.h"
#include "server/dedicated_server/process.h"
#include "server/hunt_room/first_legal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace dm = network_deathmatch;

using room_client::board_has;
using room_client::port_of;
using room_client::RawClient;


bool hunt_board_has(const dm::RoomState& state, const std::string& name) { return board_has(state, name); }

TEST(HuntRealRoom, StatusWelcomeSnapshotsSeatsAndRoomFull) {
  ::setenv("VANTOR_SEATS_PER_SOURCE", "0", 1);  // every client here comes from 127.0.0.1
  VantorProcess room({"--server", "127.0.0.1:0", "--mode", "hunt", "--bots", "7"});
  ::unsetenv("VANTOR_SEATS_PER_SOURCE");
  ASSERT_TRUE(room.wait_for_output("Ctrl+C stops it.", 20000ms)) << room.out_text << "\n" << room.ending();
  EXPECT_NE(room.out_text.find("/ VIREZUV EDERA / no house hunters while empty, 7 come in with the first player"),
            std::string::npos)
      << room.out_text;
  EXPECT_NE(room.out_text.find("Monster commander: scripted"), std::string::npos);
  EXPECT_NE(room.out_text.find("House hunters: DaskBot "), std::string::npos);
  const std::uint16_t port = port_of(room.out_text);
  ASSERT_NE(port, 0);

  // Pointers keep the reference first valid while the vector grows to eight entries, and holding
  // the clients here keeps them alive until the end of the test.
  std::vector<std::unique_ptr<RawClient>> clients;
  clients.push_back(std::make_unique<RawClient>(port, true));
  RawClient& first = *clients.back();
  first.say(network::Status{7, std::string(240, 'p')});
  const auto status = first.await<dm::StatusReply>(10000ms);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->capacity, 8u);
  EXPECT_EQ(status->mode, "hunt");
  EXPECT_EQ(status->map, MapId::LanternWilds);

  // A client without the hunt is refused.
  first.say(dm::Hello{7, true, false, "", "old", "canopy", "0.7.12"});
  const auto refused = first.await<network::Error>(10000ms);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->code, "hunt_update_required");

  // The client that was just refused now joins, so a refusal must not spoil a later, proper hello
  // from the same client.
  ASSERT_TRUE(first.join("hunter"));
  // The count is of humans only: it reads 1 although seven house hunters come in with this player.
  ASSERT_TRUE(room.wait_for_output("joined (1 players)", 20000ms)) << room.out_text << "\n" << room.ending();
  std::vector<std::pair<std::uint64_t, dm::RoomState>> states;
  bool saw_board = false;
  const auto until = Clock::now() + 15s;
  // Goes on past ten states if the board has not been seen yet, since a state may come without
  // one. Both names must stand on the same board, which shows the human and a house hunter in play
  // together.
  while ((states.size() < 10 || !saw_board) && Clock::now() < until) {
    for (auto& s : first.states(100ms)) {
      saw_board = saw_board || (hunt_board_has(s.second, "HUNTER") && hunt_board_has(s.second, "DaskBot"));
      states.push_back(std::move(s));
    }
  }
  ASSERT_GE(states.size(), 10u);
  EXPECT_TRUE(saw_board);
  for (const auto& [tick, state] : states) {
    // States go out on ticks divisible by three, which at 144 ticks a second makes 48 states a
    // second.
    EXPECT_EQ(tick % 3, 0u);
    ASSERT_TRUE(state.hunt.has_value());
    EXPECT_FALSE(state.hunt->monsters.empty());
    EXPECT_TRUE(std::ranges::any_of(state.dm.seats, [&](const auto& s) { return s.seat == first.seat; }));
  }

  // Seven more humans: each sends a house hunter out, the last-named first; a ninth finds the room full.
  for (int i = 1; i < 8; ++i) {
    clients.push_back(std::make_unique<RawClient>(port, true));
    ASSERT_TRUE(clients.back()->join("h" + std::to_string(i))) << i;
  }
  ASSERT_TRUE(room.wait_for_output("joined (8 players)", 20000ms)) << room.out_text << "\n" << room.ending();
  RawClient ninth(port, true);
  // The ninth client goes through the hello by hand to read the error itself. The first hello,
  // with an empty cookie, brings a challenge, and only the hello that returns its cookie is told
  // that the room is full.
  ninth.say(ninth.hello("", "ninth"));
  const auto challenge = ninth.await<network::Challenge>(10000ms);
  ASSERT_TRUE(challenge.has_value());
  ninth.say(ninth.hello(challenge->cookie, "ninth"));
  const auto full = ninth.await<network::Error>(10000ms);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->code, "room_full");

  first.say(network::Goodbye{first.token});
  ASSERT_TRUE(room.wait_for_output("left (7 players)", 20000ms)) << room.out_text << "\n" << room.ending();
  ::kill(room.pid, SIGTERM);
  // SIGTERM must end in an orderly stop, with exit code 0 and the closing line, not in a death by
  // signal.
  EXPECT_EQ(room.wait_exit(20000ms), 0) << "\n" << room.ending();
  EXPECT_NE(room.out_text.find("Vantor Hunt stopped"), std::string::npos);
}

TEST(HuntRealRoom, TheServiceSecretIsNeverPrinted) {
  ::setenv("DASK_BROKER_URL", "http://127.0.0.1:9/", 1);
  ::setenv("DASK_BROKER_SECRET", "never-print-this-secret", 1);
  VantorProcess room({"--server", "127.0.0.1:0", "--mode", "hunt"});
  ::unsetenv("DASK_BROKER_URL");
  ::unsetenv("DASK_BROKER_SECRET");
  ASSERT_TRUE(room.wait_for_output("Ctrl+C stops it.", 20000ms)) << room.out_text << "\n" << room.ending();
  // DASK_BROKER_URL alone serves both the commander and DaskBot; PirlBot has a URL of its own,
  // which is not given here, so it stays scripted.
  EXPECT_NE(room.out_text.find("Monster commander: Dask via the loopback broker"), std::string::npos);
  EXPECT_NE(room.out_text.find("House hunters: DaskBot via the broker, the script standing in, PirlBot SCRIPTED (its "
                               "URL or DASK_BROKER_SECRET not set, or not usable)"),
            std::string::npos)
      << room.out_text;
  ::kill(room.pid, SIGTERM);
  EXPECT_EQ(room.wait_exit(20000ms), 0) << "\n" << room.ending();
  // Checked after the exit, so that both streams are searched whole, the lines of the shutdown
  // included.
  EXPECT_EQ(room.out_text.find("never-print-this-secret"), std::string::npos);
  EXPECT_EQ(room.err_text.find("never-print-this-secret"), std::string::npos);
}

// Follows an answer the whole way: the question to the service, the choice back, and the monster's
// clip in the states a client receives. The first legal action is the resting one for both
// monsters, so a monster in another clip would show that the answers do not steer it. With --bots
// 0 the monsters are the only ones who ask.
TEST(HuntRealRoom, AServiceAnsweringTheFirstLegalActionHoldsBothMonstersResting) {
  fake::Service service;
  service.set(fake::answer_with(hunt_room::first_legal));
  ::setenv("MONSTER_BROKER_URL", service.url().c_str(), 1);
  ::setenv("DASK_BROKER_SECRET", "monster-secret", 1);
  VantorProcess room({"--server", "127.0.0.1:0", "--mode", "hunt", "--bots", "0"});
  ::unsetenv("MONSTER_BROKER_URL");
  ::unsetenv("DASK_BROKER_SECRET");
  ASSERT_TRUE(room.wait_for_output("Ctrl+C stops it.", 20000ms)) << room.out_text << "\n" << room.ending();
  EXPECT_NE(room.out_text.find("Monster commander: Dask via the loopback broker"), std::string::npos);
  RawClient client(port_of(room.out_text), true);
  ASSERT_TRUE(client.join("watcher"));
  // The monsters are asked only while someone plays; wait for a few answered questions.
  const auto asked = Clock::now() + 20s;
  while (service.requests().size() < 6 && Clock::now() < asked) client.states(50ms);
  ASSERT_GE(service.requests().size(), 6u);
  // Here states counts monsters, not messages: each state adds two, so more than 20 needs at least
  // eleven states.
  std::size_t states = 0, resting = 0;
  const auto until = Clock::now() + 3s;
  while (Clock::now() < until) {
    for (const auto& [tick, state] : client.states(100ms)) {
      if (!state.hunt) continue;
      for (const auto& m : state.hunt->monsters) {
        const auto kind = m.kind == 0 ? MonsterKind::Strider : MonsterKind::Matriarch;
        ++states;
        resting += m.clip == simulation::monster::resting_clip(kind) ? 1 : 0;
      }
    }
  }
  ASSERT_GT(states, 20u);
  EXPECT_EQ(resting, states);
  EXPECT_NE(service.requests().front().find("Authorization: Bearer monster-secret"), std::string::npos);
  ::kill(room.pid, SIGTERM);
  EXPECT_EQ(room.wait_exit(20000ms), 0) << "\n" << room.ending();
  EXPECT_EQ(room.out_text.find("monster-secret"), std::string::npos);
}

TEST(HuntRealRoom, HouseHuntersAskTheirServiceOnceSomeonePlays) {
  fake::Service service;
  service.set(fake::answer_with([](const std::string&) {
    return std::string(R"({"answers":{"plan":{"choice":"hold","confidence":0.9}}})");
  }));
  ::setenv("DASK_BROKER_URL", service.url().c_str(), 1);
  ::setenv("DASK_BROKER_SECRET", "hunter-secret", 1);
  VantorProcess room({"--server", "127.0.0.1:0", "--mode", "hunt", "--bots", "1"});
  ::unsetenv("DASK_BROKER_URL");
  ::unsetenv("DASK_BROKER_SECRET");
  ASSERT_TRUE(room.wait_for_output("Ctrl+C stops it.", 20000ms)) << room.out_text << "\n" << room.ending();
  EXPECT_NE(room.out_text.find("House hunters: DaskBot via the broker, the script standing in"), std::string::npos);
  EXPECT_TRUE(service.requests().empty());  // nobody plays yet
  RawClient client(port_of(room.out_text), true);
  ASSERT_TRUE(client.join("watcher"));
  // The commander can use the same URL, so the requests are told apart by the wording of the
  // hunters' question; counting them all would let the monsters' questions pass the test.
  auto hunter_questions = [&] {
    return std::ranges::count_if(service.requests(), [](const std::string& r) {
      return r.find("Where should this hunter go right now") != std::string::npos;
    });
  };
  const auto until = Clock::now() + 20s;
  while (hunter_questions() < 3 && Clock::now() < until) client.states(50ms);
  EXPECT_GE(hunter_questions(), 3);
  ::kill(room.pid, SIGTERM);
  EXPECT_EQ(room.wait_exit(20000ms), 0) << "\n" << room.ending();
  EXPECT_EQ(room.out_text.find("hunter-secret"), std::string::npos);
}

TEST(HuntRealRoom, StagedRoomHasNoHouseHuntersAndNoServiceLines) {
  // The stage overrules --bots 5: neither service line is printed and no house hunter comes in.
  VantorProcess room({"--server", "127.0.0.1:0", "--mode", "hunt", "--hunt-stage", "--bots", "5"});
  ASSERT_TRUE(room.wait_for_output("Ctrl+C stops it.", 20000ms)) << room.out_text << "\n" << room.ending();
  EXPECT_NE(room.out_text.find("STAGED: one start by the extract pad"), std::string::npos);
  EXPECT_EQ(room.out_text.find("Monster commander"), std::string::npos);
  EXPECT_EQ(room.out_text.find("House hunters"), std::string::npos);
  RawClient client(port_of(room.out_text), true);
  ASSERT_TRUE(client.join("solo"));
  // The hunter starts on the 3-tag pile, 2 m from the pad: it takes the pile after 1 s and banks it 3 s on.
  bool pile = false, carried = false, banked = false;
  std::size_t seats = 0;
  const auto until = Clock::now() + 20s;
  while (!banked && Clock::now() < until) {
    for (const auto& [tick, state] : client.states(100ms)) {
      if (!state.hunt) continue;
      // Each flag stays set once seen, because the hunter takes the pile, carries it and banks it
      // one after the other, and no single state has to show all three.
      pile = pile || (!state.hunt->trophies.empty() && state.hunt->trophies[0].amount == 3);
      carried = carried || state.hunt->me.carrying == 3;
      banked = banked || state.hunt->me.banked == 3;
      // Keeps the largest count over the states read, so a house hunter that was there only for a
      // moment would show too.
      seats = std::max(seats, state.dm.seats.size());
    }
  }
  EXPECT_TRUE(pile);
  EXPECT_TRUE(carried);
  EXPECT_TRUE(banked);
  EXPECT_EQ(seats, 1u);
  ::kill(room.pid, SIGTERM);
  EXPECT_EQ(room.wait_exit(20000ms), 0) << "\n" << room.ending();
}

}  // namespace
