/*
 * Drives the chat line one key at a time, with no socket or window, and checks the prompt text,
 * the lines sent and the list of rows. state.typing is optional: no value means the prompt is
 * closed, an empty string means it is open with nothing typed. key_input yields a line when Enter
 * finishes one, and feed gathers those. A new ChatState starts closed, so a test must send Enter
 * before text counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/chat/line.h"

namespace chat {
namespace {

using Kind = ChatKey::Kind;

ChatKey typed(std::string text) { return ChatKey{Kind::Character, std::move(text)}; }
const ChatKey ENTER{Kind::Enter, {}};
const ChatKey SPACE{Kind::Space, {}};
const ChatKey BACKSPACE{Kind::Backspace, {}};
const ChatKey ESCAPE{Kind::Escape, {}};

// Feeds keys in order and collects what is sent.
std::vector<std::string> feed(ChatState& state, const std::vector<ChatKey>& keys) {
  std::vector<std::string> sent;
  for (const ChatKey& k : keys) {
    if (auto line = key_input(state, k)) sent.push_back(*line);
  }
  return sent;
}

TEST(ChatLine, EnterOpensThenSendsTheCleanedLine) {
  ChatState state;
  EXPECT_TRUE(feed(state, {typed("x"), SPACE, BACKSPACE, ESCAPE}).empty());  // closed: only Enter acts
  EXPECT_FALSE(state.typing);
  EXPECT_FALSE(state.changed);
  EXPECT_TRUE(feed(state, {ENTER}).empty());
  EXPECT_EQ(state.typing, std::string());
  EXPECT_TRUE(state.changed && state.consumed);
  // The blanks at both ends go and the three in the middle become one.
  EXPECT_EQ(feed(state, {SPACE, typed("a"), SPACE, SPACE, SPACE, typed("b"), SPACE, ENTER}),
            std::vector<std::string>{"a b"});
  EXPECT_FALSE(state.typing);
}

TEST(ChatLine, BlanksOnlyOrEscapeCloseWithoutSending) {
  ChatState state;
  // The second Enter has nothing to send, yet it still closes the prompt.
  EXPECT_TRUE(feed(state, {ENTER, SPACE, SPACE, ENTER}).empty());
  EXPECT_FALSE(state.typing);
  EXPECT_TRUE(feed(state, {ENTER, typed("hello"), ESCAPE}).empty());
  EXPECT_FALSE(state.typing);
  EXPECT_TRUE(state.consumed);
}

TEST(ChatLine, TypedTextKeepsPrintablesUpToTheLimit) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string line;
  };
  // Some literals are split because a hex escape takes in every hex digit after it, so the d after
  // \x9B and the b after \x80 would become part of the escape. The bytes C2 9B are one character,
  // the control U+009B, and are dropped together.
  const Case cases[] = {
      {"controls dropped", {"a\x01\x1B[b\x7F", "c\xC2\x9B" "d\te\n"}, "a[bcde"},
      {"multi-byte kept", {"caf\xC3\xA9 \xE2\x82\xAC"}, "caf\xC3\xA9 \xE2\x82\xAC"},
      {"stray bytes dropped", {"a\xFF\x80" "b"}, "ab"},
      {"stops at 120", {std::string(100, 'x'), std::string(30, 'y')}, std::string(100, 'x') + std::string(20, 'y')},
  };
  for (const Case& c : cases) {
    ChatState state;
    key_input(state, ENTER);
    for (const auto& piece : c.pieces) key_input(state, typed(piece));
    key_input(state, SPACE);  // past the limit a blank is not added either
    // size() counts bytes, which is the same as characters in the one case that reaches 120, as it
    // is plain ASCII.
    const std::string expected = c.line.size() < 120 ? c.line + " " : c.line;
    EXPECT_EQ(state.typing, expected) << c.name;
  }
}

TEST(ChatLine, BackspaceRemovesAWholeCharacter) {
  ChatState state;
  // These characters take one, two and four bytes, so the length goes 7, 3, 1, 0. Cutting a single
  // byte would leave broken UTF-8 in the prompt.
  feed(state, {ENTER, typed("a\xC3\xA9\xF0\x9F\x99\x82")});
  key_input(state, BACKSPACE);
  EXPECT_EQ(state.typing, "a\xC3\xA9");
  key_input(state, BACKSPACE);
  EXPECT_EQ(state.typing, "a");
  key_input(state, BACKSPACE);
  key_input(state, BACKSPACE);  // on an empty line: nothing
  EXPECT_EQ(state.typing, std::string());
}

TEST(ChatLine, CleanLineJoinsWordsAndCuts) {
  EXPECT_EQ(clean_line("  a   b  "), "a b");
  EXPECT_EQ(clean_line(" \t "), std::nullopt);
  EXPECT_EQ(clean_line(std::string(150, 'q')), std::string(120, 'q'));
}

TEST(ChatRows, SeventhRowPushesTheFirstOutAndResetEmpties) {
  ChatState state;
  // Row i gets speaker i % 2 and time 0.5 * i. Of rows 0 to 6 the last six stay, so the back is
  // row 6 with speaker 0 and time 3.0.
  for (int i = 0; i < 7; ++i) push_row(state, "row " + std::to_string(i), static_cast<std::uint64_t>(i % 2), 0.5f * i);
  ASSERT_EQ(state.rows.size(), 6u);
  EXPECT_EQ(state.rows.front().text, "row 1");
  EXPECT_EQ(state.rows.back().speaker, 0u);
  EXPECT_FLOAT_EQ(state.rows.back().time, 3.0f);
  key_input(state, ENTER);
  key_input(state, typed("draft"));
  close_prompt(state);  // a menu opening: the draft goes, the rows stay
  EXPECT_FALSE(state.typing);
  EXPECT_EQ(state.rows.size(), 6u);
  reset(state);  // the room connection gone
  EXPECT_TRUE(state.rows.empty());
}

}  // namespace
}  // namespace chat
