/*
 * Checks the fixed-width row that stats_line writes into the caller's string, including how
 * ratios, an empty percentage and long names come out.
 */
#include "client/match_stats/stats.h"

#include <string>

#include <gtest/gtest.h>

namespace match_stats {
namespace {

TEST(MatchStats, LinesOfTheTable) {
  std::string line;
  stats_line(0, ui::StatsLine{"MARROW", 5, 0, 4, 3, 1, 0, 2, false}, line);
  EXPECT_EQ(line, " 1  MARROW             5   0  5.00   75%    3    1    2");
  EXPECT_EQ(line.size(), 55u);
  stats_line(9, ui::StatsLine{"ABCDEFGHIJKLMNOPQRST", 3, 4, 0, 0, 0, 0, 0, false}, line);
  EXPECT_EQ(line.substr(0, 20), "10  ABCDEFGHIJKLMNOP");
  // 3 over 4 prints 0.75, while 0 out of 0 prints a dash.
  EXPECT_EQ(line.substr(20), "   3   4  0.75     -    0    0    0");
  // A name is cut by characters: sixteen two-byte letters stay whole.
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "\xc3\xa9";
  stats_line(1, ui::StatsLine{wide, 0, 0, 0, 0, 0, 0, 0, false}, line);
  // Sixteen letters of two bytes fill 32 bytes after the four-byte place column.
  EXPECT_EQ(line.substr(4, 32), wide.substr(0, 32));
  EXPECT_EQ(line[36], ' ');
}

}  // namespace
}  // namespace match_stats
