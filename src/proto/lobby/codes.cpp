/*
 * Makes and normalizes lobby codes and decides whether and how a lobby's members can start. One
 * head-count table serves both the start check and the seat plan, so the two refuse with the same
 * label. In TwoVsTwo each side shares a party code, the second side's being the successor of the
 * first.
 */
#include "proto/lobby/codes.h"

#include <openssl/rand.h>

#include <array>

#include "base/fatal/fatal.h"

namespace lobby {

namespace {

struct HeadCount {
  std::size_t min;
  std::size_t max;
  std::string_view label;
};

// Index by Mode; crossload starts are paused whatever the count.
constexpr std::array<HeadCount, 4> HEAD_COUNTS = {{
    {2, 4, "NEEDS 2 TO 4"},
    {2, 2, "NEEDS EXACTLY 2"},
    {1, 0, "PAUSED FOR NOW"},
    {1, 4, "NEEDS 1 TO 4"},
}};

std::optional<std::string> head_count_refusal(Mode mode, std::size_t members) {
  const HeadCount& rule = HEAD_COUNTS[static_cast<std::size_t>(mode)];
  // Crossload's min 1 and max 0 let no count pass: 0 is below min, and 1 or more is above max.
  if (members < rule.min || members > rule.max) return std::string(rule.label);
  return std::nullopt;
}

}  // namespace

std::string random_code(std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t i = first; i < last; ++i) {
    std::uint64_t draw = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1) fatal::end("the secure random source failed");
    // A 64-bit draw per character keeps the remainder over the 34 characters close to even.
    out += CODE_ALPHABET[draw % CODE_ALPHABET.size()];
  }
  return out;
}

std::string next_code(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto at = CODE_ALPHABET.find(c);
    // Each character moves on by itself, without a carry, and 9 wraps to A: "AB9Z" gives "BCA2".
    out += at == std::string_view::npos ? 'B' : CODE_ALPHABET[(at + 1) % CODE_ALPHABET.size()];
  }
  return out;
}

std::string normalize_code(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (out.size() == CODE_LENGTH) break;
    if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
  if (out.size() != CODE_LENGTH) return {};
  for (const char c : out) {
    // 0 and 1 get through the first loop, so they take a place and then void the code: "ab-c0"
    // becomes "ABC0" and is refused, while "ab-2z" gives "AB2Z".
    if (CODE_ALPHABET.find(c) == std::string_view::npos) return {};
  }
  return out;
}

std::variant<std::vector<SeatEntry>, std::string> plan_seats(Mode mode, std::string_view code,
                                                             const std::vector<bool>& drone_flags) {
  const std::size_t n = drone_flags.size();
  if (auto refusal = head_count_refusal(mode, n)) return *refusal;
  std::vector<SeatEntry> entries(n);
  if (mode != Mode::TwoVsTwo) return entries;
  const std::string side_b = next_code(code);
  // The head count has already ensured at least two flags. The first pair takes seats 0 and 2, the
  // second 1 and 3, and a lone drone flag in a pair gets the higher seat: flags {true, false,
  // true} give 2, 0 and 3.
  const int b = drone_flags[0] && !drone_flags[1] ? 1 : 0;
  entries[0] = {static_cast<std::uint8_t>(2 * b), std::string(code)};
  entries[1] = {static_cast<std::uint8_t>(2 * (1 - b)), std::string(code)};
  if (n >= 3) {
    const int c = n == 4 ? (drone_flags[2] && !drone_flags[3] ? 1 : 0) : (drone_flags[2] ? 1 : 0);
    entries[2] = {static_cast<std::uint8_t>(2 * c + 1), side_b};
    if (n == 4) entries[3] = {static_cast<std::uint8_t>(2 * (1 - c) + 1), side_b};
  }
  return entries;
}

std::uint8_t taken_seat_mask(const std::vector<SeatEntry>& entries) {
  std::uint8_t mask = 0;
  for (const SeatEntry& entry : entries) {
    if (!entry.seat) continue;
    mask |= static_cast<std::uint8_t>(1u << (*entry.seat & 7));
    // Flipping bit 1 gives the other seat of the same side, which is marked even when no entry
    // holds it: seat 1 sets bits 1 and 3, mask 10.
    mask |= static_cast<std::uint8_t>(1u << ((*entry.seat & 3) ^ 2));
  }
  return mask;
}

std::optional<std::string> start_blocker(Mode mode, std::size_t members, bool all_ready) {
  if (auto refusal = head_count_refusal(mode, members)) return refusal;
  if (!all_ready) return std::string("WAITING FOR READY");
  return std::nullopt;
}

}  // namespace lobby
