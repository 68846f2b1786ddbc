// The lobby protocol's readers, and the lobby service's front door. Inputs are padded with spaces to the
// request length, so the request reader gets past its length check; the service keeps its lobbies
// from one input to the next, its clock moving on a little each time.
#include <string>

#include "net/lobby/protocol.h"
#include "round_trip.h"
#include "server/lobby/admission.h"

namespace {

lobby::LobbyService& service() {
  static lobby::LobbyService s = lobby::new_service(lobby::SecretKey{}, true);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const auto reply = lobby::read_reply(text);
  fuzz::require_one_line_refusal(reply);
  if (reply) {
    fuzz::require_stable(
        lobby::write_reply(*reply), [](const std::string& t) { return lobby::read_reply(t); },
        [](const lobby::Reply& r) { return lobby::write_reply(r); });
  }

  // The service sees the datagram as it came (a short one is dropped) and then padded.
  static lobby::Now now{0, 1'800'000'000};
  now.ms += 37 + size % 4000;
  now.unix = 1'800'000'000 + now.ms / 1000;
  const auto sender = std::get<0>(network::resolve("10.0.0." + std::to_string(size % 4) + ":" + std::to_string(5000 + size % 3))).front();
  for (const std::string& datagram : {text, text + std::string(text.size() < lobby::REQUEST_BYTES ? lobby::REQUEST_BYTES - text.size() : 0, ' ')}) {
    if (const auto answer = lobby::handle_datagram(service(), now, sender, datagram)) {
      fuzz::require(answer->size() <= datagram.size(), "no reply is longer than its request");
      fuzz::require(lobby::read_reply(*answer).has_value(), "a reply reads");
    }
  }
  if (service().lobbies.size() > lobby::MAX_LOBBIES) fuzz::require(false, "at most 2,000 lobbies");
  for (const auto& [code, l] : service().lobbies) {
    fuzz::require(!l.members.empty() && l.members.size() <= lobby::MAX_MEMBERS, "a lobby holds 1 to 4 members");
    fuzz::require(l.kicked.size() <= lobby::MAX_KICKED, "at most 8 kicked entries");
  }

  if (text.size() < lobby::REQUEST_BYTES) text.append(lobby::REQUEST_BYTES - text.size(), ' ');
  const auto request = lobby::read_request(text);
  fuzz::require_one_line_refusal(request);
  if (request) {
    const std::string datagram = lobby::write_request(*request);
    fuzz::require(datagram.size() >= lobby::REQUEST_BYTES, "a request is padded");
    fuzz::require_stable(
        datagram, [](const std::string& t) { return lobby::read_request(t); },
        [](const lobby::Request& r) { return lobby::write_request(r); });
  }
  return 0;
}
