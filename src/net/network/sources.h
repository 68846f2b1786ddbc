#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/network/strikes.h"
#include "net/network/tally.h"
#include "net/network/transport.h"

// What one source (an IPv4 address, or an IPv6 /64, since one host holds a whole /64) may take of a room:
// a few seats at once, and new seats at a bounded rate. Both rooms' pumps ask before they seat a joiner
// whose cookie they checked. Refusals are counted per source and said in the room's log at most once a
// minute. The table is bounded; when it is full of busy sources, newcomers share one record.
namespace network {

// A lobby party behind one address seats four; a fifth seat from it is refused.
inline constexpr std::uint32_t DEFAULT_SEATS_PER_SOURCE = 4;
inline constexpr const char* SEATS_PER_SOURCE_VARIABLE = "VANTOR_SEATS_PER_SOURCE";
// New seats per source: a burst well above any party, then one a second.
inline constexpr BucketRule JOIN_BUCKET{1.0f, 16.0f};
inline constexpr std::size_t SOURCE_RECORDS = 4096;

struct SourceRecord {
  TokenBucket joins{JOIN_BUCKET.burst, {}};
  Tally refused;
};

struct SourceGate {
  std::uint32_t seats_per_source = DEFAULT_SEATS_PER_SOURCE;  // 0: no cap
  std::unordered_map<SourceKey, SourceRecord, SourceKeyHash> sources;
  SourceRecord crowd;  // every source that found the table full
};

// The cap a text names: a whole number, 0 for none; no text or anything else gives the default.
std::uint32_t seats_per_source(std::optional<std::string_view> text);
// A gate with the cap of VANTOR_SEATS_PER_SOURCE.
SourceGate source_gate_from_env();

bool same_source(const Address& a, const Address& b);
// "203.0.113.7" or "2001:db8:1:2::/64".
std::string source_text(const Address& address);

enum class JoinCheck : std::uint8_t { Admit, TooOften, SourceFull };
// Whether a new seat may go to the source of `from`, which holds `held` seats now. Every call takes a
// join token of the source; a refusal is counted, and when its minute's line is due the line is added to
// `log`. TooOften is answered with silence, SourceFull with the room's "room_full".
JoinCheck check_join(SourceGate& gate, const Address& from, std::size_t held, const Instant& now,
                     std::vector<std::string>& log);

}  // namespace network
