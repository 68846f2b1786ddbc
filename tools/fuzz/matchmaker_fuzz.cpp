// The matchmaker's datagram handling: room reports, joins, leaves and board queries from a few senders
// (one on the loopback, so its room reports count), the queue kept from one input to the next and the
// clock moving past the warm-up, so matching runs happen. No registry settings: no registry calls.
#include <string>

#include "round_trip.h"
#include "server/matchmaker/dispatch.h"

namespace {

constexpr std::uint64_t BOOT = 1'800'000'000'000;

matchmaker::Matchmaker& state() {
  static matchmaker::Matchmaker s = matchmaker::new_matchmaker(queue::Key{'f'}, BOOT);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::uint64_t now = BOOT;
  now += 300 + size % 3000;
  std::string text(reinterpret_cast<const char*>(data), size);
  static const char* const senders[] = {"127.0.0.1:9", "10.0.0.1:4000", "10.0.0.2:4001", "[2001:db8::1]:4002"};
  const auto sender = std::get<0>(network::resolve(senders[size % 4])).front();
  // A join that reaches the rules carries the sender's cookie: put it in where the input asks.
  if (const auto at = text.find("@cookie@"); at != std::string::npos) {
    text.replace(at, 8, matchmaker::sender_cookie(state(), sender));
  }
  const auto out = matchmaker::handle_datagram(state(), now, sender, text, [] { return std::optional<registry::Registry>(); },
                                                 [](matchmaker::PendingJoin) { return false; });
  for (const matchmaker::Outgoing& o : out) {
    fuzz::require(wire::parse_document(o.text).has_value(), "every answer reads");
    fuzz::require(o.text.size() >= 512, "answers are filled to 512 bytes or more");
  }
  fuzz::require(state().queue.size() <= matchmaker::MAX_QUEUE, "at most 2,000 entries");
  for (const auto& entry : state().queue) fuzz::require(!entry.lines.empty(), "an entry has a line");
  for (const auto& [port, room] : state().board) fuzz::require(room.port == port, "a room sits at its port");
  return 0;
}
