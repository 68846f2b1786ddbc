/*
 * Decides, from a source's join rate and the seats it holds, whether a joiner may be seated, and
 * words the log line for refusals. check_join finds the source's record through record_of, charges
 * its token bucket, compares the held seats with the cap, and passes a refusal to tally, which
 * tells whether a line is due. The SourceGate handed in carries the records from one call to the
 * next.
 */
#include "net/network/sources.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <array>
#include <charconv>
#include <cstring>

#include "base/posix/env.h"
#include "base/text/fold.h"

namespace network {

namespace {

// A record may be dropped once a fresh one would give the same verdict and be as ready to log: its
// bucket has refilled and its last line is TALLY_SECONDS old. A bucket left with 10 tokens needs 6
// seconds to reach 16.
bool idle(const SourceRecord& record, const Instant& now) {
  const float refilled = record.joins.tokens + seconds_between_f32(record.joins.refill, now) * JOIN_BUCKET.rate;
  const bool quiet = !record.refused.said_at || seconds_between(*record.refused.said_at, now) >= TALLY_SECONDS;
  return refilled >= JOIN_BUCKET.burst && quiet;
}

SourceRecord& record_of(SourceGate& gate, const Address& from, const Instant& now) {
  const SourceKey key = source_of(from);
  if (const auto found = gate.sources.find(key); found != gate.sources.end()) return found->second;
  if (gate.sources.size() >= SOURCE_RECORDS) {
    // The sweep walks the whole table, so it runs only when a new source finds the table full.
    std::erase_if(gate.sources, [&](const auto& entry) { return idle(entry.second, now); });
  }
  if (gate.sources.size() >= SOURCE_RECORDS) return gate.crowd;
  // A new record has a full bucket but a zero refill time; the first take_token caps the huge
  // refill at the burst.
  return gate.sources[key];
}

std::string refusal_line(const Address& from, std::uint64_t count, JoinCheck why, std::uint32_t cap) {
  std::string line = "Joins refused from " + source_text(from) + ": " + std::to_string(count) + " since the last line; ";
  if (why == JoinCheck::SourceFull) {
    return line + "it holds as many seats as one source may (" + SEATS_PER_SOURCE_VARIABLE + "=" +
           std::to_string(cap) + ")";
  }
  return line + "it joins faster than one source may (" + std::to_string(static_cast<int>(JOIN_BUCKET.burst)) +
         " at once, then " + std::to_string(static_cast<int>(JOIN_BUCKET.rate)) + " a second)";
}

}  // namespace

std::uint32_t seats_per_source(std::optional<std::string_view> text) {
  if (!text) return DEFAULT_SEATS_PER_SOURCE;
  std::string_view digits = text::trim_space(*text);
  // from_chars takes no plus sign, so "+6" is stripped to give 6. "-1", "4x" and "4294967296" all
  // end in the default.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::uint32_t cap = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), cap);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return DEFAULT_SEATS_PER_SOURCE;
  return cap;
}

SourceGate source_gate_from_env() {
  const auto value = posix::env_var(SEATS_PER_SOURCE_VARIABLE);
  SourceGate gate;
  gate.seats_per_source = seats_per_source(value ? std::optional<std::string_view>(*value) : std::nullopt);
  return gate;
}

bool same_source(const Address& a, const Address& b) { return source_of(a) == source_of(b); }

std::string source_text(const Address& address) {
  const SourceKey key = source_of(address);
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (key.bytes[0] == AF_INET) {
    ::inet_ntop(AF_INET, &key.bytes[1], text.data(), text.size());
    return text.data();
  }
  std::array<std::uint8_t, 16> network{};
  std::memcpy(network.data(), &key.bytes[1], 8);
  ::inet_ntop(AF_INET6, network.data(), text.data(), text.size());
  return std::string(text.data()) + "/64";
}

JoinCheck check_join(SourceGate& gate, const Address& from, std::size_t held, const Instant& now,
                     std::vector<std::string>& log) {
  SourceRecord& record = record_of(gate, from, now);
  JoinCheck verdict = JoinCheck::Admit;
  // The token goes first, so a join refused for a full source still costs one, and TooOften wins
  // when both limits are hit.
  if (!take_token(record.joins, JOIN_BUCKET, now)) {
    verdict = JoinCheck::TooOften;
  } else if (gate.seats_per_source != 0 && held >= gate.seats_per_source) {
    verdict = JoinCheck::SourceFull;
  }
  if (verdict == JoinCheck::Admit) return verdict;
  if (const auto count = tally(record.refused, now)) {
    log.push_back(refusal_line(from, *count, verdict, gate.seats_per_source));
  }
  return verdict;
}

}  // namespace network
