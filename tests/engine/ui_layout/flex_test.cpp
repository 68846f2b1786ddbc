/*
 * Builds small style trees, lays them out in memory and compares the resulting boxes with sizes
 * worked out by hand. Fixture collects nodes, parent links and fake texts while a test describes
 * its tree; run then flattens the links and calls compute, which reaches measure_fake through the
 * Pass for text sizes. Because a word has a fixed width, wrapping and overflow can be predicted
 * without a font. Boxes are filled by run, so a test reads them afterwards.
 */
#include "engine/ui_layout/flex.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace ui_layout {
namespace {

// Fake texts: words of 40 px, 20 px lines; a text of `words` words wraps at word boundaries.
struct FakeText {
  int words = 1;
  bool wrap = true;
};

// `context` must point to the vector of FakeText that `content` indexes. A NaN max_width means no
// limit: the text then stays on one line, as it does when it fits or must not wrap.
Measured measure_fake(void* context, std::uint32_t content, float max_width) {
  const auto& texts = *static_cast<std::vector<FakeText>*>(context);
  const FakeText& t = texts[content];
  const float word = 40.0f, space = 10.0f;
  const float full = t.words * word + (t.words - 1) * space;
  if (!t.wrap || std::isnan(max_width) || full <= max_width) return {{full, 20.0f}, 16.0f};
  // Adding one space to the limit lets the last word of a line go without one. Five words at 120
  // px: 130 / 50 gives 2 a line, (5 + 1) / 2 gives 3 lines, so the result is 90 x 60. The floor of
  // 1 keeps the next division valid when the limit is narrower than a word.
  const int per_line = std::max(1, static_cast<int>((max_width + space) / (word + space)));
  const int lines = (t.words + per_line - 1) / per_line;
  return {{per_line * word + (per_line - 1) * space, 20.0f * lines}, 16.0f};
}

struct Fixture {
  Tree tree;
  // Child lists by parent index. Tree wants the children of a node side by side in one array,
  // which nodes added in any order cannot give until run joins the lists.
  std::vector<std::vector<std::uint32_t>> kids;
  std::vector<FakeText> texts;
  std::vector<Box> boxes;
  Scratch scratch;

  // Returns the node's index, which is also its index in kids and boxes. The parent has to be
  // added first, since its list is looked up here.
  std::uint32_t add(Style s, std::uint32_t parent = kNoIndex) {
    tree.nodes.push_back({s});
    kids.emplace_back();
    const auto id = static_cast<std::uint32_t>(tree.nodes.size() - 1);
    if (parent != kNoIndex) kids[parent].push_back(id);
    return id;
  }
  std::uint32_t text(FakeText t, std::uint32_t parent, Style s = {}) {
    const std::uint32_t id = add(s, parent);
    // The index is taken before the push, so it names the slot the text is about to fill.
    tree.nodes[id].content = static_cast<std::uint32_t>(texts.size());
    texts.push_back(t);
    return id;
  }
  // Rebuilds the child ranges from kids before computing. Node 0 is passed as the one root, so the
  // first node added must be the root of the tree.
  void run(glm::vec2 viewport, float scale = 1.0f) {
    tree.children.clear();
    for (std::size_t i = 0; i < kids.size(); ++i) {
      tree.nodes[i].first_child = static_cast<std::uint32_t>(tree.children.size());
      tree.nodes[i].child_count = static_cast<std::uint32_t>(kids[i].size());
      tree.children.insert(tree.children.end(), kids[i].begin(), kids[i].end());
    }
    Pass pass{scale, viewport, &measure_fake, &texts};
    compute(tree, {0}, pass, scratch, boxes);
  }
  const Box& box(std::uint32_t i) const { return boxes[i]; }
};

Style full() {
  Style s;
  s.width = pct(100);
  s.height = pct(100);
  return s;
}

TEST(FlexLayout, MenuPanelSitsInTheMiddleOfTheStage) {
  Fixture f;
  const auto root = f.add(full());
  Style stage;
  stage.position = Position::Absolute;
  // Four zero insets and no size stretch the stage over the whole root.
  stage.left = stage.right = stage.top = stage.bottom = px(0);
  stage.padding = all(px(16));
  stage.direction = Direction::Column;
  stage.align_items = Align::Center;
  const auto st = f.add(stage, root);
  Style row;
  row.align_items = Align::Center;
  // The auto margins share the free height above and below the row, which centres it in the
  // column; align_items on the stage centres it across.
  row.margin = {px(0), px(0), auto_val(), auto_val()};
  const auto rw = f.add(row, st);
  Style panel;
  panel.width = px(420);
  panel.padding = all(px(28));
  panel.border = all(px(1));
  panel.shrink = 0;
  panel.direction = Direction::Column;
  panel.row_gap = px(12);
  const auto p = f.add(panel, rw);
  Style button;
  button.width = pct(100);
  button.height = px(42);
  f.add(button, p);
  f.add(button, p);
  f.run({1600, 900});
  // Sizes include padding and border: 56 + 2 + 84 + 12 = 154 px tall, so the top lands at (900 -
  // 154) / 2 = 373.
  EXPECT_EQ(f.box(p).size, glm::vec2(420, 28 * 2 + 2 + 42 * 2 + 12));
  EXPECT_EQ(f.box(p).position.x, (1600 - 420) / 2);
  EXPECT_EQ(f.box(p).position.y, std::round((900 - f.box(p).size.y) / 2));
  EXPECT_EQ(f.box(p).offset, glm::vec2(0, 0));
  const auto first_button = f.tree.children[f.tree.nodes[p].first_child];
  // A button at 100% fills the content box, 420 less 28 + 1 on both sides, which is 362 px, and
  // starts 29 px in.
  EXPECT_EQ(f.box(first_button).size, glm::vec2(420 - 58, 42));
  EXPECT_EQ(f.box(first_button).position.x, f.box(p).position.x + 29);
}

TEST(FlexLayout, ColumnsGrowByTheirWeightsFromAZeroBasis) {
  Fixture f;
  Style page;
  // The three gaps take 48 px, leaving exactly 1000 px to share by the weights 3, 1, 2 and 1,
  // about 142.86 px a unit.
  page.width = px(1000 + 3 * 16);
  page.column_gap = px(16);
  const auto root = f.add(page);
  std::vector<std::uint32_t> cols;
  for (float grow : {3.0f, 1.0f, 2.0f, 1.0f}) {
    Style col;
    col.grow = grow;
    col.basis = px(0);
    // Without this the automatic minimum would hold a column at its text's width, 12 * 40 + 11 *
    // 10 = 590 px.
    col.min_width = px(0);
    col.direction = Direction::Column;
    const auto c = f.add(col, root);
    f.text({12, false}, c);  // wide content must not skew the ratio
    cols.push_back(c);
  }
  f.run({1600, 900});
  const float unit = 1000 / 7.0f;
  for (int i = 0; i < 4; ++i) {
    const float want = unit * std::vector<float>{3, 1, 2, 1}[i];
    EXPECT_NEAR(f.box(cols[i]).size.x, want, 1.0f) << i;
  }
}

TEST(FlexLayout, LongContentDoesNotWidenARowWithMinWidthZero) {
  for (const bool min_zero : {true, false}) {
    Fixture f;
    Style row;
    row.width = px(400);
    row.column_gap = px(12);
    const auto root = f.add(row);
    std::vector<std::uint32_t> cells;
    for (int i = 0; i < 2; ++i) {
      Style cell;
      // Two halves of 400 px plus the 12 px gap overflow by 12, so the cells have to shrink by 6
      // px each, to 194.
      cell.basis = pct(50);
      cell.grow = 1;
      if (min_zero) cell.min_width = px(0);
      cell.direction = Direction::Column;
      const auto c = f.add(cell, root);
      f.text({i == 0 ? 20 : 1, false}, c);  // a device name of twenty words in the first cell
      cells.push_back(c);
    }
    f.run({1600, 900});
    if (min_zero) {
      EXPECT_EQ(f.box(cells[0]).size.x, 194);
      EXPECT_EQ(f.box(cells[1]).size.x, 194);
    } else {
      // The twenty words are 990 px wide and do not wrap, so this cell alone outgrows the 388 px
      // that both were to share, while the row keeps its set width.
      EXPECT_GT(f.box(cells[0]).size.x, 388);  // the automatic minimum keeps the text's width
    }
    EXPECT_EQ(f.box(root).size.x, 400);
  }
}

TEST(FlexLayout, EqualGridColumnsAndRowsAsTallAsTheTallestItem) {
  Fixture f;
  Style grid;
  grid.width = px(300);
  grid.display = Display::Grid;
  grid.grid_columns = 3;
  grid.column_gap = px(6);
  grid.row_gap = px(8);
  const auto root = f.add(grid);
  std::vector<std::uint32_t> cards;
  for (int i = 0; i < 4; ++i) {
    Style card;
    card.height = px(i == 1 ? 90 : 78);
    card.min_width = px(0);
    cards.push_back(f.add(card, root));
  }
  f.run({1600, 900});
  // (300 - 2 * 6) / 3 = 96 px a column, so the third starts at 2 * (96 + 6) = 204. The 90 px card
  // sets the first row's height, which puts the fourth card at 90 + 8 = 98.
  EXPECT_EQ(f.box(cards[0]).size.x, 96);
  EXPECT_EQ(f.box(cards[2]).position.x, 204);
  EXPECT_EQ(f.box(cards[3]).position, glm::vec2(0, 98));
  EXPECT_EQ(f.box(root).size.y, 90 + 8 + 78);
}

TEST(FlexLayout, ItemsAlignToTheEndOfTheCrossAxisAndOnTheirBaseline) {
  Fixture f;
  Style box;
  box.width = px(300);
  box.height = px(100);
  box.direction = Direction::Column;
  box.justify = Justify::End;
  const auto root = f.add(box);
  Style chip;
  chip.height = px(24);
  chip.width = px(80);
  const auto c = f.add(chip, root);
  Style header;
  header.align_items = Align::Baseline;
  header.justify = Justify::SpaceBetween;
  const auto h = f.add(header, root);
  Style big;
  // The padding lowers this text's baseline to 10 + 16 = 26 and makes its box, and with it the
  // header, 30 px tall. The other text has to move down 10 px to share the baseline.
  big.padding.top = px(10);
  const auto t1 = f.text({1}, h, big);
  const auto t2 = f.text({1}, h);
  f.run({1600, 900});
  EXPECT_EQ(f.box(h).position.y + f.box(h).size.y, 100);  // chips sit at the bottom of the box
  EXPECT_EQ(f.box(c).position.y, 100 - 30 - 24);
  EXPECT_EQ(f.box(t1).position.y + f.box(t1).baseline, f.box(t2).position.y + f.box(t2).baseline);
  EXPECT_EQ(f.box(t2).position.x, 260);
}

TEST(FlexLayout, AbsoluteOffsetsNegativeMarginsAndScale) {
  Fixture f;
  const auto root = f.add(full());
  Style score;
  score.position = Position::Absolute;
  score.left = pct(50);
  score.top = px(16);
  score.width = px(248);
  score.height = px(62);
  // Half the width, negative, pulls the box back so that its middle lies on the 50% line. At scale
  // 1.3 the left edge is 800 - 161.2 = 638.8 and the width 322.4; the percentage itself does not
  // scale.
  score.margin.left = px(-124);
  const auto s = f.add(score, root);
  Style corner;
  corner.position = Position::Absolute;
  corner.right = px(1);
  corner.bottom = px(1);
  corner.width = px(20);
  corner.height = px(2);
  const auto c = f.add(corner, s);
  f.run({1600, 900}, 1.3f);
  EXPECT_NEAR(f.box(s).size.x, 248 * 1.3f, 1.0f);
  EXPECT_NEAR(f.box(s).size.y, 62 * 1.3f, 1.0f);
  EXPECT_NEAR(f.box(s).position.x + f.box(s).size.x / 2, 800, 1.0f);
  // The corner's insets count from its parent's edges, not the viewport's, and scale as well: 1 px
  // becomes 1.3.
  EXPECT_NEAR(f.box(c).position.x + f.box(c).size.x, f.box(s).position.x + f.box(s).size.x - 1.3f, 1.0f);
  EXPECT_NEAR(f.box(c).position.y + f.box(c).size.y, f.box(s).position.y + f.box(s).size.y - 1.3f, 1.0f);
}

TEST(FlexLayout, DisplayNoneTakesNoSpaceAndWrappedTextGrowsTall) {
  Fixture f;
  Style col;
  col.width = px(120);
  col.direction = Direction::Column;
  const auto root = f.add(col);
  Style gone;
  gone.display = Display::None;
  gone.height = px(50);
  const auto g = f.add(gone, root);
  // A child with default style, to show that it is hidden through its parent; it has the index g +
  // 1.
  f.add(Style{}, g);
  const auto t = f.text({5}, root);
  f.run({1600, 900});
  EXPECT_FALSE(f.box(g).displayed);
  EXPECT_FALSE(f.box(g + 1).displayed);
  EXPECT_EQ(f.box(t).position.y, 0);
  // The text measures 90 px wide, but its box is stretched across the column to 120.
  EXPECT_EQ(f.box(t).size, glm::vec2(120, 60));  // two words a line at 120 px: three lines
}

TEST(FlexLayout, MinimumHeightHoldsAnEmptyLineAndCentresItsContent) {
  Fixture f;
  Style card;
  card.width = px(300);
  card.min_height = px(86);
  card.direction = Direction::Column;
  card.align_items = Align::Center;
  card.justify = Justify::Center;
  const auto root = f.add(card);
  const auto t = f.text({1}, root);
  f.run({1600, 900});
  EXPECT_EQ(f.box(root).size.y, 86);
  // (300 - 40) / 2 = 130 across, and (86 - 20) / 2 = 33 down: the free height comes from the
  // minimum, as no height is set.
  EXPECT_EQ(f.box(t).position, glm::vec2(130, 33));
}

}  // namespace
}  // namespace ui_layout
