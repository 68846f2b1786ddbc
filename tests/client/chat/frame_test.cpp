/*
 * Runs the chat's per-frame step against real UDP sockets on loopback, so a test sees both the
 * lines keys_frame returns and the Chat messages that reach the room's socket. Loopback owns both
 * ends: the client sends through its own socket and heard polls the other. The tests switch
 * sending on by filling client.session, then vary the keys, the held flag and the client pointer,
 * and check the ChatState that carries over from call to call.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/chat/line.h"
#include "net/network/room_client.h"
#include "net/network/transport.h"

namespace chat {
namespace {

using Kind = ChatKey::Kind;

// A room socket on loopback and a client pointed at it.
struct Loopback {
  network::UdpSocket room = std::get<0>(network::open_udp("127.0.0.1:0"));
  network::RoomClient client;

  // Both sockets bind port 0, so the system picks free ports and runs side by side do not collide;
  // the client must then learn the room's address from the bound socket.
  Loopback() {
    client.socket = std::get<0>(network::open_udp("127.0.0.1:0"));
    client.room = std::get<0>(network::local_address(room));
  }
  ~Loopback() { client.session.reset(); }  // no Goodbye at the end

  // The chat texts the room hears within `wait`.
  std::vector<std::string> heard(int expected, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    std::vector<std::string> texts;
    std::array<char, 4096> buffer{};
    const auto until = std::chrono::steady_clock::now() + wait;
    // Ends as soon as enough texts came, so a test for silence pays the full wait and should pass
    // a short one.
    while (static_cast<int>(texts.size()) < expected && std::chrono::steady_clock::now() < until) {
      const auto got = network::receive(room, buffer);
      if (!got) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // Only got->length bytes are valid; past them the buffer may hold the tail of a longer,
      // earlier datagram.
      auto message = network::read_wire_message(std::string_view(buffer.data(), got->length));
      if (message && std::holds_alternative<network::Chat>(*message)) {
        texts.push_back(std::get<network::Chat>(*message).text);
      }
    }
    return texts;
  }
};

// Adds the Enter that opens the prompt and the Enter that finishes the line: "one" gives five
// keys. Each char becomes its own key, so the text must be ASCII.
std::vector<ChatKey> typing(std::string_view text) {
  std::vector<ChatKey> keys{{Kind::Enter, {}}};
  for (const char c : text) keys.push_back(c == ' ' ? ChatKey{Kind::Space, {}} : ChatKey{Kind::Character, {c}});
  keys.push_back({Kind::Enter, {}});
  return keys;
}

TEST(ChatFrame, FinishedLinesGoToTheRoomWithTheSession) {
  Loopback loop;
  ChatState state;
  const auto keys = typing("gg  wp");
  EXPECT_TRUE(keys_frame(state, keys, &loop.client, false).empty());  // no session yet: nothing goes
  loop.client.session = std::string(32, 't');
  auto both = typing("one");
  const auto second = typing(" two ");
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(keys_frame(state, both, &loop.client, false), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(state.consumed);
  // Had "gg wp" gone out before the session was set, it would be heard here first.
  EXPECT_EQ(loop.heard(2), (std::vector<std::string>{"one", "two"}));
  keys_frame(state, {}, &loop.client, false);
  EXPECT_FALSE(state.consumed);  // cleared at the start of every frame
}

TEST(ChatFrame, HeldFramesDropKeysAndNoRoomDropsRows) {
  Loopback loop;
  loop.client.session = std::string(32, 't');
  ChatState state;
  loop.client.chat_lines = {{1, "hello"}, {0, "hi"}};
  take_received(state, loop.client, 2.5f);
  EXPECT_TRUE(loop.client.chat_lines.empty());
  ASSERT_EQ(state.rows.size(), 2u);
  EXPECT_EQ(state.rows[0].speaker, 1u);
  EXPECT_EQ(state.rows[1].text, "hi");
  EXPECT_FLOAT_EQ(state.rows[1].time, 2.5f);

  const std::vector<ChatKey> open{{Kind::Enter, {}}, {Kind::Character, "draft"}};
  keys_frame(state, open, &loop.client, false);
  ASSERT_TRUE(state.typing);
  // A menu opens: the draft goes, the rows stay, and keys of that frame never reach the prompt.
  EXPECT_TRUE(keys_frame(state, typing("lost"), &loop.client, true).empty());
  EXPECT_FALSE(state.typing);
  EXPECT_EQ(state.rows.size(), 2u);
  // An empty frame after the held one shows that the dropped keys were not saved up for later.
  keys_frame(state, {}, &loop.client, false);
  EXPECT_FALSE(state.typing);
  EXPECT_TRUE(loop.heard(1, std::chrono::milliseconds(200)).empty());
  // The room is left: the rows go.
  keys_frame(state, open, nullptr, false);
  EXPECT_FALSE(state.typing);
  EXPECT_TRUE(state.rows.empty());
}

}  // namespace
}  // namespace chat
