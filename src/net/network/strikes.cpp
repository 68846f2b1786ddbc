/*
 * Keeps a strike record per source and turns repeated strikes into a spell of silence. strike is
 * the writer and silenced the reader; both reduce the address with source_of, so they meet at the
 * same record, or at the shared crowd record when the table is full.
 */
#include "net/network/strikes.h"

#include <netinet/in.h>

#include <cstring>

namespace network {

namespace {

bool silent_at(const StrikeRecord& record, const Instant& now) {
  return record.silent_until && before(now, *record.silent_until);
}

bool expired(const StrikeRecord& record, const Instant& now) {
  return !silent_at(record, now) && seconds_between(record.first, now) >= STRIKE_WINDOW_SECONDS;
}

void count(StrikeRecord& record, const Instant& now) {
  // Strikes during silence push its end further out. Ten strikes from second 0 to 30 silence the
  // source until 90; a strike at 90 finds the record expired and starts again at 1.
  if (expired(record, now)) record = StrikeRecord{};
  if (record.count == 0) record.first = now;
  if (++record.count >= STRIKES_BEFORE_SILENCE) record.silent_until = add_seconds(now, STRIKE_SILENCE_SECONDS);
}

}  // namespace

SourceKey source_of(const Address& address) {
  SourceKey key;
  key.bytes[0] = static_cast<std::uint8_t>(address.family());
  if (address.is_ipv4()) {
    std::memcpy(&key.bytes[1], &reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr, 4);
  } else if (address.is_ipv6()) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_addr;
    // Without this, one IPv4 host would get a second record by arriving over an IPv6 socket.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      key.bytes[0] = AF_INET;
      std::memcpy(&key.bytes[1], &v6.s6_addr[12], 4);
    } else {
      std::memcpy(&key.bytes[1], &v6.s6_addr[0], 8);
    }
  }
  return key;
}

std::size_t SourceKeyHash::operator()(const SourceKey& key) const { return keyed_hash(key.bytes); }

bool silenced(const StrikeTable& table, const Address& from, const Instant& now) {
  const auto found = table.sources.find(source_of(from));
  if (found != table.sources.end()) return silent_at(found->second, now);
  return table.sources.size() >= STRIKE_SOURCES && silent_at(table.crowd, now);
}

void strike(StrikeTable& table, const Address& from, const Instant& now) {
  const SourceKey key = source_of(from);
  const bool known = table.sources.contains(key);
  if (!known && table.sources.size() >= STRIKE_SOURCES) {
    std::erase_if(table.sources, [&](const auto& entry) { return expired(entry.second, now); });
  }
  if (!known && table.sources.size() >= STRIKE_SOURCES) return count(table.crowd, now);
  count(table.sources[key], now);
}

}  // namespace network
