/*
 * Holds the rifle catalogue to its tables: names parse to ids, ids lead to model files, and
 * showroom ids carry a finish that recolours a model. Ids arrive both as RifleId values and as raw
 * bytes, so the cases also cover bytes that have no finish.
 */
#include <gtest/gtest.h>

#include "base/rifle_models/finishes.h"

namespace {

using namespace rifle_models;

TEST(RifleCatalogue, ParsingIsWholeTextAndCaseSensitive) {
  EXPECT_EQ(parse_rifle("showroom-ember"), RifleId::ShowroomEmber);
  for (const std::string_view text : {"Showroom-Ember", "showroom-ember ", "", "lunar"}) EXPECT_FALSE(parse_rifle(text)) << text;
}

TEST(RifleCatalogue, EachRifleLoadsItsModelFile) {
  struct Case {
    std::uint8_t rifle;
    std::string_view path;
  };
  // Several ids share one file, such as 2 and 7, because a showroom rifle reuses a plain model. 13
  // and NO_RIFLE still get a path, the arctic one, so a caller has a model to load for them.
  const Case cases[] = {
      {0, "rifles/lunar-50.glb"},  {1, "rifles/heirloom.glb"}, {2, "rifles/shadow-50.glb"}, {3, "rifles/polymer-x.glb"},
      {4, "rifles/wraith-50.glb"}, {5, "rifles/jungle-k.glb"}, {6, "rifles/arctic-50.glb"}, {7, "rifles/shadow-50.glb"},
      {8, "rifles/lunar-50.glb"},  {9, "rifles/arctic-50.glb"}, {10, "rifles/jungle-k.glb"}, {11, "rifles/heirloom.glb"},
      {12, "rifles/lunar-50.glb"}, {13, "rifles/arctic-50.glb"}, {NO_RIFLE, "rifles/arctic-50.glb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model_path(c.rifle), c.path) << int(c.rifle);
    EXPECT_EQ(embedded_path(c.rifle), "embedded://" + std::string(c.path));
  }
}

TEST(RifleCatalogue, NextRifleWrapsAndFinishesBelongToShowroomIdsOnly) {
  EXPECT_EQ(next_rifle(RifleId::ShowroomEmber), RifleId::Lunar50);
  EXPECT_EQ(next_rifle(RifleId::Arctic50), RifleId::ShowroomBlack);
  EXPECT_EQ(next_rifle(NO_RIFLE), RifleId::Lunar50);
  for (std::uint8_t id : {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{6}, std::uint8_t{13}, NO_RIFLE}) EXPECT_FALSE(finish_of(id));
  const std::optional<RifleFinish> gilt = finish_of(RifleId::ShowroomGilt);
  ASSERT_TRUE(gilt);
  EXPECT_EQ(gilt->layers().size(), 3u);
  EXPECT_EQ(gilt->glow.kind, GlowKind::Keep);
  EXPECT_EQ(gilt->model, RifleId::Heirloom);
  // Every finish recolours one of the seven models and leads with its atlas layer.
  for (std::uint8_t id = FIRST_SHOWROOM; id < RIFLE_COUNT; ++id) {
    // The result is dereferenced unchecked, so each id in this range must have a finish.
    const RifleFinish f = *finish_of(id);
    EXPECT_LT(static_cast<std::size_t>(f.model), MODEL_COUNT);
    // Stops the test on an empty list, before element 0 is read below.
    ASSERT_FALSE(f.layers().empty());
    EXPECT_EQ(f.layers()[0].suffix, "_Atlas");
    EXPECT_EQ(f.layers()[0].mode, TintMode::Multiply);
  }
  EXPECT_EQ(finish_of(RifleId::ShowroomEmber)->glow.tint, (Rgb{1.0f, 0.367f, 0.067f}));
}

}  // namespace
