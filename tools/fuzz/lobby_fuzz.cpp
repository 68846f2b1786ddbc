// The lobby protocol's readers. Inputs are padded with spaces to the request length, so the request
// reader gets past its length check.
#include <string>

#include "net/lobby/protocol.h"
#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const auto reply = lobby::read_reply(text);
  fuzz::require_one_line_refusal(reply);
  if (reply) {
    fuzz::require_stable(
        lobby::write_reply(*reply), [](const std::string& t) { return lobby::read_reply(t); },
        [](const lobby::Reply& r) { return lobby::write_reply(r); });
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
