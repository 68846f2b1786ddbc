/*
 * Checks queue passes from issue to verification, along with the network prefixes, name comparison
 * and status texts that go with them. A pass is a line of fields split by bars and ending in a
 * token. Parsing looks only at its form; verification is a separate step that rebuilds the message
 * with pass_message and compares pass_token of it with the token read. The tests keep these two
 * steps apart, since a pass can parse and still fail to verify.
 */
#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "net/queue/pass.h"

namespace {

// The port stays zero, and text that inet_pton cannot read leaves a zero address, as its result is
// not checked.
sockaddr_storage v4(const char* text) {
  sockaddr_storage s{};
  auto* a = reinterpret_cast<sockaddr_in*>(&s);
  a->sin_family = AF_INET;
  inet_pton(AF_INET, text, &a->sin_addr);
  return s;
}

sockaddr_storage v6(const char* text) {
  sockaddr_storage s{};
  auto* a = reinterpret_cast<sockaddr_in6*>(&s);
  a->sin6_family = AF_INET6;
  inet_pton(AF_INET6, text, &a->sin6_addr);
  return s;
}

const queue::Key KEY{1, 2, 3};

TEST(QueuePass, IssuedPassReadsBackAndVerifies) {
  // The time given is 1000 and the pass carries 1015, so it expires 15 seconds after issue. The
  // address is reduced to its /24 network.
  const std::string text = queue::issue_pass(KEY, "duel", 7793, 2, "00000000000000ab", v4("10.1.2.3"), "Ace", 1000,
                                             "0123456789abcdef");
  EXPECT_EQ(text.rfind("q1|duel|7793|2|00000000000000ab|1015|10.1.2.0/24|Ace|0123456789abcdef|", 0), 0u);
  const auto pass = queue::parse_pass(text);
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->token, queue::pass_token(KEY, queue::pass_message(*pass)));
  EXPECT_EQ(pass->token.size(), 32u);
  // A name with a space in it is not carried: the pass is still issued and reads back with an
  // empty name.
  const std::string nameless = queue::issue_pass(KEY, "duel", 1, 1, "b", v4("1.2.3.4"), "a b", 0, "n");
  EXPECT_EQ(queue::parse_pass(nameless)->name, "");
}

TEST(QueuePass, ParserRefusals) {
  const std::string token(32, 'a');
  // Neither the expiry nor the network text is judged by the parser, and the made-up token passes
  // because only its length of 32 counts here.
  const std::string body = "q1|duel|7793|2|boot|99|net|Ace|nonce|";
  EXPECT_TRUE(queue::parse_pass(body + token));
  EXPECT_TRUE(queue::parse_pass("q1|duel|+7793|2|boot|99|net|Ace|nonce|" + token));
  EXPECT_TRUE(queue::parse_pass("q1|duel|7793|2|boot|99|net|Ace|nonce|x|7|" + token));
  // Tokens of 31 and 33 characters are refused, as are numbers one past 16 bits for the port and
  // one past 8 bits for the next field. One extra field before the token is refused, though two
  // are accepted above.
  for (const std::string& bad : {"q1|duel|7793|2|boot|99|net|Ace|" + token, "Q1|duel|7793|2|boot|99|net|Ace|nonce|" + token,
                                body + token.substr(1), body + token + "a", "q1|duel|65536|2|boot|99|net|Ace|nonce|" + token,
                                "q1|duel|-1|2|boot|99|net|Ace|nonce|" + token, "q1|duel|7793|256|boot|99|net|Ace|nonce|" + token,
                                "q1|duel||2|boot|99|net|Ace|nonce|" + token, "q1|duel|7793|2|boot|99|net|Ace|nonce|x|" + token}) {
    EXPECT_FALSE(queue::parse_pass(bad)) << bad;
  }
  // A pass signed over a "+" port, or with its token in upper case, parses but never verifies: the
  // verifier rebuilds the message in canonical form.
  const std::string signed_plus = "q1|duel|+7793|2|b|5|1.2.3.0/24|Ace|n";
  const auto parsed = queue::parse_pass(signed_plus + "|" + queue::pass_token(KEY, signed_plus));
  ASSERT_TRUE(parsed);
  EXPECT_NE(parsed->token, queue::pass_token(KEY, queue::pass_message(*parsed)));
  const std::string issued = queue::issue_pass(KEY, "duel", 7793, 2, "b", v4("1.2.3.4"), "Ace", 5, "n");
  std::string upper = issued;
  for (std::size_t i = upper.size() - 32; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  const auto shouting = queue::parse_pass(upper);
  ASSERT_TRUE(shouting);
  // A token without letters is the same in upper case and would verify, so the check applies only
  // when the text changed.
  if (upper != issued) {
    EXPECT_NE(shouting->token, queue::pass_token(KEY, queue::pass_message(*shouting)));
  }
}

TEST(QueuePass, PrefixesAndNames) {
  EXPECT_EQ(queue::net_prefix(v4("10.1.2.3")), queue::net_prefix(v4("10.1.2.200")));
  EXPECT_EQ(queue::net_prefix(v4("10.1.2.3")), "10.1.2.0/24");
  // IPv6 keeps the first four groups, written without leading zeros; the host half has no effect.
  EXPECT_EQ(queue::net_prefix(v6("2001:0db8:0000:00a0:1:2:3:4")), "2001:db8:0:a0::/64");
  EXPECT_EQ(queue::net_prefix(v6("2001:db8:0:a0:ffff::")), "2001:db8:0:a0::/64");
  EXPECT_TRUE(queue::net_prefix_matches("10.1.2.0/24", v4("10.1.2.9")));
  EXPECT_FALSE(queue::net_prefix_matches("10.1.3.0/24", v4("10.1.2.9")));
  EXPECT_TRUE(queue::names_match("Ace", "ace"));
  EXPECT_FALSE(queue::names_match("Ace", "Acf"));
  EXPECT_FALSE(queue::names_match("Ace", "A ce"));
  // A match does not mean equal text: these two share no letter and still match, while a good name
  // against a spaced one does not.
  EXPECT_TRUE(queue::names_match("ab", "x y"));
}

TEST(QueuePass, StatusTexts) {
  EXPECT_EQ(queue::status_text("bad_ticket"), "TICKET EXPIRED");
  EXPECT_EQ(queue::status_text("queue_required"), "LADDER ROOMS ARE QUEUE-ONLY \u00b7 FIND MATCH");
  EXPECT_EQ(queue::status_text("protocol_mismatch")->rfind("UPDATE REQUIRED / ", 0), 0u);
  // Some codes have no text, so callers must handle an empty result.
  EXPECT_FALSE(queue::status_text("bad_secret"));
  EXPECT_FALSE(queue::status_text("wrong_room"));
}

}  // namespace
