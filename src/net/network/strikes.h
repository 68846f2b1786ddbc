#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "net/network/transport.h"

// Refusals counted per source, for answers that a guesser learns from: a source (an IPv4 address, or an
// IPv6 /64, since one host holds a whole /64) that collects too many within a minute gets silence for
// a minute. The table is bounded; when it is full of live sources, newcomers share one record, so
// filling the table buys a guesser nothing.
namespace network {

inline constexpr std::uint32_t STRIKES_BEFORE_SILENCE = 10;
inline constexpr double STRIKE_WINDOW_SECONDS = 60.0;
inline constexpr double STRIKE_SILENCE_SECONDS = 60.0;
inline constexpr std::size_t STRIKE_SOURCES = 4096;

// The family and the address bytes that name a source (IPv4-mapped IPv6 counts as its IPv4 address).
struct SourceKey {
  std::array<std::uint8_t, 9> bytes{};
  bool operator==(const SourceKey&) const = default;
};
SourceKey source_of(const Address& address);
struct SourceKeyHash {
  std::size_t operator()(const SourceKey& key) const;
};

struct StrikeRecord {
  std::uint32_t count = 0;
  Instant first{};
  std::optional<Instant> silent_until;
};

struct StrikeTable {
  std::unordered_map<SourceKey, StrikeRecord, SourceKeyHash> sources;
  StrikeRecord crowd;  // every source that found the table full
};

// Whether the source is in its minute of silence.
bool silenced(const StrikeTable& table, const Address& from, const Instant& now);
// Counts one refusal; the one that reaches the limit starts the silence.
void strike(StrikeTable& table, const Address& from, const Instant& now);

}  // namespace network
