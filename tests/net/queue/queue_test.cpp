/*
 * Checks how the queue's settings are read from text: the signing key from a secret, and a floor
 * choice from a pyramid and number. Both parsers report unusable input as an empty optional. They
 * differ in strictness: key_from_hex takes nearly any text as a key, while parse_floor_spec
 * refuses whatever does not fit.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/queue/floors.h"
#include "net/queue/key.h"

namespace {

queue::Key bytes(std::string_view text) { return queue::Key(text.begin(), text.end()); }

TEST(QueueKey, FromTheSecretsText) {
  // Exactly 64 hex digits, in either case, become 32 bytes. With 63 or 65 digits, or one g among
  // them, the trimmed text itself becomes the key, so a mistyped digit gives a different key and
  // no error.
  const std::string hex = "00112233445566778899aabbccddeeffFFEEDDCCBBAA99887766554433221100";
  queue::Key spelled;
  for (std::size_t i = 0; i < hex.size(); i += 2) spelled.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  ASSERT_EQ(spelled.size(), 32u);
  EXPECT_EQ(queue::key_from_hex(hex), spelled);
  EXPECT_EQ(queue::key_from_hex("  " + hex + "\n\t"), spelled);
  EXPECT_EQ(queue::key_from_hex("\xE3\x80\x80" + hex), spelled);  // Unicode space trimmed too
  EXPECT_EQ(queue::key_from_hex(hex.substr(1)), bytes(hex.substr(1)));
  EXPECT_EQ(queue::key_from_hex(hex + "0"), bytes(hex + "0"));
  const std::string not_hex = "g" + hex.substr(1);
  EXPECT_EQ(queue::key_from_hex(not_hex), bytes(not_hex));
  EXPECT_EQ(queue::key_from_hex(" pass word "), bytes("pass word"));
  EXPECT_EQ(queue::key_from_hex("   "), std::nullopt);
  EXPECT_EQ(queue::key_from_hex(""), std::nullopt);
  EXPECT_EQ(queue::key_from_hex(std::nullopt), std::nullopt);
}

TEST(QueueKey, DevelopmentKeyDefault) { EXPECT_EQ(queue::development_key(), bytes("abc-lake-fennels")); }

TEST(FloorChoice, Parse) {
  using queue::FloorChoice;
  // Duel floors start at 1, the other two pyramids at 2, and 5 is the highest accepted. The number
  // may have a plus sign or leading zeros, so 003 reads as 3, but no space.
  const std::vector<std::pair<std::string, std::optional<FloorChoice>>> cases = {
      {"duel:1", FloorChoice{Pyramid::Duel, 1}},
      {"duel:5", FloorChoice{Pyramid::Duel, 5}},
      {"crossload:2", FloorChoice{Pyramid::Crossload, 2}},
      {"2v2:5", FloorChoice{Pyramid::TwoVsTwo, 5}},
      {"2v2:+3", FloorChoice{Pyramid::TwoVsTwo, 3}},
      {"duel:003", FloorChoice{Pyramid::Duel, 3}},
      {"crossload:1", std::nullopt},
      {"2v2:1", std::nullopt},
      {"duel:0", std::nullopt},
      {"duel:6", std::nullopt},
      {"duel:256", std::nullopt},
      {"duel:", std::nullopt},
      {"duel", std::nullopt},
      {"duel:+", std::nullopt},
      {"duel:-1", std::nullopt},
      {"duel:3:4", std::nullopt},
      {"duel: 3", std::nullopt},
      {"Duel:3", std::nullopt},
      {"payload:3", std::nullopt},
      {":3", std::nullopt},
  };
  for (const auto& [text, choice] : cases) EXPECT_EQ(queue::parse_floor_spec(text), choice) << text;
}

}  // namespace
