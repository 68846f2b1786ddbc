#include "client/actors/net_wrap.h"

#include <gtest/gtest.h>

namespace {

using namespace actors::net_wrap;

Lattice numbered() {
  Lattice net{};
  for (std::size_t i = 0; i < net.size(); ++i) net[i] = glm::vec3(static_cast<float>(i), 1.0f + 0.01f * static_cast<float>(i), -2.0f);
  return net;
}

TEST(NetWrap, CordsHangFromTheLowerEdgeALittleBelowIt) {
  const Lattice net = numbered();
  const std::array<glm::vec3, 4> at = anchor_points({0, 4, 8, 12}, net);
  const std::size_t expected[] = {112, 116, 120, 124};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(at[i].x, net[expected[i]].x);
    EXPECT_FLOAT_EQ(at[i].y, net[expected[i]].y - 0.11f);
    EXPECT_EQ(at[i].z, net[expected[i]].z);
  }
  EXPECT_EQ(anchor_points({15, 15, 0, 0}, net)[0].x, 127.0f);  // in the order of the numbers
}

TEST(NetWrapDeath, APointPastTheRowEndsTheProgram) {
  EXPECT_EXIT(anchor_points({0, 4, 8, 16}, numbered()), testing::ExitedWithCode(101), "the len is 16 but the index is 16");
}

}  // namespace
