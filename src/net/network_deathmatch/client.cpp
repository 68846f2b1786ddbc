/*
 * Runs one player's side of the handshake and of play in a room. connect opens a non-blocking
 * socket and sends the first Hello; from then on the owner keeps calling poll, which passes the
 * room's messages to handle and repeats the Hello while no session is held. A Challenge supplies
 * the cookie for the next Hello, and a Welcome supplies the token that becomes the session. That
 * token then gates the snapshots coming in and the inputs going out. leave ends the connection,
 * also on destruction or when another client is assigned over this one.
 */
#include "net/network_deathmatch/client.h"

#include <array>

#include "base/actors/outfit.h"
#include "net/network/cookies.h"
#include "net/network_deathmatch/pump.h"
#include "net/network_deathmatch/sending.h"
#include "proto/network_deathmatch/messages.h"
#include "proto/wire/text.h"

namespace network_deathmatch {

namespace {

constexpr std::string_view NO_ADDRESS = "no address";

std::string_view outfit_slug(std::uint8_t outfit) {
  return actors::outfit::OUTFIT_NAMES[outfit < actors::outfit::OUTFIT_COUNT ? outfit : 0];
}

// The room's own kind against the one wanted; the refusal text, or none when it fits.
std::optional<std::string_view> refusal(const DmClient& client, const Welcome& welcome) {
  // A hunt room's Welcome has the deathmatch flag set too, so the hunt flag must be compared both
  // ways.
  if (!welcome.deathmatch) return NOT_A_DEATHMATCH_ROOM;
  if (client.hunt && !welcome.hunt) return NOT_A_HUNT_ROOM;
  if (!client.hunt && welcome.hunt) return NOT_A_DEATHMATCH_ROOM;
  return std::nullopt;
}

void handle(DmClient& client, DmMessage&& message, const network::Instant& now, std::vector<DmClientEvent>& events) {
  client.last_heard = now;
  if (auto* challenge = std::get_if<network::Challenge>(&message)) {
    if (client.session) return;
    client.cookie = std::move(challenge->cookie);
    send_hello(client, now);
  } else if (auto* welcome = std::get_if<Welcome>(&message)) {
    if (client.session) return;
    if (const auto refused = refusal(client, *welcome)) {
      // The room has already given this player a seat; the Goodbye frees it now rather than at the
      // room's time-out. The session stays empty, and the new status stops the timed Hellos in
      // poll_at.
      send_datagram(client.socket, client.room, network::Goodbye{welcome->token});
      client.status = std::string(*refused);
      events.emplace_back(client_event::Text{client.status});
      return;
    }
    client.session = std::move(welcome->token);
    client.my_id = welcome->id;
    client.status = std::string(STATUS_CONNECTED);
    events.emplace_back(client_event::Welcome{welcome->id, welcome->map});
  } else if (auto* snapshot = std::get_if<network::Snapshot>(&message)) {
    // Ticks must rise strictly: after tick 8, a repeated 8 or a late 7 is dropped, while 10 is
    // accepted despite the gap.
    if (!client.session || !network::ct_equal(*client.session, snapshot->token) || snapshot->tick <= client.last_tick) return;
    client.last_tick = snapshot->tick;
    events.emplace_back(client_event::Snapshot{std::move(snapshot->snapshot), snapshot->tick});
  } else if (auto* error = std::get_if<network::Error>(&message)) {
    // Copied first, because the event below moves the text out.
    client.status = error->code;
    events.emplace_back(client_event::Text{std::move(error->code)});
  }
}

}  // namespace

DmClient& DmClient::operator=(DmClient&& other) noexcept {
  if (this == &other) return *this;
  // Must come first: the Goodbye to the old room needs the socket, address and token that the
  // lines below overwrite.
  leave(*this);
  socket = std::move(other.socket);
  room = other.room;
  name = std::move(other.name);
  outfit = other.outfit;
  hunt = other.hunt;
  cookie = std::move(other.cookie);
  session = std::move(other.session);
  // A moved-from optional still holds a value, so the source is emptied by hand.
  other.session.reset();
  my_id = other.my_id;
  status = std::move(other.status);
  last_tick = other.last_tick;
  next_hello = other.next_hello;
  last_heard = other.last_heard;
  return *this;
}

DmClient::~DmClient() { leave(*this); }

network::NetResult<DmClient> connect(std::string_view address, std::string_view name, std::uint8_t outfit, bool hunt) {
  auto resolved = network::resolve(address);
  if (!network::ok(resolved)) return std::get<network::NetError>(std::move(resolved));
  const std::vector<network::Address>& addresses = std::get<0>(resolved);
  if (addresses.empty()) return network::NetError{std::make_error_code(std::errc::no_such_device_or_address), std::string(NO_ADDRESS)};
  const network::Address room = addresses.front();
  auto opened = network::open_udp_any(room.family());
  if (!network::ok(opened)) return std::get<network::NetError>(std::move(opened));
  DmClient client;
  client.socket = std::move(std::get<network::UdpSocket>(opened));
  if (const std::error_code failed = network::set_non_blocking(client.socket)) return network::NetError{failed, {}};
  const network::Instant now = network::monotonic_now();
  client.room = room;
  client.name = sanitize_name(name);
  client.outfit = outfit;
  client.hunt = hunt;
  // Silence is measured from here until the room's first message arrives.
  client.next_hello = client.last_heard = now;
  send_hello(client, now);
  return client;
}

void send_hello(DmClient& client, const network::Instant& now) {
  Hello hello;
  hello.protocol = ROOM_PROTOCOL;
  hello.supports_deathmatch = true;
  hello.supports_hunt = client.hunt;
  hello.cookie = client.cookie;
  hello.name = client.name;
  hello.outfit = std::string(outfit_slug(client.outfit));
  hello.client = std::string(ROOM_CLIENT_VERSION);
  // Without a cookie the Hello is filled to the Challenge's size, so the room answers it without waiting
  // on the budget it keeps for shorter, possibly spoofed, Hellos.
  if (auto text = encode_message(hello)) {
    network_deathmatch::send_text(client.socket, client.room, client.cookie.empty() ? network::fill_hello(std::move(*text)) : *text);
  }
  // Counted from this send, whatever caused it: after a Hello at 0.0 s, a Challenge at 0.1 s draws
  // the second at once and moves the next timed one to 0.5 s.
  client.next_hello = network::add_seconds(now, HELLO_EVERY_SECONDS);
}

std::vector<DmClientEvent> poll(DmClient& client) { return poll_at(client, network::monotonic_now()); }

std::vector<DmClientEvent> poll_at(DmClient& client, const network::Instant& now) {
  std::vector<DmClientEvent> events;
  if (!client.socket.valid()) return events;
  std::array<char, network::RECEIVE_BUFFER_BYTES> buffer;
  for (std::size_t reads = 0; reads < DATAGRAMS_PER_PASS; ++reads) {
    const std::optional<network::Received> got = network::receive(client.socket, buffer);
    if (!got) break;
    // Skipped datagrams still count towards the limit of reads, so unrelated traffic cannot hold
    // the owner in this loop.
    if (!(got->from == client.room) || got->length > wire::MAX_DATAGRAM_BYTES) continue;
    wire::Result<DmMessage> message = read_dm_message(std::string_view(buffer.data(), got->length));
    if (!message) continue;
    handle(client, std::move(*message), now, events);
  }
  if (!client.session) {
    // Checked after the reads, so a Welcome already waiting in the socket prevents a needless
    // Hello.
    if (!network::before(now, client.next_hello) && client.status == STATUS_CONNECTING) send_hello(client, now);
  } else if (network::seconds_between(client.last_heard, now) > CLIENT_SILENCE_SECONDS) {
    // Only the status changes; the session and socket stay until leave.
    client.status = std::string(STATUS_DISCONNECTED);
  }
  return events;
}

void send_input(const DmClient& client, const network::InputPacket& packet) {
  if (!client.session || !client.socket.valid()) return;
  network::Input input{*client.session, packet};
  input.packet.echo = client.last_tick;
  send_datagram(client.socket, client.room, input);
}

// Harmless to repeat, as when the destructor follows an explicit call: the first call clears the
// session and the socket, and the Goodbye needs both.
void leave(DmClient& client) {
  if (client.session && client.socket.valid()) send_datagram(client.socket, client.room, network::Goodbye{*client.session});
  client.session.reset();
  client.my_id.reset();
  client.socket = network::UdpSocket{};
}

}  // namespace network_deathmatch
