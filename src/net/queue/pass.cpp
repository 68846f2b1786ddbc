/*
 * Issues and reads queue passes, which are fields joined by '|' with a keyed token at the end.
 * issue_pass fills a QueuePass, pass_message writes it out and pass_token signs that text;
 * parse_pass splits such a text back into the same fields. net_prefix ties a pass to a network,
 * and net_prefix_matches and names_match compare a pass's fields with what a client presents.
 * status_text separately maps refusal codes to menu texts.
 */
#include "net/queue/pass.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/mac/hmac.h"
#include "net/registry/names.h"

#ifndef VANTOR_PUBLISHED_AT
#define VANTOR_PUBLISHED_AT "VANTOR.EXAMPLE"
#endif

namespace queue {

namespace {

// Signed in front of every pass message (12 bytes).
constexpr std::string_view PASS_LABEL = "vantor-qpass";
static_assert(PASS_LABEL.size() == 12);
constexpr std::string_view VERSION = "q1";

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> STATUS_TEXTS = {{
    {"bad_ticket", "TICKET EXPIRED"},
    {"queue_full", "QUEUE FULL"},
    {"couldnt_join", "COULDN'T JOIN"},
    {"queue_closed", "QUEUE OFFLINE \u00b7 TRY AGAIN"},
    {"rate_limited", "RATE LIMITED"},
    {"name_required", "PICK A NAME IN SETTINGS TO CLIMB"},
    {"queue_required", "LADDER ROOMS ARE QUEUE-ONLY \u00b7 FIND MATCH"},
    {"queue_cooldown", "QUEUE COOLDOWN"},
    {"already_seated", "ALREADY IN A MATCH"},
    {"already_queued", "ALREADY IN LINE ON ANOTHER DEVICE"},
}};
constexpr std::string_view UPDATE_REQUIRED = "UPDATE REQUIRED / ";

// Reads a decimal number no greater than max, after an optional plus sign. The callers pass a max
// of at least 255; a max below 9 would let max - digit wrap around.
std::optional<std::uint64_t> read_number(std::string_view text, std::uint64_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Testing before multiplying keeps the value from overflowing even when max is UINT64_MAX.
    // With max 255 and value 25, digit 5 passes because (255 - 5) / 10 is 25, while digit 6 fails
    // because (255 - 6) / 10 is 24.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool is_hex_token(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

// Keeps empty fields, so "a||b" gives three and an empty text gives one. parse_pass depends on
// this, since an invalid name is issued as an empty field and must still hold its place. The views
// point into the input text and are valid only as long as it is.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto at = text.find(separator);
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The order written here must agree with the field indexes in parse_pass, and the token covers
// this exact text, so a change to the order or formatting makes passes already issued fail to
// match.
std::string pass_message(const QueuePass& pass) {
  std::string out(VERSION);
  for (const std::string& field : {pass.mode, std::to_string(pass.port), std::to_string(pass.floor), pass.boot,
                                   std::to_string(pass.expires), pass.net, pass.name, pass.nonce}) {
    out += '|';
    out += field;
  }
  // The two extra fields go out together or not at all, which keeps the field count at 10 or 12
  // once the token is added.
  if (pass.extra_text && pass.extra_number) {
    out += '|' + *pass.extra_text + '|' + std::to_string(*pass.extra_number);
  }
  return out;
}

std::string pass_token(const Key& key, std::string_view message) {
  std::string signed_text(PASS_LABEL);
  signed_text += message;
  const mac::Digest digest = mac::hmac_sha256(key, signed_text);
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  // The first 16 of the digest's 32 bytes are kept, giving the 32 digits that is_hex_token
  // expects. A byte of 0xa7 is written as "a7", high half first.
  for (int i = 0; i < 16; ++i) {
    out += DIGITS[digest[i] >> 4];
    out += DIGITS[digest[i] & 15];
  }
  return out;
}

// Checks the form of a pass and the ranges of its numbers. It takes no key and no time, so
// comparing the token with pass_token and expires with the clock is up to the caller.
std::optional<QueuePass> parse_pass(std::string_view text) {
  const auto fields = split(text, '|');
  // Ten fields are the version, eight values and the token; twelve add the extra text and number
  // just before the token.
  if (fields.size() != 10 && fields.size() != 12) return std::nullopt;
  if (fields[0] != VERSION || !is_hex_token(fields.back())) return std::nullopt;
  const auto port = read_number(fields[2], 65535);
  const auto floor = read_number(fields[3], 255);
  const auto expires = read_number(fields[5], UINT64_MAX);
  if (!port || !floor || !expires) return std::nullopt;
  // The limits given to read_number above make these narrowing casts lossless.
  QueuePass pass{std::string(fields[1]), static_cast<std::uint16_t>(*port), static_cast<std::uint8_t>(*floor),
                 std::string(fields[4]), *expires, std::string(fields[6]), std::string(fields[7]),
                 std::string(fields[8]), std::nullopt, std::nullopt, std::string(fields.back())};
  if (fields.size() == 12) {
    const auto extra = read_number(fields[10], 255);
    if (!extra) return std::nullopt;
    pass.extra_text = std::string(fields[9]);
    pass.extra_number = static_cast<std::uint8_t>(*extra);
  }
  return pass;
}

// The mode, boot and nonce are written as given and must not contain '|', which would shift the
// fields when the pass is read. A name that is not valid is issued as empty.
std::string issue_pass(const Key& key, std::string_view mode, std::uint16_t port, std::uint8_t floor,
                       std::string_view boot, const sockaddr_storage& address, std::string_view name,
                       std::uint64_t now, std::string_view nonce) {
  QueuePass pass{std::string(mode), port, floor, std::string(boot), now + PASS_LIFETIME_SECONDS,
                 net_prefix(address), registry::checked_name(name), std::string(nonce), std::nullopt, std::nullopt, {}};
  const std::string message = pass_message(pass);
  return message + "|" + pass_token(key, message);
}

std::string net_prefix(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    // The address is stored in network byte order, so byte 0 is the first number of the dotted
    // form on any machine.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in*>(&address)->sin_addr);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + ".0/24";
  }
  if (address.ss_family == AF_INET6) {
    const auto* bytes =
        reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr);
    std::string out;
    // Four 16-bit groups make up the 64-bit prefix. Leading zeros are dropped and each group is
    // followed by a colon, so 2001:0db8:0000:0001 becomes "2001:db8:0:1:", and the closing ":/64"
    // completes the "::".
    for (int group = 0; group < 4; ++group) {
      char text[8];
      std::snprintf(text, sizeof text, "%x", bytes[2 * group] << 8 | bytes[2 * group + 1]);
      out += text;
      out += ':';
    }
    return out + ":/64";
  }
  return {};
}

bool net_prefix_matches(std::string_view text, const sockaddr_storage& address) {
  const std::string prefix = net_prefix(address);
  // An address of another family has an empty prefix and must not match, even when the pass's
  // field is empty too.
  return !prefix.empty() && text == prefix;
}

bool names_match(std::string_view a, std::string_view b) {
  const std::string x = registry::checked_name(a);
  const std::string y = registry::checked_name(b);
  return equal_ignoring_ascii_case(x, y);
}

std::optional<std::string> status_text(std::string_view code) {
  for (const auto& [known, text] : STATUS_TEXTS) {
    if (code == known) return std::string(text);
  }
  // This text is kept out of the table because its ending comes from a build setting.
  if (code == "protocol_mismatch") return std::string(UPDATE_REQUIRED) + VANTOR_PUBLISHED_AT;
  return std::nullopt;
}

}  // namespace queue
